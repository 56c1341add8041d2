/*
 * Fills the test project with the tables, rows and elements that the scheme and viewport tests
 * work on. Setup runs the base fixture first, because the tables and the specialty go into its
 * project, and teardown leaves the base to the last. The row helpers return the new row's id for
 * the next call: a building's id goes into a floor, and a floor's id into an element or a task's
 * relation.
 */
#include "SchemeFixture.h"

#include <CurrentSchedulePlan.h>
#include <EdoManager.h>
#include <MirelEdoManager.h>
#include <MirelProject.h>
#include <QvtFields.h>
#include <ScheduleStateManager.h>
#include <SimViewport.h>

#include <QVT.h>

void SchemeFixture::SetUp()
{
    Sim4DFixture::SetUp();
    addRangeTables();
    addSpecialty(1, QStringLiteral("土建"));
    CurrentSchedulePlan::instance()->setKind(0);
    ScheduleStateManager::instance()->setDirty();
    SimViewport::setSimulationPlaying(false);
}

void SchemeFixture::TearDown()
{
    // The plan, the schedule state and the playing flag are shared by the whole process, so they
    // are set back here or the next test would start with this one's values.
    CurrentSchedulePlan::instance()->setKind(-1);
    ScheduleStateManager::instance()->setDirty();
    SimViewport::setSimulationPlaying(false);
    Sim4DFixture::TearDown();
}

void SchemeFixture::addRangeTables()
{
    QVTModel m = model();
    QVTTables tables = m.findDatabase(QStringLiteral("DB")).tables();
    m.setMode(0);
    auto add = [&](const QString &name, const QString &master, const QString &link) {
        // A table the template already has stays as it is, without a check of its columns. The
        // return leaves the lambda alone, so setMode(2) below is still reached.
        if (!tables.find(name).isNull())
            return;
        QVTTable t = tables.New(0);
        t.setName(name);
        testsupport::addField(t, qfkPrimaryKey, QStringLiteral("id"), qdtUInt64);
        if (!master.isEmpty())
            testsupport::addField(t, qfkForeignKey, link, qdtUInt64, master);
        testsupport::addField(t, qfkData, QStringLiteral("name"), qdtString);
        testsupport::addField(t, qfkData, QStringLiteral("order_no"), qdtInteger);
        tables.add(t);
    };
    add(QStringLiteral("building"), QString(), QString());
    // The foreign key names its master table, so building is added before floor, and site_file
    // before site.
    add(QStringLiteral("floor"), QStringLiteral("building"), QStringLiteral("building_id"));
    add(QStringLiteral("site_file"), QString(), QString());
    add(QStringLiteral("site"), QStringLiteral("site_file"), QStringLiteral("site_file_id"));
    m.setMode(2);
}

quint64 SchemeFixture::building(const QString &name, int order)
{
    return appendRow(table(QStringLiteral("building")),
                     {{QStringLiteral("name"), name}, {QStringLiteral("order_no"), order}})
        .id64();
}

quint64 SchemeFixture::floor(quint64 buildingId, const QString &name, int order)
{
    return appendRow(table(QStringLiteral("floor")), {{QStringLiteral("building_id"), buildingId},
                                                      {QStringLiteral("name"), name},
                                                      {QStringLiteral("order_no"), order}})
        .id64();
}

Edo *SchemeFixture::element(quint64 id, quint64 floorId, int type, int specialty)
{
    EdoManager *manager = MirelEdoManager::instance();
    auto *edo = new Edo(id, floorId);
    edo->setTypeId(type);
    edo->setSpecialtyId(specialty);
    manager->addEdo(edo);
    return edo;
}

QVTRecord SchemeFixture::task(const QString &start, const QString &end,
                              const std::vector<std::pair<quint64, quint64>> &edos)
{
    // relate_state is 1 even when edos is empty, so such a task still counts as related; a test
    // that wants an unrelated one nulls the field. The colour is stored as a signed int:
    // 0xFF112233 becomes -15654349.
    const QVTRecord t = appendRow(table(QStringLiteral("schedule")),
                                  {{QStringLiteral("schedule_type"), 0}, {QStringLiteral("start_date_plan"), start},
                                   {QStringLiteral("end_date_plan"), end}, {QStringLiteral("gantt_row"), 1},
                                   {QStringLiteral("relate_state"), 1},
                                   {QStringLiteral("simulation_color"), int(0xFF112233u)}});
    // Each pair is floor first, then element, the reverse of element()'s arguments. Both are
    // quint64, so a swap compiles: {7, 100} means element 100 on floor 7.
    for (const auto &[floorId, id] : edos)
        appendRow(table(QStringLiteral("schedule_edo")), {{QStringLiteral("schedule_id"), t.id64()},
                                                           {QStringLiteral("edo_id"), id},
                                                           {QStringLiteral("floor_id"), floorId}});
    return t;
}

QVTRecord SchemeFixture::viewerRow(quint64 id)
{
    return table(QStringLiteral("simulate_viewer")).findByID64(id);
}
