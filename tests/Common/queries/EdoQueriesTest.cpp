/*
 * Checks the queries that lead from schedule tasks to building elements and on to the segments
 * those elements belong to. The fixture builds the tables in memory, points the global table
 * lookup and the EdoManager singleton at them, and undoes both afterwards. Tests then register
 * elements and slices with the manager, add tasks with link records, and call a query. Results are
 * compared by id and in order, together with the element-to-segment map that the queries fill on
 * the way.
 */
#include "EdoQueries.h"

#include "CommonServices.h"
#include "TableFixture.h"

#include <Edo.h>
#include <EdoManager.h>
#include <ProgressBar.h>

#include <QApplication>

#include <gtest/gtest.h>

#include <cmath>

using namespace GlobalUtils;
using tabletest::Field;

namespace {

// Records what every progress window shows when it appears.
class ProgressWatch : public QObject
{
public:
    // The filter sits on the application because the progress windows are created inside the
    // tested functions, where the test has no pointer to them.
    ProgressWatch() { qApp->installEventFilter(this); }
    ~ProgressWatch() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            if (auto *bar = qobject_cast<ProgressBar *>(watched))
                shown << QStringLiteral("%1 %2/%3").arg(bar->prompt()).arg(bar->value()).arg(bar->maximum());
        // Returning false lets the event go on to its window, so watching changes nothing.
        return false;
    }
    QStringList shown;
};

// Holds the tables, a manager and helpers that fill them. The setup order matters: tables first,
// then ready(), then the lookup, the rows and the singleton. Only one such fixture can be active
// at a time, since the lookup and the singleton are global.
class EdoQueriesTest : public ::testing::Test
{
protected:
    EdoQueriesTest()
    {
        groups = m.addTable(QStringLiteral("segment_group"),
                            {{QStringLiteral("parent_id"), qdtUInt64, qfkForeignKey, QStringLiteral("segment_group")},
                             {QStringLiteral("name"), qdtString}});
        segments = m.addTable(QStringLiteral("segment"),
                              {{QStringLiteral("segment_group_id"), qdtUInt64, qfkForeignKey, QStringLiteral("segment_group")},
                               {QStringLiteral("name"), qdtString}});
        plans = m.addTable(QStringLiteral("simulate_display_plan"), {{QStringLiteral("plan_type"), qdtInteger}});
        QList<Field> taskFields = {
            {QStringLiteral("simulate_display_plan_id"), qdtUInt64, qfkForeignKey, QStringLiteral("simulate_display_plan")}};
        for (const char *f : {"start_date_plan", "end_date_plan", "start_date_real", "end_date_real"})
            taskFields.append({QLatin1String(f), qdtString});
        schedule = m.addTable(QStringLiteral("schedule"), taskFields);
        links = m.addTable(QStringLiteral("schedule_edo"),
                           {{QStringLiteral("schedule_id"), qdtUInt64, qfkForeignKey, QStringLiteral("schedule")},
                            {QStringLiteral("edo_id"), qdtUInt64},
                            {QStringLiteral("floor_id"), qdtUInt64}});
        m.ready();
        const QHash<QString, QVTTable> tables = {{QStringLiteral("segment_group"), groups},
                                                 {QStringLiteral("segment"), segments},
                                                 {QStringLiteral("schedule"), schedule},
                                                 {QStringLiteral("schedule_edo"), links}};
        // The lambda keeps its own copy of the handles, as it is called long after this
        // constructor's local hash is gone. A name that is not in the hash yields a default
        // QVTTable.
        CommonServices::setTableLookup([tables](const QString &name) { return tables.value(name); });

        // Segments 21 and 22 in group "G" under the root "R".
        m.add(groups, 1, {{QStringLiteral("name"), QStringLiteral("R")}});
        m.add(groups, 2, {{QStringLiteral("parent_id"), 1}, {QStringLiteral("name"), QStringLiteral("G")}});
        for (quint64 id : {21, 22})
            m.add(segments, id, {{QStringLiteral("segment_group_id"), 2}, {QStringLiteral("name"), QStringLiteral("S%1").arg(id)}});

        EdoManager::s_pSelf = &manager;
    }

    ~EdoQueriesTest() override
    {
        // The manager and the model die with the fixture. Clearing both hooks keeps a later test
        // from reaching them through the globals.
        EdoManager::s_pSelf = nullptr;
        CommonServices::setTableLookup({});
    }

    // Creates an element and registers it with the manager, which is where the queries find it by
    // id. Segment 0 means that it belongs to none.
    Edo *edo(quint64 id, quint64 segment = 0, int type = 1, quint64 floor = 7)
    {
        auto *e = new Edo(id, floor);
        e->setTypeId(type);
        e->setSegmentId(segment);
        manager.addEdo(e);
        return e;
    }

    // A slice is an element of its own, registered under its own id, that takes type and floor
    // from the whole. Its percent is its part of the whole, from 0 to 1, and its segment may
    // differ from that of the whole.
    Edo *slice(Edo *whole, quint64 id, quint64 segment, float percent)
    {
        Edo *s = edo(id, segment, whole->typeId(), whole->floor());
        s->setPercent(percent);
        whole->addSliceEdo(s);
        return s;
    }

    // A task with planned dates, the given display plan type (0: none) and
    // links to the elements (floor 7).
    QVTRecord task(quint64 id, const char *start, const char *end, const QList<quint64> &edos, int planType = 0,
                   QVariantMap v = {})
    {
        // The dates are added to whatever the caller passed in v, which is how a test supplies
        // real dates as well.
        v.insert(QStringLiteral("start_date_plan"), QLatin1String(start));
        v.insert(QStringLiteral("end_date_plan"), QLatin1String(end));
        if (planType) {
            // The plan record reuses the task's id, so one task has at most one plan of its own.
            m.add(plans, id, {{QStringLiteral("plan_type"), planType}});
            v.insert(QStringLiteral("simulate_display_plan_id"), id);
        }
        const QVTRecord r = m.add(schedule, id, v);
        // The link id is made from both ids, so results can be read back: task 10 with element 2
        // gives 1002. Element ids must stay below 100 here, as task 10 with element 101 would give
        // 1101, the same as task 11 with element 1.
        for (quint64 e : edos)
            m.add(links, id * 100 + e,
                  {{QStringLiteral("schedule_id"), id}, {QStringLiteral("edo_id"), e}, {QStringLiteral("floor_id"), 7}});
        return r;
    }

    // Keeps the order of the list, so comparing the ids also checks the order in which elements
    // were collected.
    static QList<quint64> ids(const EdoList &edos)
    {
        QList<quint64> out;
        for (const Edo *e : edos)
            out << e->edoID();
        return out;
    }

    static QList<quint64> ids(const QVTRecordList &records)
    {
        QList<quint64> out;
        for (const QVTRecord &r : records)
            out << r.id64();
        return out;
    }

    tabletest::Model m;
    QVTTable groups, segments, plans, schedule, links;
    EdoManager manager;
};

// One active task links a whole element, a sliced element, a 3D-max model
// element and an element the manager does not have.
TEST_F(EdoQueriesTest, CollectsTheElementsOfActiveTasks)
{
    edo(1, 21);
    Edo *sliced = edo(2, 21);
    slice(sliced, 201, 21, 0.4f);
    slice(sliced, 202, 0, 0.6f);
    edo(3, 22, 50000);
    edo(4);
    task(10, "2021-03-05", "2021-03-06", {1, 2, 3, 99, 4});
    task(11, "2021-04-01", "2021-04-02", {1}, 0, // planned after the window, done in it
         {{QStringLiteral("start_date_real"), QStringLiteral("2021-02-20")},
          {QStringLiteral("end_date_real"), QStringLiteral("2021-03-01")}});
    task(12, "2021-03-05", "2021-03-06", {1}, 2); // hidden display plan

    Edo *earlier = edo(5);
    // The outputs start with element 5 in them, to show that the query appends to the list and the
    // map and does not clear them.
    EdoList edos{earlier};
    EdoSegmentMap map{{5, 5}};
    QVTRecordList found;
    ProgressWatch watch;
    collectEdosInDateRange(edos, map, found, QDate(2021, 3, 1), QDate(2021, 3, 10), true);

    // Links are followed in order after the existing 5. Element 3 is left out for its type and 99
    // because the manager does not know it.
    EXPECT_EQ(ids(edos), (QList<quint64>{5, 1, 2, 4}));
    EXPECT_EQ(map.values(1), QList<quint64>{21});
    EXPECT_FALSE(map.contains(2)); // a sliced element is filed by its slices
    EXPECT_EQ(map.values(201), QList<quint64>{21});
    EXPECT_EQ(map.values(202), QList<quint64>{0});
    EXPECT_FALSE(map.contains(4)); // no segment
    EXPECT_EQ(map.values(5), QList<quint64>{5});
    // Only links whose element was collected are returned, so 1003 and 1099 are absent. Nothing
    // comes from task 12, although its dates lie in the window.
    EXPECT_EQ(ids(found), (QList<quint64>{1001, 1002, 1004}));
    // One progress window appears during the call, and the loop below checks that none is still
    // visible after it.
    EXPECT_EQ(watch.shown, QStringList{QStringLiteral("准备数据... 1/2")});
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<ProgressBar *>(w) && w->isVisible());

    // By real dates only task 11 is active.
    EdoList byReal;
    QVTRecordList realLinks;
    // Task 11 really ended on 2021-03-01, the first day of the window, and still counts: both ends
    // are inclusive. Task 10 has no real dates, so its links do not appear.
    collectEdosInDateRange(byReal, map, realLinks, QDate(2021, 3, 1), QDate(2021, 3, 10), false);
    EXPECT_EQ(ids(byReal), QList<quint64>{1});
    EXPECT_EQ(ids(realLinks), QList<quint64>{1101});
}

TEST_F(EdoQueriesTest, NullDateOrMissingManagerCollectsNothing)
{
    edo(1, 21);
    task(10, "2021-03-05", "2021-03-06", {1});
    EdoList edos;
    EdoSegmentMap map;
    QVTRecordList found;
    ProgressWatch watch;
    collectEdosInDateRange(edos, map, found, QDate(), QDate(2021, 3, 10), true);
    collectEdosInDateRange(edos, map, found, QDate(2021, 3, 1), QDate(), true);
    // With either date null the query returns before any progress window is shown. This is checked
    // before the manager is taken away, so it speaks only for the null dates.
    EXPECT_TRUE(watch.shown.isEmpty());
    EdoManager::s_pSelf = nullptr;
    collectEdosInDateRange(edos, map, found, QDate(2021, 3, 1), QDate(2021, 3, 10), true);
    collectEdosOfTasks(schedule.createRecordList(), edos, map);
    EXPECT_TRUE(edos.isEmpty());
    EXPECT_TRUE(map.isEmpty());
    // The record list was not assigned at all, which differs from a list that is valid but empty.
    EXPECT_TRUE(found.isNull());
}

// This query takes the tasks as given and applies no date window, so the task of 2030 counts. It
// also keeps type 50000, which the date query leaves out. Element 1 is linked by tasks 10 and 12
// and is still listed once.
TEST_F(EdoQueriesTest, CollectsTheElementsOfGivenTasks)
{
    edo(1, 21);
    Edo *sliced = edo(2, 22);
    slice(sliced, 201, 21, 0.5f);
    edo(3, 0, 50000);
    task(10, "2021-03-05", "2021-03-06", {1, 2, 99});
    task(11, "2030-01-01", "2030-01-02", {3});
    task(12, "2021-03-05", "2021-03-06", {1}, 2);

    EdoList edos;
    EdoSegmentMap map;
    collectEdosOfTasks(schedule.createRecordList(), edos, map);
    EXPECT_EQ(ids(edos), (QList<quint64>{1, 2, 3}));
    // Each element under its own id with its own segment, 0 included.
    EXPECT_EQ(map, (EdoSegmentMap{{1, 21}, {2, 22}, {3, 0}}));
    // A null task list adds nothing and leaves the earlier results in place.
    collectEdosOfTasks(QVTRecordList(), edos, map);
    EXPECT_EQ(edos.size(), 3);
}

// Each segment gets the percent of its slice, and key 0 takes what no segment claims. For element
// 3 that is 1 - 0.3 - 0.5 = 0.2, not the 0.1 of its loose slice. For element 4 the slices sum to
// 1.3, so there is no remainder and no key 0. A slice asked for directly gives only its own
// percent.
TEST_F(EdoQueriesTest, SplitsElementsIntoSegmentShares)
{
    Edo *plain = edo(1);
    Edo *inSegment = edo(2, 21);
    Edo *sliced = edo(3);
    Edo *s1 = slice(sliced, 301, 21, 0.3f);
    slice(sliced, 302, 22, 0.5f);
    slice(sliced, 303, 0, 0.1f);
    Edo *over = edo(4);
    slice(over, 401, 21, 0.7f);
    slice(over, 402, 22, 0.6f);
    Edo *looseSlice = slice(edo(5), 501, 0, 0.25f);

    // The full name is the path of groups from the root down, then the segment, joined by blanks.
    const QString s21 = QStringLiteral("R G S21"), s22 = QStringLiteral("R G S22");
    const struct
    {
        const Edo *edo;
        QList<std::tuple<quint64, QString, float>> shares;
    } cases[] = {
        {plain, {{0, QString(), 1.0f}}},
        {inSegment, {{21, s21, 1.0f}}},
        {sliced, {{21, s21, 0.3f}, {22, s22, 0.5f}, {0, QString(), 0.2f}}},
        {over, {{21, s21, 0.7f}, {22, s22, 0.6f}}},
        {s1, {{21, s21, 0.3f}}},
        {looseSlice, {{0, QString(), 0.25f}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.edo->edoID());
        SegmentShareMap shares;
        addEdoSegmentShares(c.edo, shares);
        // Comparing the sizes first means that an unexpected extra segment fails too, as the loop
        // looks only at the expected ones.
        ASSERT_EQ(shares.size(), c.shares.size());
        for (const auto &[segment, name, share] : c.shares) {
            ASSERT_TRUE(shares.contains(segment)) << segment;
            EXPECT_EQ(shares.value(segment).first, name);
            // The shares are float sums such as 1 - 0.3 - 0.5, which do not come out exact.
            EXPECT_NEAR(shares.value(segment).second, share, 1e-6);
        }
    }
    // Entries are added to (and for a known segment replace) what is there.
    SegmentShareMap shares{{21, {QStringLiteral("old"), 0.9f}}, {9, {QStringLiteral("kept"), 1.0f}}};
    addEdoSegmentShares(s1, shares);
    EXPECT_EQ(shares.value(21).first, s21);
    EXPECT_EQ(shares.value(9).first, QStringLiteral("kept"));
}

// The test lets an element pass unless the map knows it and none of its segments match. No filter,
// no "ScheduleSegment" entry, a null entry and an element missing from the map all count as no
// restriction.
TEST_F(EdoQueriesTest, TestsElementsAgainstTheScheduleSegments)
{
    Edo *e = edo(1);
    Edo *unknown = edo(2);
    // One element may have several segments: with 21 and 22 entered, either matches and 30 does
    // not.
    EdoSegmentMap map{{1, 21}, {1, 22}};
    SegmentFilterMap filter;
    EXPECT_TRUE(edoInScheduleSegment(nullptr, e, 30));
    EXPECT_TRUE(edoInScheduleSegment(&filter, e, 30));
    filter.insert(QStringLiteral("ScheduleSegment"), nullptr);
    EXPECT_TRUE(edoInScheduleSegment(&filter, e, 30));
    filter.insert(QStringLiteral("ScheduleSegment"), &map);
    EXPECT_TRUE(edoInScheduleSegment(&filter, e, 21));
    EXPECT_TRUE(edoInScheduleSegment(&filter, e, 22));
    EXPECT_FALSE(edoInScheduleSegment(&filter, e, 30));
    EXPECT_TRUE(edoInScheduleSegment(&filter, unknown, 30));
}

} // namespace
