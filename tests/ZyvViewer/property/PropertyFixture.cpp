/*
 * Builds a small in-memory project whose tables are found by name through CommonServices. The
 * constructor joins the scene's four tables with two tracking tables behind one lookup, and the
 * destructor takes that lookup away again. Elements go into the scene with properties converted
 * from plain Prop lists.
 */
#include "PropertyFixture.h"

#include <CommonServices.h>
#include <QHash>

namespace propertytest {

using tabletest::Field;

Project::Project()
{
    m_details = m_tracking.addTable(QStringLiteral("matter_track_detail"), {Field(QStringLiteral("matter_track_id"), qdtUInt64)});
    m_links = m_tracking.addTable(QStringLiteral("matter_track_detail_edo"),
                                  {Field(QStringLiteral("edo_id"), qdtUInt64),
                                   Field(QStringLiteral("matter_track_detail_id"), qdtUInt64, qfkForeignKey,
                                         QStringLiteral("matter_track_detail"))});
    m_tracking.ready();
    QHash<QString, QVTTable> tables;
    // Read these through the lookup already in force, before the one below replaces it; these
    // reads therefore don't count in typeLookups.
    for (const char *name : {"building", "floor", "specialty", "element_type"})
        tables.insert(QString::fromLatin1(name), CommonServices::table(QString::fromLatin1(name)));
    tables.insert(QStringLiteral("matter_track_detail"), m_details);
    tables.insert(QStringLiteral("matter_track_detail_edo"), m_links);
    // The lambda keeps its own copy of the table map but counts through this, so it must not
    // outlive the Project. A name not in the map gives a default-constructed table.
    CommonServices::setTableLookup([this, tables](const QString &name) {
        if (name == QLatin1String("element_type"))
            ++typeLookups;
        return tables.value(name);
    });
}

Project::~Project()
{
    CommonServices::setTableLookup(nullptr);
}

void Project::addStandard()
{
    scene.addBuilding(1, QStringLiteral("1号楼"), 1);
    scene.addFloor(10, QStringLiteral("首层"), 1, 1);
    scene.addSpecialty(5, QStringLiteral("土建"));
    scene.addElementType(100, 7, QStringLiteral("柱"), 5);
}

Edo *Project::addEdo(quint64 id, quint64 floor, int typeId, const QString &name, const QList<Prop> &props)
{
    Edo *edo = scene.addEdo(id, floor, typeId, 0, 0, name);
    edo->setUniqueKey(QStringLiteral("uk-%1").arg(id));
    edo->setProperty(properties(props));
    return edo;
}

void Project::addTracking(quint64 edoId, quint64 detailId, quint64 plan)
{
    m_tracking.add(m_details, detailId, {{"matter_track_id", plan}});
    m_tracking.add(m_links, m_nextLink++, {{"edo_id", edoId}, {"matter_track_detail_id", detailId}});
}

void Project::addDanglingTracking(quint64 edoId, quint64 detailId)
{
    m_tracking.add(m_links, m_nextLink++, {{"edo_id", edoId}, {"matter_track_detail_id", detailId}});
}

QMap<QString, EdoProperty> properties(const QList<Prop> &props)
{
    QMap<QString, EdoProperty> out;
    int n = 0;
    for (const Prop &p : props) {
        EdoProperty e;
        // An empty code is filled from the position: the third property (n = 2) gets "P002" and
        // the key "002-P002".
        e.code = p.code.isEmpty() ? QStringLiteral("P%1").arg(n, 3, 10, QLatin1Char('0')) : p.code;
        e.name = p.name;
        e.value = p.value;
        e.valueType = p.valueType;
        e.displayIndex = p.index;
        e.group = p.group;
        e.shown = p.shown;
        // The zero-padded position leads the key, so the sorted map keeps the list's order for up
        // to 1000 properties, and two properties with the same code both stay.
        out.insert(QStringLiteral("%1-%2").arg(n++, 3, 10, QLatin1Char('0')).arg(e.code), e);
    }
    return out;
}

} // namespace propertytest
