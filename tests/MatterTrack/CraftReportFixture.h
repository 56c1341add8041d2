/*
 * Tests built on these fixtures start with a new, open project and with EdoManager's static
 * instance pointer aimed at a manager owned by the fixture. The second fixture inserts its rows
 * once and keeps their ids, which its helpers then use to add checks, find tables and fill rows.
 * The order in its SetUp matters: component() reads proc, column and the plan ids, and addCheck()
 * needs procRows and point. Failures of the report calls are gathered in messages, not asserted,
 * so a test has to look there itself.
 */
#pragma once
// Craft reports on a project made from the built template: a fixture with
// the place tables and a stand-in element manager, and one with a tracking
// item, two plans, three components and a control point to fill rows from.
#include "ProjectFixture.h"

#include <CraftReportDataMgr.h>
#include <Edo.h>
#include <EdoManager.h>
#include <Global.h>
#include <MatterReportParam.h>
#include <MirelProject.h>
#include <QVTDatabase.h>
#include <QVTFieldSchema.h>
#include <QVTFieldSchemas.h>
#include <QVTTableSchema.h>
#include <QVTTables.h>
#include <QVTTypes.h>
#include <QvtFields.h>
#include <TrackingData.h>

#include <QDateTime>
#include <QHash>



class CraftReportTest : public ProjectFixture
{
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        createAndOpen(QStringLiteral("craftreport"));
        testsupport::TrackingData::addPlaceTables();
        previous = EdoManager::s_pSelf;
        EdoManager::s_pSelf = &manager;
    }
    void TearDown() override
    {
        // The pointer is put back while manager still exists; it is a member and dies with the
        // fixture, so leaving it set would dangle into the next test.
        EdoManager::s_pSelf = previous;
        ProjectFixture::TearDown();
    }
    static QVTRecord add(const char *tableName, std::initializer_list<std::pair<const char *, QVariant>> values)
    {
        return testsupport::TrackingData::addRow(tableName, values);
    }
    // Forces the variant to hold a quint64, so a literal such as 7 is not stored as an int.
    static QVariant id(quint64 v) { return QVariant::fromValue<quint64>(v); }
    Edo *addEdo(quint64 edoId, int type, const QMap<QString, EdoProperty> &properties = {})
    {
        auto *e = new Edo(edoId, 1);
        e->setTypeId(type);
        e->setProperty(properties);
        manager.addEdo(e);
        return e;
    }
    static EdoProperty property(const QString &value, bool shown = true)
    {
        EdoProperty p;
        p.value = value;
        p.shown = shown;
        return p;
    }
    QVTRecord addValue(quint64 checkId, quint64 itemId, const QString &value)
    {
        return add("matter_track_control_point_item_value",
                   {{"matter_track_control_point_id", id(checkId)}, {"control_point_item_id", id(itemId)}, {"value", value}});
    }
    // A new report of the item; a failure is kept under "Error", as its
    // window titles it.
    QVTRecord create(quint64 item)
    {
        QString error;
        const QVTRecord r = CraftReportDataMgr::createCraftReport(item, &error);
        if (r.isNull())
            messages.append(QStringLiteral("Error:") + error);
        return r;
    }
    // The directory is joined without a separator, so projectAppDir must end with one; report 12
    // gives "craft_report/12.jkq" below it.
    QString reportFile(quint64 reportId) const
    {
        return Global::instance()->projectAppDir + QStringLiteral("craft_report/%1.jkq").arg(reportId);
    }

    testsupport::TrackingData data;
    EdoManager manager;
    EdoManager *previous = nullptr;
    QStringList messages;
};

class CraftReportRowsTest : public CraftReportTest
{
protected:
    void SetUp() override
    {
        CraftReportTest::SetUp();
        item = data.addCraft("item", "TrackItem").id64();
        proc = data.addCraft("p", "Procedure", item).id64();
        column = data.addExpandColumn(item, "col", 1).id64();
        data.addMember("张三", "u1");
        data.addMember("李四", "u2");
        // Ids 7 and 5 are fixed because component() writes them as the floor and segment of
        // components that have an element.
        add("floor", {{"id", id(7)}, {"building_id", id(1)}, {"name", "3F"}});
        add("segment", {{"id", id(5)}, {"name", "一段"}});
        plan1 = data.addPlan("plan1", item, 1).id64();
        plan2 = data.addPlan("plan2", item, 2).id64();
        // plan1: d1 (element 101), d2 (no element); plan2: d3 (element 103)
        d1 = component(plan1, "d1", 101, "u2,u1");
        d2 = component(plan1, "d2", 0, "nobody");
        d3 = component(plan2, "d3", 103, "");
        point = data.addControlPoint("孔深", proc);
        itemA = data.addControlPointItem(point.id64(), "a", 3).id64();
        itemB = data.addControlPointItem(point.id64(), "b", 0).id64();
        report = data.addReport(item, "r");
    }
    // An edoId of 0 means no element: nothing is registered with the manager and the component
    // gets floor 999, which no floor row has, so its floor name cannot be found.
    quint64 component(quint64 plan, const QString &name, quint64 edoId, const QString &users)
    {
        QVTRecord d = data.addComponent(plan, name);
        d.setAsString("code", name + "-code");
        if (edoId != 0) {
            d.setAsUInt64("floor_id", 7);
            data.addElement(d.id64(), edoId);
            addEdo(edoId, 11)->setSegmentId(5);
        } else {
            d.setAsUInt64("floor_id", 999);
        }
        data.addExpandValue(d.id64(), column, name + "-value");
        QVTRecord row = data.addProcedureRow(d.id64(), proc, users);
        row.setAsVariant("plan_finish_time", QDateTime(QDate(2024, 5, 1), QTime(0, 0)));
        // Remembers the component's procedure row, since addCheck() is given just the component
        // id.
        procRows.insert(d.id64(), row.id64());
        return d.id64();
    }
    // The detail must come from component(); for another id procRows.value() yields 0 and the
    // check would hang on no procedure row.
    quint64 addCheck(quint64 detail, const QDateTime &when)
    {
        QVTRecord c = data.addRecordedControlPoint(procRows.value(detail), point.id64());
        c.setAsVariant("create_date", when);
        return c.id64();
    }
    // The prefix carries its own underscore: with point id 4, "ctrlPoint_" asks for "ctrlPoint_4".
    QVTTable t(const char *prefix) const { return mgr.table(QLatin1String(prefix) + QString::number(point.id64())); }
    QVTRecordList rows(const QVTTable &table) const { return table.createRecordList(); }
    // Fills the rows; a failure is kept under "info", as its windows title it.
    void refresh(const QVTRecord &chosenDetail)
    {
        QString error;
        if (!mgr.refreshReportData(chosenDetail, &error))
            messages.append(QStringLiteral("info:") + error);
    }

    quint64 item = 0, proc = 0, column = 0, plan1 = 0, plan2 = 0, d1 = 0, d2 = 0, d3 = 0, itemA = 0, itemB = 0;
    QVTRecord point, report;
    QHash<quint64, quint64> procRows;
    CraftReportDataMgr mgr;
};
