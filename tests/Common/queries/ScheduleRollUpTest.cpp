/*
 * Checks two operations on small tables built by the fixture: rolling schedule dates and statuses
 * up a parent tree, and sorting named tables by their order field. A roll-up test adds its tasks,
 * calls rollUpScheduleDates once with a fixed "today", and then reads the results back through the
 * records it kept from adding them. Sorting and change-log suspension go through functions
 * installed in CommonServices, which outlive a single test, so the fixture's destructor empties
 * them. The expected statuses and dates depend on that fixed day and would shift if it were
 * changed.
 */
#include "ScheduleRollUp.h"

#include "CommonServices.h"
#include "TableFixture.h"

#include <gtest/gtest.h>

using namespace GlobalUtils;

namespace {

// Fixed so that "overdue" does not depend on the clock: a plan ending on 2021-03-11 is past, one
// ending on 2021-03-25 is still ahead.
const QDate kToday(2021, 3, 20);

class ScheduleRollUpTest : public ::testing::Test
{
protected:
    ScheduleRollUpTest()
    {
        // parent_id refers back to the same table, which is what makes the tasks a tree. The
        // second table gets identical fields, so a test on it can differ by table name alone.
        QList<tabletest::Field> fields = {
            {QStringLiteral("parent_id"), qdtUInt64, qfkForeignKey, QStringLiteral("schedule")},
            {QStringLiteral("schedule_type"), qdtInteger},
            {QStringLiteral("schedule_status_dict_id"), qdtInteger},
            {QStringLiteral("gantt_row"), qdtInteger},
        };
        // Dates are stored as text in year-month-day form, where text order equals date order as
        // long as the value is well formed.
        for (const char *f : {"start_date_plan", "end_date_plan", "start_date_real", "end_date_real",
                              "start_date_expect", "end_date_expect"})
            fields.append({QLatin1String(f), qdtString});
        schedule = m.addTable(QStringLiteral("schedule"), fields);
        other = m.addTable(QStringLiteral("schedule_copy"), fields);
        m.ready();
    }

    // The installed lambdas capture locals of a test body by reference. Replacing them with empty
    // functions keeps a later test from calling into variables that no longer exist.
    ~ScheduleRollUpTest() override
    {
        CommonServices::setTableLookup({});
        CommonServices::setChangeLogSuspend({});
    }

    // parent 0: a root; dates: plan start, plan end, real start, real end
    QVTRecord task(quint64 id, quint64 parent, const char *sp, const char *ep, const char *sr = "",
                   const char *er = "", int type = 0, QVTTable t = QVTTable())
    {
        QVariantMap v = {{QStringLiteral("schedule_type"), type},
                         {QStringLiteral("start_date_plan"), QLatin1String(sp)},
                         {QStringLiteral("end_date_plan"), QLatin1String(ep)},
                         {QStringLiteral("start_date_real"), QLatin1String(sr)},
                         {QStringLiteral("end_date_real"), QLatin1String(er)}};
        // A root keeps parent_id unset instead of storing 0, so it does not refer to a task with
        // id 0.
        if (parent)
            v.insert(QStringLiteral("parent_id"), parent);
        // A default argument cannot name a member, so a null table stands for the schedule table
        // here.
        return m.add(t.isNull() ? schedule : t, id, v);
    }

    static QString s(const QVTRecord &r, const char *field) { return r.asString(QLatin1String(field)); }
    // Returns an invalid QVariant for a null status, so that "no status" in the expectations
    // cannot be confused with a status of 0.
    static QVariant status(const QVTRecord &r)
    {
        return r.dataIsNull(QStringLiteral("schedule_status_dict_id"))
                   ? QVariant()
                   : QVariant(r.asInteger(QStringLiteral("schedule_status_dict_id")));
    }

    tabletest::Model m;
    QVTTable schedule;
    QVTTable other;
};

TEST_F(ScheduleRollUpTest, FixesLeavesAndGivesThemExpectedDates)
{
    // Each case is a root without sub-tasks. A late start moves the expected end by the same
    // delay: planned 03-01 to 03-11 and started 03-05 is four days late, giving 03-15. With 03-11
    // already past the status is 4; with a planned end of 03-25 it is 3, and 2 if the start was on
    // time. A real end gives 5 up to the planned end and 6 after it or without one.
    const struct
    {
        const char *name;
        const char *sp, *ep, *sr, *er;
        const char *wantEp, *wantSe, *wantEe;
        QVariant status;
    } cases[] = {
        {"end before start", "2021-03-10", "2021-03-01", "", "", "2021-03-10", "2021-03-10",
         "2021-03-10", 1},
        {"planned only", "2021-03-01", "2021-03-11", "", "", "2021-03-11", "2021-03-01",
         "2021-03-11", 1},
        {"started late, overdue", "2021-03-01", "2021-03-11", "2021-03-05", "", "2021-03-11",
         "2021-03-05", "2021-03-15", 4},
        {"started late, in time", "2021-03-01", "2021-03-25", "2021-03-05", "", "2021-03-25",
         "2021-03-05", "2021-03-29", 3},
        {"started on time", "2021-03-01", "2021-03-25", "2021-03-01", "", "2021-03-25",
         "2021-03-01", "2021-03-25", 2},
        {"finished in time", "2021-03-01", "2021-03-11", "2021-03-02", "2021-03-09", "2021-03-11",
         "2021-03-02", "2021-03-09", 5},
        {"finished late", "2021-03-01", "2021-03-11", "2021-03-02", "2021-03-12", "2021-03-11",
         "2021-03-02", "2021-03-12", 6},
        {"finished without planned end", "2021-03-01", "", "2021-03-02", "2021-03-03", "",
         "2021-03-02", "2021-03-03", 6},
        {"real end before real start", "2021-03-01", "2021-03-11", "2021-03-05", "2021-03-04",
         "2021-03-11", "2021-03-05", "2021-03-05", 5},
        {"planned start only", "2021-03-01", "", "", "", "", "2021-03-01", "", QVariant()},
        {"no dates", "", "", "", "", "", "", "", QVariant()},
        // compared as text: the end is raised to the malformed start
        {"malformed plan", "2021-13-01", "2021-03-11", "", "", "2021-13-01", "2021-13-01", "",
         QVariant()},
    };
    quint64 id = 1;
    QList<QVTRecord> records;
    for (const auto &c : cases)
        records.append(task(id++, 0, c.sp, c.ep, c.sr, c.er));
    // One call handles the whole table, so the cases must not influence one another; having no
    // parent keeps them apart.
    rollUpScheduleDates(schedule, kToday);
    for (int i = 0; i < records.size(); ++i) {
        const auto &c = cases[i];
        const QVTRecord &r = records[i];
        EXPECT_EQ(s(r, "end_date_plan"), QLatin1String(c.wantEp)) << c.name;
        EXPECT_EQ(s(r, "start_date_expect"), QLatin1String(c.wantSe)) << c.name;
        EXPECT_EQ(s(r, "end_date_expect"), QLatin1String(c.wantEe)) << c.name;
        EXPECT_EQ(status(r), c.status) << c.name;
    }
}

TEST_F(ScheduleRollUpTest, RollsDatesUpTheTree)
{
    // The 1999 dates are deliberately stale: a task with sub-tasks must have its own dates
    // overwritten, not merged, or 1999 would win as the earliest start.
    const QVTRecord root = task(1, 0, "1999-01-01", "1999-01-02", "1999-01-01", "1999-01-02");
    const QVTRecord summary = task(2, 1, "", "", "", "");
    const QVTRecord done = task(3, 2, "2021-03-01", "2021-03-05", "2021-03-01", "2021-03-04");
    // Started three days after its planned start and unfinished, so its expected end becomes 03-13
    // instead of 03-10.
    const QVTRecord open = task(4, 2, "2021-03-03", "2021-03-10", "2021-03-06", "");
    const QVTRecord planned = task(5, 1, "2021-02-20", "2021-02-25");
    const QVTRecord quiet = task(6, 0, "", "");
    const QVTRecord quietLeaf = task(7, 6, "2021-04-01", "2021-04-02");
    rollUpScheduleDates(schedule, kToday);

    // Starts take the earliest sub-task value and ends the latest: 03-01 from one sub-task, 03-10
    // from the other.
    EXPECT_EQ(s(summary, "start_date_plan"), QStringLiteral("2021-03-01"));
    EXPECT_EQ(s(summary, "end_date_plan"), QStringLiteral("2021-03-10"));
    EXPECT_EQ(s(summary, "start_date_real"), QStringLiteral("2021-03-01"));
    EXPECT_TRUE(summary.dataIsNull(QStringLiteral("end_date_real"))) << "one sub-task unfinished";
    EXPECT_EQ(s(summary, "start_date_expect"), QStringLiteral("2021-03-01"));
    // This is the latest expected end among the sub-tasks, 03-04 and 03-13. Working it out from
    // the summary's own dates would give 03-10, because the summary started on time.
    EXPECT_EQ(s(summary, "end_date_expect"), QStringLiteral("2021-03-13"));
    EXPECT_EQ(status(summary), QVariant(4));

    // old summary dates are replaced, the unfinished state reaches the root
    EXPECT_EQ(s(root, "start_date_plan"), QStringLiteral("2021-02-20"));
    // The latest planned end comes from two levels down, so the inner summary has to be finished
    // before the root is computed.
    EXPECT_EQ(s(root, "end_date_plan"), QStringLiteral("2021-03-10"));
    EXPECT_EQ(s(root, "start_date_real"), QStringLiteral("2021-03-01"));
    EXPECT_TRUE(root.dataIsNull(QStringLiteral("end_date_real")));

    // sub-tasks without real dates leave the summary's real dates null
    EXPECT_TRUE(quiet.dataIsNull(QStringLiteral("start_date_real")));
    EXPECT_TRUE(quiet.dataIsNull(QStringLiteral("end_date_real")));
    EXPECT_EQ(s(quiet, "start_date_plan"), QStringLiteral("2021-04-01"));
    // A summary with planned dates but no real ones gets the same status as an unstarted leaf.
    EXPECT_EQ(status(quiet), QVariant(1));
    EXPECT_EQ(status(quietLeaf), QVariant(1));
    EXPECT_EQ(status(done), QVariant(5));
    EXPECT_EQ(status(planned), QVariant(1));
}

TEST_F(ScheduleRollUpTest, RefreshesOtherTasksWithTheChangeLogSuspended)
{
    QStringList calls;
    // The returned pointer acts as a scope guard: a shared_ptr built with a deleter runs it when
    // the last owner goes, even though the stored pointer is null. "end" therefore marks the
    // moment the suspension is released.
    CommonServices::setChangeLogSuspend([&calls](bool suspend) {
        calls << (suspend ? QStringLiteral("suspend") : QStringLiteral("resume"));
        return std::shared_ptr<void>(nullptr, [&calls](void *) { calls << QStringLiteral("end"); });
    });
    // A task of schedule_type 1 still gets a status, but its expected dates stay null.
    const QVTRecord kind1 = task(1, 0, "2021-03-01", "2021-03-11", "", "", 1);
    task(2, 0, "2021-03-01", "2021-03-11", "", "", 0);
    rollUpScheduleDates(schedule, kToday);
    EXPECT_EQ(status(kind1), QVariant(1));
    EXPECT_TRUE(kind1.dataIsNull(QStringLiteral("start_date_expect"))) << "no roll-up for kind 1";
    // One suspension spans the whole run, whatever the number of tasks, and it ends by releasing
    // the guard, not by a second call with false.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("suspend"), QStringLiteral("end")}));
}

TEST_F(ScheduleRollUpTest, LeavesOtherTablesAlone)
{
    // The planned end lies before the start, which the roll-up would raise to 03-10 in the
    // schedule table. Here it must stay as it was, because the table has another name.
    const QVTRecord r = task(1, 0, "2021-03-10", "2021-03-01", "", "", 0, other);
    rollUpScheduleDates(other, kToday);
    EXPECT_EQ(s(r, "end_date_plan"), QStringLiteral("2021-03-01"));
    EXPECT_TRUE(r.dataIsNull(QStringLiteral("schedule_status_dict_id")));
    // A null table must be accepted without effect.
    rollUpScheduleDates(QVTTable(), kToday);
}

TEST_F(ScheduleRollUpTest, StopsAtACycle)
{
    // The parents form a ring: 2 lies under 1, 1 under 3 and 3 under 2. The leaf hangs on 2, so
    // its dates travel to 2, 1 and 3 and must stop before reaching 2 again.
    task(1, 3, "", "");
    task(2, 1, "", "");
    task(3, 2, "", "");
    const QVTRecord leaf = task(4, 2, "2021-03-01", "2021-03-02");
    rollUpScheduleDates(schedule, kToday); // must end
    EXPECT_EQ(s(schedule.findByID64(1), "start_date_plan"), QStringLiteral("2021-03-01"));
    EXPECT_EQ(s(schedule.findByID64(3), "start_date_plan"), QStringLiteral("2021-03-01"));
    EXPECT_EQ(status(leaf), QVariant(1));
}

TEST_F(ScheduleRollUpTest, SortsTablesByTheirOrderField)
{
    QVTTable orderNo = m.addTable(QStringLiteral("craft"), {{QStringLiteral("order_no"), qdtInteger}});
    QVTTable skipped =
        m.addTable(QStringLiteral("control_point"), {{QStringLiteral("order_no"), qdtInteger}});
    // Its order field is calculated, so the table is expected to keep its order.
    QVTTable calculated = m.addTable(QStringLiteral("calc"),
                                     {{QStringLiteral("order_no"), qdtInteger, qfkCalculated}});
    m.ready();
    // Both tables get the same unsorted values, which shows that control_point is left out by its
    // name and not by its content.
    for (QVTTable t : {orderNo, skipped}) {
        m.add(t, 1, {{QStringLiteral("order_no"), 3}});
        m.add(t, 2, {{QStringLiteral("order_no"), 1}});
        m.add(t, 3, {{QStringLiteral("order_no"), 2}});
    }
    m.add(calculated, 1, {});
    m.add(calculated, 2, {});
    m.add(schedule, 1, {{QStringLiteral("gantt_row"), 2}});
    m.add(schedule, 2, {{QStringLiteral("gantt_row"), 1}});
    const QHash<QString, QVTTable> tables = {{QStringLiteral("craft"), orderNo},
                                             {QStringLiteral("control_point"), skipped},
                                             {QStringLiteral("calc"), calculated},
                                             {QStringLiteral("schedule"), schedule}};
    // An unknown name such as "missing" yields a null table from QHash::value, which the sort has
    // to tolerate.
    CommonServices::setTableLookup([&tables](const QString &name) { return tables.value(name); });

    sortTablesByOrderField({QStringLiteral("craft"), QStringLiteral("control_point"),
                            QStringLiteral("calc"), QStringLiteral("schedule"),
                            QStringLiteral("missing")});
    const auto ids = [](QVTTable t) {
        QList<quint64> out;
        for (int i = 0; i < t.recordCount(); ++i)
            out << t.records(i).id64();
        return out;
    };
    // The order numbers 3, 1, 2 belong to ids 1, 2, 3, so ascending order gives 2, 3, 1.
    EXPECT_EQ(ids(orderNo), (QList<quint64>{2, 3, 1}));
    EXPECT_EQ(ids(skipped), (QList<quint64>{1, 2, 3}));
    EXPECT_EQ(ids(calculated), (QList<quint64>{1, 2}));
    // This table has no order_no and is sorted by gantt_row instead.
    EXPECT_EQ(ids(schedule), (QList<quint64>{2, 1}));
}

} // namespace
