// The plan list with its ticks, the query-statistics page and the two-tab
// arrangement, built directly under Xvfb.
#include "ProjectFixture.h"

#include <DisplayModelWidget.h>
#include <MatterQueryStatistics.h>
#include <MatterTrackType.h>
#include <MirelProject.h>
#include <QVTDataSourceModel.h>
#include <QVTGridDataSource.h>
#include <QVTGridDataSourceModel.h>
#include <QVTTableView.h>
#include <QVTView.h>
#include <QVTViewNode.h>
#include <QueryTrackDetail.h>
#include <QueryTrackDetailDataMgr.h>
#include <QueryTrackPlan.h>
#include <TestPaths.h>
#include <TrackPlan.h>
#include <TrackingData.h>

#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// Reads the names by index, so the result keeps the list's order and the tests can compare order
// as well as content.
QStringList names(const QVTRecordList &list)
{
    QStringList out;
    for (int i = 0; i < list.count(); ++i)
        out << list.items(i).asString(QStringLiteral("name"));
    return out;
}

// Reads the view of the first data source node, which is what the grid lists after filtering. The
// table itself may hold more plans, such as those of another item.
QStringList listed(const QueryTrackPlan &w)
{
    QStringList out;
    const QVTView view = w.dataSource()->viewNode(0)->view();
    for (int i = 0; i < view.recordCount(); ++i)
        out << view.records(i).asString(QStringLiteral("name"));
    return out;
}

} // namespace

// Two tracking items share one project: A and B belong to the first, C to the second. A test can
// therefore tell whether the page works on the chosen item or on the whole plan table.
class QueryTrackPlanTest : public ProjectFixture
{
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        descriptor = createAndOpen(QStringLiteral("queryplans"));
        item = data.addCraft("桩基跟踪", "TrackItem", 0, 1).id64();
        other = data.addCraft("钢筋跟踪", "TrackItem", 0, 2).id64();
        a = data.addPlan("A", item, 1).id64();
        b = data.addPlan("B", item, 2).id64();
        c = data.addPlan("C", other, 3).id64();
        // Every plan starts unticked, so each tick seen in a test was set by that test.
        for (quint64 id : {a, b, c})
            plan(id).setAsBoolean("is_checked", false);
    }
    // Looks the record up in the project open at the time of the call, so it also works after a
    // project was closed and opened again.
    QVTRecord plan(quint64 id) { return project()->table("matter_track").findByID64(id); }
    // Ticks the plan the way the grid's check box does.
    static bool tick(QueryTrackPlan &w, const QVTRecord &p, bool on)
    {
        // The check box sits in column 1. A plan that is not listed has no valid index, so nothing
        // is edited and the result is false.
        const QModelIndex index = w.dataModel()->indexOf(p, 1);
        return index.isValid() && w.dataModel()->setData(index, on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    }

    testsupport::TrackingData data;
    QString descriptor;
    quint64 item = 0, other = 0, a = 0, b = 0, c = 0;
};

TEST_F(QueryTrackPlanTest, NothingIsListedOrTakenBeforeAnItemIsChosen)
{
    // A is ticked before the page exists, so an empty result below comes from the missing item and
    // not from missing ticks.
    plan(a).setAsBoolean("is_checked", true);
    QueryTrackPlan w;
    EXPECT_EQ(w.objectName(), "QueryTrackPlan");
    EXPECT_EQ(w.craftId(), 0u);
    EXPECT_EQ(w.tableView()->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_TRUE(w.dataSource()->errorString().isEmpty()) << w.dataSource()->errorString().toStdString();
    EXPECT_TRUE(listed(w).isEmpty());
    EXPECT_TRUE(w.checkedPlans().isEmpty());

    // Stored only: no filter, no signal.
    QSignalSpy changed(&w, &QueryTrackPlan::sigSelectedChanged);
    w.setCraftId(item);
    EXPECT_EQ(w.craftId(), item);
    EXPECT_TRUE(changed.isEmpty());
    EXPECT_TRUE(listed(w).isEmpty());
    // The list is still empty here, yet A is returned: the ticked plans follow the stored item id,
    // not what the grid lists.
    EXPECT_EQ(names(w.checkedPlans()), QStringList{"A"});
}

TEST_F(QueryTrackPlanTest, ChoosingAnItemListsItsPlansAndTakesOnlyItsTickedOnes)
{
    QueryTrackPlan w;
    // Both signals write to one list, which makes their order testable: the item's id must come
    // before "selected".
    QList<QString> order;
    QObject::connect(&w, &QueryTrackPlan::sigCraftSelectedChange, &w, [&](quint64 id) { order << QString::number(id); });
    QObject::connect(&w, &QueryTrackPlan::sigSelectedChanged, &w, [&] { order << QStringLiteral("selected"); });

    w.setCurrentCraft(item);
    EXPECT_EQ(order, (QList<QString>{QString::number(item), "selected"}));
    EXPECT_EQ(listed(w), (QStringList{"A", "B"}));
    EXPECT_TRUE(w.checkedPlans().isEmpty()) << "all unticked";

    // B is ticked before A, and C of the other item is ticked as well. The result must still be A,
    // B.
    ASSERT_TRUE(tick(w, plan(b), true));
    ASSERT_TRUE(tick(w, plan(a), true));
    plan(c).setAsBoolean("is_checked", true);
    EXPECT_EQ(names(w.checkedPlans()), (QStringList{"A", "B"})) << "the table's order, the item's plans";

    // Another item keeps the ticks of the first.
    w.setCurrentCraft(other);
    EXPECT_EQ(listed(w), QStringList{"C"});
    EXPECT_EQ(names(w.checkedPlans()), QStringList{"C"});
    EXPECT_TRUE(plan(a).asBoolean("is_checked"));
    EXPECT_TRUE(plan(b).asBoolean("is_checked"));
}

TEST_F(QueryTrackPlanTest, OnlyTheTickSaysTheSelectionChanged)
{
    QueryTrackPlan w;
    w.setCurrentCraft(item);
    // The spy starts after the item is chosen, because choosing an item emits this signal too.
    QSignalSpy changed(&w, &QueryTrackPlan::sigSelectedChanged);
    struct Case {
        const char *what;
        std::function<void()> edit;
        int emitted;
    };
    // The cases run in order on the same records, so each edit must really change a value: the
    // second undoes the tick of the first. C counts although it is not listed.
    const Case cases[] = {
        {"tick in the grid", [&] { tick(w, plan(a), true); }, 1},
        {"untick in the grid", [&] { tick(w, plan(a), false); }, 1},
        {"tick on the record (another page)", [&] { plan(b).setAsBoolean("is_checked", true); }, 1},
        {"tick of another item's plan", [&] { plan(c).setAsBoolean("is_checked", true); }, 1},
        {"name", [&] { plan(a).setAsString("name", "A2"); }, 0},
        {"start date", [&] { plan(a).setAsString("plan_start_date", "2024-03-01"); }, 0},
        {"order", [&] { plan(b).setAsInteger("order_no", 7); }, 0},
    };
    for (const Case &cs : cases) {
        SCOPED_TRACE(cs.what);
        changed.clear();
        cs.edit();
        EXPECT_EQ(changed.count(), cs.emitted);
    }
}

TEST_F(QueryTrackPlanTest, TicksAreStoredInTheProjectAndTheListLetsGoOfTheTable)
{
    {
        // The inner scope destroys the page before the table changes again.
        QueryTrackPlan w;
        w.setCurrentCraft(item);
        ASSERT_TRUE(tick(w, plan(b), true));
    }
    // The list is gone: a tick elsewhere reaches no dead handler.
    plan(a).setAsBoolean("is_checked", true);
    // A is unticked again before saving, which leaves B as the one ticked plan in the stored
    // project.
    plan(a).setAsBoolean("is_checked", false);

    ASSERT_TRUE(project()->save()) << MirelProject::lastError().toStdString();
    project()->close();
    ASSERT_TRUE(MirelProject::openLocal(descriptor)) << MirelProject::lastError().toStdString();
    // This page is created after the project was opened again, so its ticks come from storage and
    // not from the first page.
    QueryTrackPlan again;
    again.setCurrentCraft(item);
    EXPECT_EQ(names(again.checkedPlans()), QStringList{"B"});
    const QModelIndex index = again.dataModel()->indexOf(plan(b), 1);
    EXPECT_EQ(again.dataModel()->data(index, Qt::EditRole).toBool(), true);
}

TEST_F(QueryTrackPlanTest, TheStatisticsPageReloadsTheQueryOnATick)
{
    // A gets a single component, so the query over the ticked plan must give exactly one record
    // further down.
    data.addComponent(a, "构件1");
    MatterQueryStatistics w;
    EXPECT_EQ(w.objectName(), "MatterQueryStatistics");
    EXPECT_TRUE(w.modelDisplayWidget()->isHidden());
    w.queryTrackPlan()->setCurrentCraft(item);
    // The page is not shown yet. For a child widget isHidden() tells whether it was hidden
    // explicitly, while isVisible() would be false for all of them.
    EXPECT_FALSE(w.queryTrackDetail()->tempTableView()->isHidden()) << "nothing ticked: the placeholder";

    // The detail page emits this signal when it loads, so the spy serves as the sign of a reload.
    // Its argument tells whether there is something to export.
    QSignalSpy reload(w.queryTrackDetail(), &QueryTrackDetail::sigSetBtnExportExlEnabled);
    plan(a).setAsBoolean("is_checked", true);
    ASSERT_FALSE(reload.isEmpty());
    EXPECT_TRUE(reload.last().at(0).toBool());
    EXPECT_FALSE(w.queryTrackDetail()->tableView()->isHidden());
    EXPECT_EQ(w.queryTrackDetail()->dataMgr()->tempTable().recordCount(), 1);

    w.slotSetDislplayModelWidgetVisible(Qt::Checked);
    EXPECT_FALSE(w.modelDisplayWidget()->isHidden());
    // Partially checked counts as off: just the full check shows the model widget.
    w.slotSetDislplayModelWidgetVisible(Qt::PartiallyChecked);
    EXPECT_TRUE(w.modelDisplayWidget()->isHidden());

    w.resize(1100, 700);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_TRUE(w.grab().save(testsupport::artifactPath(QStringLiteral("mattertrack-query-statistics.png"))));
}

TEST_F(QueryTrackPlanTest, OnlyTheQueryTabReloadsAndEveryTimeItOpens)
{
    MatterTrackType w;
    w.init();
    EXPECT_EQ(w.objectName(), "MatterTrackType");
    ASSERT_EQ(w.tabWidget()->count(), 2);
    EXPECT_EQ(w.tabWidget()->tabText(0), "跟踪计划");
    EXPECT_EQ(w.tabWidget()->tabText(1), "查询统计");
    EXPECT_EQ(w.tabWidget()->currentIndex(), 0);
    EXPECT_EQ(w.tabWidget()->widget(0), w.trackPlan());
    // The item and the tick are set before the spy exists, so the loads they cause are not counted
    // as tab changes.
    w.queryStatistics()->queryTrackPlan()->setCurrentCraft(item);
    plan(a).setAsBoolean("is_checked", true);

    QSignalSpy reload(w.queryStatistics()->queryTrackDetail(), &QueryTrackDetail::sigSetBtnExportExlEnabled);
    // The window starts on tab 0 and the steps alternate, because QTabWidget announces nothing
    // when the current index stays the same.
    const struct {
        int tab;
        bool reloads;
    } steps[] = {{1, true}, {0, false}, {1, true}, {0, false}};
    for (const auto &s : steps) {
        SCOPED_TRACE(s.tab);
        reload.clear();
        w.tabWidget()->setCurrentIndex(s.tab);
        EXPECT_EQ(!reload.isEmpty(), s.reloads);
    }
    w.init(); // a second init connects nothing twice
    reload.clear();
    w.tabWidget()->setCurrentIndex(1);
    // The loop above asks just whether a reload happened. The exact count matters here, as a
    // doubled connection would give 2.
    EXPECT_EQ(reload.count(), 1);

    w.resize(1000, 650);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_TRUE(w.grab().save(testsupport::artifactPath(QStringLiteral("mattertrack-track-type.png"))));
}
