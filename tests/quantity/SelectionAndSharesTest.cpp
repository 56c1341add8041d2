// Element selection by tasks and dates, slice segments and segment shares.
#include "QuantityFixture.h"

#include <EdoIndex.h>
#include <ElementSelection.h>
#include <IniFile.h>
#include <QuantitySources.h>
#include <SegmentShares.h>

#include <QCoreApplication>
#include <QFile>
#include <QVTDates.h>

#include <memory>

using namespace quantitytest;

namespace {

// Puts a calendar with resting weekends in place for each test, since the expected day counts
// below are counts of working days. Tests that loop over cases call TearDown and SetUp themselves
// and get the calendar again that way.
class SelectionTest : public QuantityFixture
{
protected:
    void SetUp() override
    {
        QuantityFixture::SetUp();
        weekendCalendar();
    }
};

// 2024-03-04 is a Monday.
TEST_F(SelectionTest, WorkingDaysOfTaskWindowsInARange)
{
    // An empty date string means the task has no such date. The flag planned picks the planned or
    // the real dates, counted says whether element 1 enters the map at all, and the last two
    // numbers are the expected daysInRange and totalDays.
    struct Case
    {
        const char *name;
        const char *planStart, *planEnd, *realStart, *realEnd;
        bool planned;
        bool counted;
        int inRange, total;
    } cases[] = {
        {"Mon-Fri against Wed-Tue", "2024-03-04", "2024-03-08", "", "", true, true, 3, 5},
        {"Thursday real start keeps five planned days", "2024-03-04", "2024-03-08", "2024-03-07", "", false, true, 5, 5},
        {"real end given", "2024-03-04", "2024-03-08", "2024-03-07", "2024-03-07", false, true, 1, 1},
        {"no real end and no plan", "", "", "2024-03-07", "", false, false, 0, 0},
        {"no plan end", "2024-03-04", "", "", "", true, false, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs empty tables. The first TearDown undoes the framework's own SetUp, and
        // the last SetUp is undone by the framework's TearDown, so the calls stay balanced.
        TearDown();
        SetUp();
        element(1, 1000);
        indexElements();
        task(1, c.planStart, c.planEnd, c.realStart, c.realEnd);
        taskEdo(11, 1, 1);
        ElementDaysMap days;
        SegmentMultiMap segments;
        // range Wednesday 03-06 to Tuesday 03-12 (to 03-13 for the real windows)
        const QDate to = c.planned ? QDate(2024, 3, 12) : QDate(2024, 3, 13);
        elementsInDateRange(main("schedule").createRecordList(), days, segments, QDate(2024, 3, 6), to, c.planned);
        EXPECT_EQ(days.contains(1), c.counted);
        // For an absent key value() returns a default entry, so the uncounted cases expect zeros
        // here too.
        EXPECT_EQ(days.value(1).daysInRange, c.inRange);
        EXPECT_EQ(days.value(1).totalDays, c.total);
    }
}

TEST_F(SelectionTest, RangeQueryTasksTwoRelationsPlanTypeTwoAndSliceSegments)
{
    Edo *whole = element(1, 1000);
    Edo *s1 = slice(whole, 5, 0.5f);
    slice(whole, 6, 0.5f);
    indexElements();
    add(main("simulate_display_plan"), 71, {{"plan_type", 2}});
    add(main("simulate_display_plan"), 72, {{"plan_type", 1}});
    // Friday 1 to Friday 8 March has six working days, of which 6, 7 and 8 March lie in the range:
    // 3 of 6.
    task(1, "2024-03-01", "2024-03-08", "", "", 72); // starts before the range
    task(2, "2024-03-11", "2024-03-12");
    task(3, "2024-03-11", "2024-03-12", "", "", 71); // plan type 2: nothing
    task(4, "2024-04-01", "2024-04-02");             // outside
    taskEdo(11, 1, 5);
    taskEdo(12, 2, 5);
    taskEdo(13, 2, 6);
    taskEdo(14, 3, 1);
    taskEdo(15, 4, 1);
    // The values are row id, element, segment and slice. The third row names slice 77, which no
    // task selects, so segment 9 must not turn up under element 1.
    sql("INSERT INTO segment_edo VALUES (1, 1, 7, 5), (2, 1, 8, 6), (3, 1, 9, 77)");
    ElementDaysMap days;
    SegmentMultiMap segments;
    // A null task list makes the function look up the tasks of the range itself.
    elementsInDateRange(QVTRecordList(), days, segments, QDate(2024, 3, 6), QDate(2024, 3, 12), true);
    EXPECT_EQ(days.keys().size(), 2);
    // Days add up over the tasks of one element: task 1 brings 3 of 6 and task 2 brings 2 of 2.
    EXPECT_EQ(days.value(5).daysInRange, 3 + 2);
    EXPECT_EQ(days.value(5).totalDays, 6 + 2);
    EXPECT_FALSE(days.contains(1));
    QList<quint64> segs = segments.values(1);
    // The order of values() for one key is not part of what is tested, so the ids are sorted
    // before the comparison.
    std::sort(segs.begin(), segs.end());
    EXPECT_EQ(segs, (QList<quint64>{7, 8}));

    ElementSetMap set;
    elementsWithDirectChildren(days, set, true);
    EXPECT_EQ(set.value(5), s1);

    // a null list with a null bound leaves everything alone
    ElementDaysMap untouched;
    elementsInDateRange(QVTRecordList(), untouched, segments, QDate(), QDate(2024, 3, 12), true);
    EXPECT_TRUE(untouched.isEmpty());

    ElementShareSums shares;
    ElementDaysMap moreDays;
    taskElementDaysInRange(main("schedule").createRecordList(), moreDays, shares, QDate(2024, 3, 6), QDate(2024, 3, 12), true);
    EXPECT_DOUBLE_EQ(shares.value(5), 1.0);
    ElementSetMap shareSet;
    ElementShareSums sums;
    taskElementShareSums(main("schedule").createRecordList(), shareSet, sums);
    EXPECT_DOUBLE_EQ(sums.value(1), 1.0); // task 4's relation; task 3 is skipped
    QList<quint64> ids;
    SegmentMultiMap idSegments;
    taskElementIds(main("schedule").createRecordList(), ids, idSegments);
    // Ids come once each, in the order of first appearance: relations 11 and 12 both give 5, 13
    // gives 6, 14 falls away with its plan, and 15 gives 1. There is no date range here, so task 4
    // counts.
    EXPECT_EQ(ids, (QList<quint64>{5, 6, 1}));
    EXPECT_EQ(idSegments.size(), 2);
}

TEST_F(SelectionTest, ElementsByIdsEarliestStartsAndEmptyLists)
{
    Edo *top = element(1, 1000);
    Edo *child = element(2, 1000);
    element(3, 1000);
    indexElements();
    // The pairs are id and parent. Row 4 is also a child of 1 but has no element in the index, so
    // it drops out of the result just as the unknown id 404 does.
    sql("INSERT INTO edo VALUES (1, 0), (2, 1), (3, 0), (4, 1)");
    ElementSetMap out;
    elementsByIdsWithChildren({1, 404}, out, true);
    EXPECT_EQ(out, (ElementSetMap{{1, top}, {2, child}}));

    // an empty list returns before the database is asked
    QuantitySources::setModelDatabase([] { return nullptr; });
    ElementSetMap none;
    EXPECT_NO_THROW(elementsByIdsWithChildren({}, none, true));
    SegmentMultiMap noSegments;
    EXPECT_NO_THROW(sliceSegments({}, noSegments));
    EXPECT_TRUE(none.isEmpty());

    task(1, "2024-03-04", "2024-03-08");
    task(2, "2024-02-01", "2024-03-08");
    taskEdo(11, 1, 1);
    taskEdo(12, 2, 1);
    taskEdo(13, 99, 4); // no such task
    // Element 1 meets the later start first and element 2 the earlier one, so taking merely the
    // first or the last link would fail for one of them.
    taskEdo(14, 2, 2); // the earlier start first
    taskEdo(16, 1, 2);
    // the same starts element by element and from a run's one pass
    const std::pair<EDOID, double> starts[] = {{1, qvt::dateToDayNumber(QDate(2024, 2, 1))},
                                               {2, qvt::dateToDayNumber(QDate(2024, 2, 1))},
                                               {3, -1.0},
                                               {4, -1.0}};
    for (int withRun = 0; withRun < 2; ++withRun) {
        SCOPED_TRACE(withRun);
        // The run is never passed on: earliestPlannedStart has to find it while it is alive. The
        // first pass holds a null pointer and so works without a run, and the second run ends with
        // its loop pass.
        std::unique_ptr<PlannedStartRun> run(withRun ? new PlannedStartRun : nullptr);
        for (const auto &s : starts)
            EXPECT_DOUBLE_EQ(earliestPlannedStart(s.first), s.second) << s.first;
    }
    // after the run a new link counts
    taskEdo(15, 1, 3);
    // Element 3 gave -1 a moment ago. It would still do so if the rows read by the run outlived
    // it.
    EXPECT_DOUBLE_EQ(earliestPlannedStart(3), qvt::dateToDayNumber(QDate(2024, 3, 4)));
}

using SharesTest = QuantityFixture;

struct ShareCase
{
    const char *name;
    const char *rows; // segment_edo rows of element 1
    QList<quint64> selected;
    bool useSelected;
    QMap<quint64, float> shares;
    float total;
};

TEST_F(SharesTest, SegmentSharesUnderTheSegmentOptions)
{
    // Key 0 is the part no segment takes: 0.3 and 0.5 leave 0.2. With 0.6 and 0.7 nothing is left,
    // and the total stays 1.3 without being capped. Selecting 7 alone totals 0.3, but selecting 7
    // and 0 totals 1.0, not the 0.5 that the two listed shares add up to.
    const ShareCase cases[] = {
        {"no rows", "", {}, false, {{0, 1.0f}}, 1.0f},
        {"no rows, selected", "", {7}, true, {{0, 1.0f}}, 1.0f},
        {"0.3 and 0.5", "(1,1,7,1),(2,1,8,2)", {}, false, {{7, 0.3f}, {8, 0.5f}, {0, 0.2f}}, 1.0f},
        {"selected 7", "(1,1,7,1),(2,1,8,2)", {7}, true, {{7, 0.3f}}, 0.3f},
        {"selected 7 and 0", "(1,1,7,1),(2,1,8,2)", {7, 0}, true, {{7, 0.3f}, {0, 0.2f}}, 1.0f},
        {"0.6 and 0.7", "(1,1,7,3),(2,1,8,4)", {}, false, {{7, 0.6f}, {8, 0.7f}}, 1.3f},
        {"missing slice row counts whole", "(1,1,7,99)", {}, false, {{7, 1.0f}}, 1.0f},
    };
    for (const ShareCase &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        add(main("segment"), 7, {{"name", "A"}});
        sql("INSERT INTO sliced_edo VALUES (1, 0.3), (2, 0.5), (3, 0.6), (4, 0.7)");
        // An INSERT with nothing after VALUES is a syntax error, so the case without rows skips
        // it.
        if (*c.rows)
            sql(std::string("INSERT INTO segment_edo VALUES ") + c.rows);
        // another element's row between element 1's
        sql("INSERT INTO segment_edo VALUES (50, 2, 8, 2)");
        // per element, and from the rows a run read once
        for (const int lookups : {0, 1000}) {
            SCOPED_TRACE(lookups);
            SegmentShareRun run(lookups);
            QVector<SegmentShareRun::Row> read;
            // A run created with 0 lookups offers no rows, one with 1000 does. This check makes
            // sure the two passes really take different paths to the same shares.
            EXPECT_EQ(SegmentShareRun::currentRows(1, read), lookups > 0);
            SegmentShares shares, total;
            elementSegmentShares(1, shares, total, c.useSelected ? &c.selected : nullptr, nullptr, nullptr);
            // Equal sizes are needed for the loop below to prove equality, since it visits just
            // the expected keys and would not notice an extra one.
            ASSERT_EQ(shares.size(), c.shares.size());
            for (auto it = c.shares.cbegin(); it != c.shares.cend(); ++it)
                EXPECT_NEAR(shares.value(it.key()).share, it.value(), 1e-6) << it.key();
            ASSERT_EQ(total.keys(), QList<quint64>{0});
            EXPECT_NEAR(total.value(0).share, c.total, 1e-6);
            if (shares.contains(7)) {
                EXPECT_EQ(shares.value(7).name, QStringLiteral("A"));
            }
        }
    }
}

TEST_F(SharesTest, ScheduleSegmentsWithoutValuesLeaveTheRemainder)
{
    sql("INSERT INTO sliced_edo VALUES (1, 0.3), (2, 0.5)");
    sql("INSERT INTO segment_edo VALUES (1, 1, 7, 1), (2, 1, 8, 2)");
    SegmentIdMultiMap schedule;
    // A schedule that names other elements only does not restrict element 1, which keeps 7, 8 and
    // the remainder 1 - 0.3 - 0.5 = 0.2.
    schedule.insert(2, 8); // another element only
    SegmentShares shares, total;
    elementSegmentShares(1, shares, total, nullptr, &schedule, nullptr);
    EXPECT_EQ(shares.size(), 3);
    EXPECT_NEAR(shares.value(0).share, 0.2f, 1e-6);
    // Once the schedule names element 1, just the listed segment is left: 7 and the remainder
    // vanish and the total falls to 0.5.
    schedule.insert(1, 8);
    SegmentShares only, onlyTotal;
    elementSegmentShares(1, only, onlyTotal, nullptr, &schedule, nullptr);
    EXPECT_EQ(only.keys(), QList<quint64>{8});
    EXPECT_NEAR(onlyTotal.value(0).share, 0.5f, 1e-6);
}

TEST_F(SharesTest, SystemFilterAndUnslicedUnits)
{
    const QList<quint64> systems = {3, 5};
    // The options keep the address of the list, so the list has to outlive them.
    const CalcOptions options{{QStringLiteral("SystemType"), &systems}};
    EXPECT_TRUE(passesSystemTypeFilter(&options, 5));
    EXPECT_FALSE(passesSystemTypeFilter(&options, 4));
    EXPECT_TRUE(passesSystemTypeFilter(nullptr, 4));
    const CalcOptions other{{QStringLiteral("SelectedSegment"), nullptr}};
    EXPECT_TRUE(passesSystemTypeFilter(&other, 4));

    // This is a real file beside the test program. It is removed before and after, because a
    // leftover would change what unslicedQuantityTypes returns.
    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/UnSlicedQtyType.ini");
    QFile::remove(path);
    // Without the file the result is a list holding one empty string, not an empty list.
    EXPECT_EQ(unslicedQuantityTypes(), QStringList{QString()});
    struct Case
    {
        const char *value;
        QStringList expected;
    } cases[] = {{"t|m3", {"t", "m3"}}, {"a||b", {"a", "", "b"}}};
    for (const Case &c : cases) {
        {
            // The inner block closes the file object after sync, so the values are on disk before
            // they are read back.
            IniFile ini(path);
            ini.setValue(QStringLiteral("Unsliced"), QLatin1String(c.value), QStringLiteral("UnslicedQuantityType"));
            ini.sync();
        }
        EXPECT_EQ(unslicedQuantityTypes(), c.expected);
    }
    QFile::remove(path);
}

} // namespace
