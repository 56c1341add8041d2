/*
 * Gives the simulation tests a project with known tables and short ways to fill and read them.
 * SetUp fixes the time zone, opens a project and adds the element tables, and the add helpers rely
 * on that order because they look their table up by name. No table or model is kept in the
 * fixture; lookups go through the open project, so a helper works only while one is open.
 */
#include "Sim4DFixture.h"

#include <MirelProject.h>
#include <QvtFields.h>

#include <QVT.h>
#include <QVTRecordList.h>

#include <ctime>

void Sim4DFixture::SetUp()
{
    // The zone is set before the base class and the project run, so dates they work with already
    // fall in it. tzset makes the C library read the changed TZ variable.
    qputenv("TZ", "Asia/Shanghai");
    tzset();
    ProjectFixture::SetUp();
    createAndOpen(QStringLiteral("sim"));
    addElementTables();
}

QVTTable Sim4DFixture::table(const QString &name)
{
    return project()->table(name);
}

QVTModel Sim4DFixture::model()
{
    return project()->mainModel();
}

void Sim4DFixture::addElementTables()
{
    QVTModel m = model();
    QVTTables tables = m.findDatabase(QStringLiteral("DB")).tables();
    // Finding specialty is taken to mean that all three tables are there. The return comes before
    // setMode, so the model's mode is then left as it was.
    if (!tables.find(QStringLiteral("specialty")).isNull())
        return;
    m.setMode(0);
    QVTTable specialty = tables.New(0);
    specialty.setName(QStringLiteral("specialty"));
    testsupport::addField(specialty, qfkPrimaryKey, QStringLiteral("id"), qdtUInt64);
    testsupport::addField(specialty, qfkData, QStringLiteral("name"), qdtString);
    tables.add(specialty);
    QVTTable types = tables.New(0);
    types.setName(QStringLiteral("element_type"));
    testsupport::addField(types, qfkPrimaryKey, QStringLiteral("id"), qdtUInt64);
    testsupport::addField(types, qfkForeignKey, QStringLiteral("specialty_id"), qdtUInt64, QStringLiteral("specialty"));
    testsupport::addField(types, qfkForeignKey, QStringLiteral("parent_id"), qdtUInt64, QStringLiteral("element_type"));
    testsupport::addField(types, qfkData, QStringLiteral("name"), qdtString);
    testsupport::addField(types, qfkData, QStringLiteral("element_type_id"), qdtInt64);
    testsupport::addField(types, qfkData, QStringLiteral("node_type"), qdtInteger);
    tables.add(types);
    QVTTable floorTypes = tables.New(0);
    floorTypes.setName(QStringLiteral("floor_element_type"));
    testsupport::addField(floorTypes, qfkPrimaryKey, QStringLiteral("id"), qdtUInt64);
    testsupport::addField(floorTypes, qfkData, QStringLiteral("floor_id"), qdtUInt64);
    testsupport::addField(floorTypes, qfkData, QStringLiteral("element_type_id"), qdtInt64);
    tables.add(floorTypes);
    m.setMode(2);
}

QVTRecord Sim4DFixture::addSpecialty(quint64 id, const QString &name)
{
    QVTTable t = table(QStringLiteral("specialty"));
    QVTRecord r = t.newRecord();
    r.setID64(id);
    r.setAsString(QStringLiteral("name"), name);
    t.append(r);
    return r;
}

QVTRecord Sim4DFixture::addElementType(quint64 id, quint64 specialtyId, const QString &name, qint64 code, quint64 parentId)
{
    QVTTable t = table(QStringLiteral("element_type"));
    QVTRecord r = t.newRecord();
    r.setID64(id);
    r.setAsUInt64(QStringLiteral("specialty_id"), specialtyId);
    // A top-level type leaves parent_id unset instead of storing 0. node_type follows from the
    // same test: parent 0 gives 1, parent 5 gives 2, and a deeper child also gets 2.
    if (parentId)
        r.setAsUInt64(QStringLiteral("parent_id"), parentId);
    r.setAsString(QStringLiteral("name"), name);
    r.setAsInt64(QStringLiteral("element_type_id"), code);
    r.setAsInteger(QStringLiteral("node_type"), parentId ? 2 : 1);
    t.append(r);
    return r;
}

void Sim4DFixture::addFloorElementType(qint64 code)
{
    QVTTable t = table(QStringLiteral("floor_element_type"));
    QVTRecord r = t.newRecord();
    r.setAsUInt64(QStringLiteral("floor_id"), 1);
    r.setAsInt64(QStringLiteral("element_type_id"), code);
    t.append(r);
}

int Sim4DFixture::count(const QString &tableName, const QString &filter)
{
    return table(tableName).createRecordList(filter).count();
}

QString Sim4DFixture::ids(const QString &tableName, const QString &filter)
{
    QStringList out;
    // Keeps the order of the record list, so comparing two results compares order too; no matching
    // row gives an empty string.
    for (const QVTRecord &r : table(tableName).createRecordList(filter))
        out << QString::number(r.id64());
    return out.join(QLatin1Char(','));
}
