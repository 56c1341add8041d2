/*
 * Builds a project for a test: a table model, a manager with elements and, on request, a database
 * on disk. The constructor designs the tables, ends the design and installs the table lookup and
 * the manager as static state, so two scenes alive at once would replace each other's. The add
 * methods then append records or file elements. writeProjectDatabase copies what the manager holds
 * at that moment, so elements come first. The destructor takes the installed state down again.
 */
#include "EdoTreeFixture.h"

#include <CommonServices.h>
#include <Global.h>
#include <Project.h>
#include <QDir>
#include <QFile>
#include <QVT.h>
#include <Singleton.h>
#include <XSqlDatabase.h>

namespace edotreetest {

namespace {

// Adds only a public default constructor, so that writeProjectDatabase can create a project.
class SceneProject : public Project
{
public:
    SceneProject() = default;
};

} // namespace

using tabletest::Field;

Scene::Scene()
{
    const auto fk = [](const char *name, const char *master) {
        return Field(QString::fromLatin1(name), qdtUInt64, qfkForeignKey, QString::fromLatin1(master));
    };
    const Field name(QStringLiteral("name"), qdtString);
    const Field order(QStringLiteral("order_no"), qdtInteger);
    const Field typeId(QStringLiteral("element_type_id"), qdtInteger);
    m_tables.insert("building", m_model.addTable("building", {name, order}));
    m_tables.insert("floor", m_model.addTable("floor", {name, order, fk("building_id", "building")}));
    m_tables.insert("site_file", m_model.addTable("site_file", {name, order}));
    m_tables.insert("site", m_model.addTable("site", {name, fk("site_file_id", "site_file")}));
    m_tables.insert("specialty", m_model.addTable("specialty", {name}));
    // parent_id points back to element_type itself, so types can form a tree.
    m_tables.insert("element_type", m_model.addTable("element_type", {typeId, name, fk("specialty_id", "specialty"),
                                                                      fk("parent_id", "element_type")}));
    // In the two link tables floor_id and segment_id are plain numbers without a master table, and
    // types are named by element_type_id, not by record id.
    m_tables.insert("floor_element_type",
                    m_model.addTable("floor_element_type", {Field("floor_id", qdtUInt64), typeId}));
    m_tables.insert("segment_element",
                    m_model.addTable("segment_element", {Field("segment_id", qdtUInt64), typeId}));
    // Ends the design, so tables come before this call and records after it.
    m_model.ready();
    // The lookup keeps its own copy of the map rather than a pointer to the scene; a table put
    // into m_tables later would not be found through it.
    const QHash<QString, QVTTable> tables = m_tables;
    CommonServices::setTableLookup([tables](const QString &n) { return tables.value(n); });
    EdoManager::s_pSelf = &manager;
}

Scene::~Scene()
{
    CommonServices::setTableLookup(nullptr);
    // The manager is a member and dies after this body, so the static pointer must let go of it
    // first. The test leaves a manager installed by someone else in place.
    if (EdoManager::s_pSelf == &manager)
        EdoManager::s_pSelf = nullptr;
    Project::destory();
    // Global carries the projectFilesDir set by writeProjectDatabase, which must not reach the
    // next test.
    Singleton<Global>::destory();
}

void Scene::addBuilding(quint64 id, const QString &name, int order)
{
    m_model.add(table("building"), id, {{"name", name}, {"order_no", order}});
}

void Scene::addFloor(quint64 id, const QString &name, int order, quint64 buildingId)
{
    m_model.add(table("floor"), id, {{"name", name}, {"order_no", order}, {"building_id", buildingId}});
}

void Scene::addSiteFile(quint64 id, const QString &name, int order)
{
    m_model.add(table("site_file"), id, {{"name", name}, {"order_no", order}});
}

void Scene::addSite(quint64 id, const QString &name, quint64 siteFileId)
{
    m_model.add(table("site"), id, {{"name", name}, {"site_file_id", siteFileId}});
}

void Scene::addSpecialty(quint64 id, const QString &name)
{
    m_model.add(table("specialty"), id, {{"name", name}});
}

void Scene::addElementType(quint64 recordId, int typeId, const QString &name, quint64 specialtyId,
                           quint64 parentRecord)
{
    QVariantMap values{{"element_type_id", typeId}, {"name", name}, {"specialty_id", specialtyId}};
    // With 0 the key is left out of the map, so parent_id is never set. Otherwise it takes the
    // parent's record id, not its type id.
    if (parentRecord)
        values.insert("parent_id", parentRecord);
    m_model.add(table("element_type"), recordId, values);
}

void Scene::addFloorType(quint64 floorId, int typeId)
{
    // Link records get their ids from a counter shared with addSegmentType. Ids stay unique in
    // each table but may skip: floor, segment, floor gives the floor links 1 and 3.
    m_model.add(table("floor_element_type"), m_nextRecord++, {{"floor_id", floorId}, {"element_type_id", typeId}});
}

void Scene::addSegmentType(quint64 segmentId, int typeId)
{
    m_model.add(table("segment_element"), m_nextRecord++,
                {{"segment_id", segmentId}, {"element_type_id", typeId}});
}

Edo *Scene::addEdo(quint64 id, quint64 floor, int typeId, int specialtyId, quint64 segment, const QString &name)
{
    // The element gets its name, type, specialty and segment before the manager files it. The
    // caller receives the same object, not a copy.
    auto *edo = new Edo(id, floor);
    edo->setName(name.isEmpty() ? QStringLiteral("e%1").arg(id) : name);
    edo->setTypeId(typeId);
    edo->setTypeName(QStringLiteral("T%1").arg(typeId));
    edo->setSpecialtyId(specialtyId);
    edo->setSpecialtyName(QStringLiteral("S%1").arg(specialtyId));
    edo->setSegmentId(segment);
    manager.addEdo(edo);
    return edo;
}

void Scene::addGrid(int floors, int types, int elementsPerType)
{
    addBuilding(1, QStringLiteral("B"), 1);
    for (int f = 1; f <= floors; ++f) {
        addFloor(quint64(f), QStringLiteral("F%1").arg(f), f, 1);
        // 2 - t % 2 gives specialty 1 for type 1 and 2 for type 2. Floor 2, type 3, n 4 makes id
        // 2030004; ids stay distinct up to 99 types and 10000 elements per type.
        for (int t = 1; t <= types; ++t)
            for (int n = 0; n < elementsPerType; ++n)
                addEdo(quint64(f) * 1000000 + quint64(t) * 10000 + quint64(n), quint64(f), t, 2 - t % 2);
    }
}

void Scene::writeProjectDatabase(const QString &folder, const QSet<quint64> &siteIds)
{
    Global *g = Singleton<Global>::instance();
    g->projectFilesDir = folder + QLatin1Char('/');
    QDir().mkpath(folder);
    QVTModelPersistent(m_model.model).saveToFile(folder + "/PXMProjectTemplate.QVT", true, false);
    const QString path = folder + "/PXMProjectTemplate.db";
    // WriteOnly empties a file left by an earlier call, so the CREATE TABLE statements below start
    // from a database without tables.
    QFile(path).open(QIODevice::WriteOnly);
    XSQLite::XSqlDatabase db;
    // On failure the current project stays as it was, though projectFilesDir is already changed.
    if (!db.Open(path.toStdString(), true))
        return;
    db.Execute("CREATE TABLE edo (id INTEGER PRIMARY KEY, floor_id INTEGER, name TEXT)");
    db.Execute("CREATE TABLE site_edo (id INTEGER PRIMARY KEY, site_id INTEGER, name TEXT)");
    // The outer key is the floor id. With siteIds {7}, elements filed under 7 go to site_edo with
    // site_id 7 and the others to edo. Both tables have the same column order, so one value list
    // serves either statement.
    for (auto floor = manager.getAllEdo().constBegin(); floor != manager.getAllEdo().constEnd(); ++floor)
        for (const Edo *edo : *floor)
            db.Execute(siteIds.contains(floor.key()) ? "INSERT INTO site_edo VALUES (?, ?, ?)"
                                                     : "INSERT INTO edo VALUES (?, ?, ?)",
                       {qint64(edo->id()), qint64(floor.key()), edo->name()});
    // The old project goes before its pointer is overwritten.
    Project::destory();
    Project::s_pSelf = new SceneProject;
}

} // namespace edotreetest
