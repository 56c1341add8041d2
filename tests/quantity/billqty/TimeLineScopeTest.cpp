// The time-line range, the schedule rows starting in it, and the stale
// mark of a page.
#include "BillQtyFixture.h"

#include <PXMSeniorQueryBillQuantityWgt.h>
#include <TimeLineScope.h>

#include <QAction>

namespace quantitytest {

class TimeLineScopeTest : public BillQtyFixture
{
protected:
    // The ids come back sorted because the tests compare which rows were found, not the order the
    // query returned them in.
    QList<quint64> ids(const QVTRecordList &list) const
    {
        QList<quint64> out;
        for (int i = 0; i < list.count(); ++i)
            out << list.at(i).id64();
        std::sort(out.begin(), out.end());
        return out;
    }
};

// Each task's id is the day its plan starts, so the expected lists read as days. Real starts lie
// seven days later: the range 11 to 12 March finds tasks 4 and 5 by real start (4+7=11, 5+7=12),
// but none by plan start, since those end on the 9th.
TEST_F(TimeLineScopeTest, StartsInTheRangeWithTheEndDayIncluded)
{
    // Plan starts 03-03 .. 03-09; real starts a week later.
    for (int d = 3; d <= 9; ++d)
        task(quint64(d), QStringLiteral("2024-03-%1").arg(d, 2, 10, QLatin1Char('0')), "2024-03-20",
             QStringLiteral("2024-03-%1").arg(d + 7, 2, 10, QLatin1Char('0')), "2024-03-25");
    struct Case {
        QDate from, to;
        bool plan;
        QList<quint64> expected;
    } cases[] = {
        {{2024, 3, 4}, {2024, 3, 8}, true, {4, 5, 6, 7, 8}},
        {{2024, 3, 6}, {2024, 3, 6}, true, {6}},
        {{2024, 3, 11}, {2024, 3, 12}, false, {4, 5}},
        {{2024, 3, 11}, {2024, 3, 12}, true, {}},
        {{2024, 3, 1}, {2024, 3, 2}, true, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.from.toString(Qt::ISODate).toStdString() + (c.plan ? " plan" : " real"));
        TimeLineScope scope;
        scope.set(c.from, c.to, true);
        EXPECT_EQ(ids(schedulesStartingIn(scope, c.plan)), c.expected);
        // The scope's own list is expected to go by plan start, so it is compared in the plan
        // cases only.
        if (c.plan) {
            EXPECT_EQ(ids(scope.schedules()), c.expected);
        }
    }
}

// With either bound missing the result must still be a usable list, hence the separate checks for
// not null and for empty.
TEST_F(TimeLineScopeTest, NullBoundGivesAnEmptyList)
{
    task(1, "2024-03-04", "2024-03-08");
    for (const auto &bounds : {std::make_pair(QDate(), QDate(2024, 3, 8)), std::make_pair(QDate(2024, 3, 1), QDate())}) {
        TimeLineScope scope;
        scope.set(bounds.first, bounds.second, true);
        const QVTRecordList rows = schedulesStartingIn(scope, true);
        EXPECT_FALSE(rows.isNull());
        EXPECT_TRUE(rows.isEmpty());
        EXPECT_TRUE(scope.schedules().isEmpty());
    }
}

TEST_F(TimeLineScopeTest, SetMarksChangedOnNewBoundsOrForce)
{
    task(1, "2024-03-04", "2024-03-08");
    TimeLineScope scope;
    EXPECT_FALSE(scope.changed);
    scope.set(march1, march31, false);
    EXPECT_TRUE(scope.changed);
    // Reading the schedules runs the pending query and lowers the mark, so the check on the next
    // line depends on this call coming first.
    EXPECT_EQ(scope.schedules().count(), 1);
    EXPECT_FALSE(scope.changed);
    // The same bounds unforced: not queried again, a new task stays unseen.
    task(2, "2024-03-05", "2024-03-08");
    scope.set(march1, march31, false);
    EXPECT_FALSE(scope.changed);
    EXPECT_EQ(scope.schedules().count(), 1);
    scope.set(march1, march31, true);
    EXPECT_TRUE(scope.changed);
    EXPECT_EQ(scope.schedules().count(), 2);
}

TEST_F(TimeLineScopeTest, StaleMarkOnTheRefreshText)
{
    PXMSeniorQueryBillQuantityWgt page;
    EXPECT_FALSE(page.isStale());
    EXPECT_EQ(page.refreshAction()->text(), QStringLiteral("刷新"));
    // True comes twice in a row to show that a repeated mark does not add a second asterisk.
    for (bool stale : {true, true, false}) {
        page.setStale(stale);
        EXPECT_EQ(page.refreshAction()->text(), stale ? QStringLiteral("刷新 *") : QStringLiteral("刷新"));
    }
}

} // namespace quantitytest
