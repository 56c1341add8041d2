/*
 * Checks the schedule helpers that build filter text, name segments by their groups, match
 * quantity keys and search group trees. The fixture sets up linked tables in memory and routes the
 * global table lookup to them, so the helpers find their data by table name. Tests add rows
 * through small helpers and call the functions directly. The date filter is checked twice, once as
 * exact text and once by running it in the table engine.
 */
#include "ScheduleQueries.h"

#include "CommonServices.h"
#include "TableFixture.h"

#include <gtest/gtest.h>

using namespace GlobalUtils;
using tabletest::Field;

namespace {

// Owns the model and the table handles. The lookup set in the constructor is global and must be
// taken back in the destructor, because the handles belong to the model that dies here.
class ScheduleQueriesTest : public ::testing::Test
{
protected:
    ScheduleQueriesTest()
    {
        groups = m.addTable(QStringLiteral("segment_group"),
                            {{QStringLiteral("parent_id"), qdtUInt64, qfkForeignKey, QStringLiteral("segment_group")},
                             {QStringLiteral("name"), qdtString},
                             {QStringLiteral("type"), qdtString},
                             {QStringLiteral("specialty_id"), qdtUInt64}});
        segments = m.addTable(QStringLiteral("segment"),
                              {{QStringLiteral("segment_group_id"), qdtUInt64, qfkForeignKey, QStringLiteral("segment_group")},
                               {QStringLiteral("name"), qdtString},
                               {QStringLiteral("is_related_edo"), qdtBoolean}});
        quantities = m.addTable(QStringLiteral("element_type_quantity"),
                                {{QStringLiteral("element_type_id"), qdtInteger},
                                 {QStringLiteral("code"), qdtString},
                                 {QStringLiteral("is_enable_sum"), qdtBoolean}});
        plans = m.addTable(QStringLiteral("simulate_display_plan"), {{QStringLiteral("plan_type"), qdtInteger}});
        QList<Field> taskFields = {
            {QStringLiteral("schedule_type"), qdtInteger},
            {QStringLiteral("simulate_display_plan_id"), qdtUInt64, qfkForeignKey, QStringLiteral("simulate_display_plan")}};
        for (const char *f : {"start_date_plan", "end_date_plan", "start_date_real", "end_date_real"})
            taskFields.append({QLatin1String(f), qdtString});
        schedule = m.addTable(QStringLiteral("schedule"), taskFields);
        m.ready();
        const QHash<QString, QVTTable> tables = {{QStringLiteral("segment_group"), groups},
                                                 {QStringLiteral("segment"), segments},
                                                 {QStringLiteral("element_type_quantity"), quantities},
                                                 {QStringLiteral("schedule"), schedule}};
        CommonServices::setTableLookup([tables](const QString &name) { return tables.value(name); });
    }

    ~ScheduleQueriesTest() override
    {
        CommonServices::setTableLookup({});
        // Some tests install a plan filter text. Left in place, it would change the "true" that
        // the first filter test expects when no text is set.
        CommonServices::setPlanFilterText({});
    }

    // With parent 0 the parent_id is left unset, which makes the group a root. The parent need not
    // exist yet, and the tests use this to build cycles.
    QVTRecord group(quint64 id, quint64 parent, const char *name, const char *type = "", quint64 specialty = 0)
    {
        QVariantMap v = {{QStringLiteral("name"), QLatin1String(name)},
                         {QStringLiteral("type"), QLatin1String(type)},
                         {QStringLiteral("specialty_id"), specialty}};
        if (parent)
            v.insert(QStringLiteral("parent_id"), parent);
        return m.add(groups, id, v);
    }

    QVTRecord segment(quint64 id, quint64 group, const QString &name, bool related)
    {
        return m.add(segments, id,
                     {{QStringLiteral("segment_group_id"), group},
                      {QStringLiteral("name"), name},
                      {QStringLiteral("is_related_edo"), related}});
    }

    tabletest::Model m;
    QVTTable groups, segments, quantities, plans, schedule;
};

TEST_F(ScheduleQueriesTest, BuildsTheDateWindowFilter)
{
    // This run of blanks and tabs is part of the filter text. The comparison is exact, so any
    // change to the spacing of the filter must be repeated here.
    const QString gap = QStringLiteral(" \t\t\t\t     and ");
    // A task matches if its start lies in the window, its end lies in it, or it spans the whole
    // window. The first two use the day after the end as an exclusive bound, so a window of
    // 2021-03-01 alone gives < "2021-03-02".
    EXPECT_EQ(scheduleWindowFilter(QDate(2021, 3, 1), QDate(2021, 3, 1), true),
              QStringLiteral("( true) and (((start_date_plan >= \"2021-03-01\") and (start_date_plan < "
                             "\"2021-03-02\")) or ((end_date_plan >= \"2021-03-01\")")
                  + gap
                  + QStringLiteral("(end_date_plan < \"2021-03-02\")) or ((start_date_plan <= "
                                   "\"2021-03-01\") and (end_date_plan >= \"2021-03-01\")))"));
    CommonServices::setPlanFilterText([] { return QStringLiteral("schedule_type= 0"); });
    // The day after 2021-02-28 is 2021-03-01, so the bound is computed as a date and not by
    // changing the day number. The spanning part keeps the end date itself.
    const QString real = scheduleWindowFilter(QDate(2021, 2, 27), QDate(2021, 2, 28), false);
    EXPECT_TRUE(real.startsWith(QStringLiteral("( schedule_type= 0) and (((start_date_real >= \"2021-02-27\") "
                                               "and (start_date_real < \"2021-03-01\"))")));
    EXPECT_TRUE(real.endsWith(QStringLiteral("(end_date_real >= \"2021-02-28\")))")));
    EXPECT_FALSE(real.contains(QStringLiteral("_plan")));
    // A null start date gives an empty filter text.
    EXPECT_EQ(scheduleWindowFilter(QDate(), QDate(2021, 3, 1), true), QString());
}

// The dates are string columns, and in ISO form their text order is their date order, so the
// engine can compare them as strings. Task 4 starts on 2021-03-11, which is just the exclusive
// bound, and task 5 ends one day before the window.
TEST_F(ScheduleQueriesTest, WindowFilterSelectsActiveTasksInTheEngine)
{
    const auto task = [this](quint64 id, const char *sp, const char *ep, int planType = 0) {
        QVariantMap v = {{QStringLiteral("schedule_type"), 0},
                         {QStringLiteral("start_date_plan"), QLatin1String(sp)},
                         {QStringLiteral("end_date_plan"), QLatin1String(ep)}};
        if (planType) {
            m.add(plans, id, {{QStringLiteral("plan_type"), planType}});
            v.insert(QStringLiteral("simulate_display_plan_id"), id);
        }
        return m.add(schedule, id, v);
    };
    task(1, "2021-03-02", "2021-03-20"); // starts inside
    task(2, "2021-02-01", "2021-03-05"); // ends inside
    task(3, "2021-02-01", "2021-04-01"); // spans the window
    task(4, "2021-03-11", "2021-03-12"); // after
    task(5, "2021-02-01", "2021-02-28"); // before
    const QVTRecord hidden = task(6, "2021-03-03", "2021-03-04", 2);
    const QVTRecord shown = task(7, "2021-03-03", "2021-03-04", 1);
    CommonServices::setPlanFilterText([] { return QStringLiteral("schedule_type= 0"); });
    const QVTRecordList found =
        schedule.createRecordList(scheduleWindowFilter(QDate(2021, 3, 1), QDate(2021, 3, 10), true));
    QList<quint64> ids;
    for (int i = 0; i < found.count(); ++i)
        ids << found.at(i).id64();
    // The filter looks at dates and the plan text only, so hidden task 6 is among the results.
    // Callers have to drop such tasks themselves with isSkippedTask.
    EXPECT_EQ(ids, (QList<quint64>{1, 2, 3, 6, 7}));
    // Plan type 2 means skipped. Type 1 does not, and neither does a task with no plan, such as
    // task 1.
    EXPECT_TRUE(isSkippedTask(hidden));
    EXPECT_FALSE(isSkippedTask(shown));
    EXPECT_FALSE(isSkippedTask(schedule.findByID64(1)));
}

TEST_F(ScheduleQueriesTest, NamesSegmentsByTheirGroups)
{
    group(1, 0, "R");
    group(2, 1, "G");
    segment(10, 2, QStringLiteral("S"), false);
    segment(11, 1, QStringLiteral("一段"), false);
    EXPECT_EQ(segmentFullNameById(10), QStringLiteral("R G S"));
    EXPECT_EQ(segmentFullNameById(11), QStringLiteral("R 一段"));
    // An unknown id gives an empty name rather than an error.
    EXPECT_EQ(segmentFullNameById(99), QString());
    EXPECT_EQ(segmentFullName(segments.findByID64(10)), QStringLiteral("R G S"));

    // a cycle of groups is named once round
    group(5, 6, "A");
    group(6, 5, "B");
    segment(12, 5, QStringLiteral("C"), false);
    // The walk goes up from group 5 (A) to 6 (B), whose parent is 5 again. It stops there, so
    // every group is named once and the name still reads from the top down.
    EXPECT_EQ(segmentFullNameById(12), QStringLiteral("B A C"));
}

TEST_F(ScheduleQueriesTest, ListsSummableQuantities)
{
    m.add(quantities, 1, {{QStringLiteral("element_type_id"), 12}, {QStringLiteral("code"), QStringLiteral("TJ")},
                          {QStringLiteral("is_enable_sum"), true}});
    m.add(quantities, 2, {{QStringLiteral("element_type_id"), 12}, {QStringLiteral("code"), QStringLiteral("MJ")},
                          {QStringLiteral("is_enable_sum"), false}});
    m.add(quantities, 3, {{QStringLiteral("element_type_id"), 7}, {QStringLiteral("code"), QStringLiteral("cd")},
                          {QStringLiteral("is_enable_sum"), true}});
    // A key is the element type, two dashes and the code. Quantity 2 has is_enable_sum off and
    // gives no key.
    const QStringList keys = summableQuantityKeys();
    EXPECT_EQ(keys, (QStringList{QStringLiteral("12--TJ"), QStringLiteral("7--cd")}));
    EXPECT_TRUE(isSummableQuantity(keys, 12, QStringLiteral("TJ")));
    EXPECT_FALSE(isSummableQuantity(keys, 12, QStringLiteral("tj")));
    EXPECT_FALSE(isSummableQuantity(keys, 12, QStringLiteral("MJ")));
    // The whole key has to match. Type 1 with code "2--TJ" makes "1--2--TJ", which must not be
    // taken for "12--TJ"; likewise "7--c" is only the beginning of "7--cd". The letter case counts
    // as well.
    EXPECT_FALSE(isSummableQuantity(keys, 1, QStringLiteral("2--TJ")));
    EXPECT_TRUE(isSummableQuantity(keys, 7, QStringLiteral("cd")));
    EXPECT_FALSE(isSummableQuantity(keys, 7, QStringLiteral("c")));
    EXPECT_FALSE(isSummableQuantity(keys, -7, QStringLiteral("cd")));
    EXPECT_FALSE(isSummableQuantity({}, 7, QStringLiteral("cd")));
}

// An entry restricts the selection only if its list holds something. No filter, no entry, a null
// pointer and an empty list all let any segment through.
TEST_F(ScheduleQueriesTest, TestsTheSegmentSelection)
{
    QList<quint64> selected;
    SegmentFilterMap filter;
    EXPECT_TRUE(segmentIsSelected(nullptr, 5));
    EXPECT_TRUE(segmentIsSelected(&filter, 5));
    filter.insert(QStringLiteral("SelectedSegment"), nullptr);
    EXPECT_TRUE(segmentIsSelected(&filter, 5));
    filter.insert(QStringLiteral("SelectedSegment"), &selected);
    EXPECT_TRUE(segmentIsSelected(&filter, 5)) << "empty list";
    // The filter holds the address of the list, so a change made here is seen without inserting it
    // again.
    selected = {3, 4};
    EXPECT_FALSE(segmentIsSelected(&filter, 5));
    EXPECT_TRUE(segmentIsSelected(&filter, 4));
}

// The tree has two branches under root: group 2 (specialty 2) with group 3, which holds the
// related segment 10, and group 4 (specialty 3) with group 5, which holds the unrelated segment
// 11.
TEST_F(ScheduleQueriesTest, SearchesGroupTreesForRelatedSegments)
{
    const QVTRecord root = group(1, 0, "root");
    const QVTRecord specialty = group(2, 1, "spec2", "Specialty", 2);
    const QVTRecord under = group(3, 2, "under");
    const QVTRecord other = group(4, 1, "other", "Specialty", 3);
    const QVTRecord leaf = group(5, 4, "leaf");
    segment(10, 3, QStringLiteral("s1"), true);
    segment(11, 5, QStringLiteral("s2"), false);

    // The search goes up through the parents and starts with the group itself, so the specialty
    // group counts as being under it.
    EXPECT_TRUE(isUnderSpecialty2(under));
    EXPECT_TRUE(isUnderSpecialty2(specialty));
    EXPECT_FALSE(isUnderSpecialty2(leaf));
    EXPECT_FALSE(isUnderSpecialty2(root));

    // With 0 as second argument the whole tree is searched and segment 10 is found two levels
    // down. With 1 the groups of specialty 2 are left out, even when the search starts inside one,
    // as for group 3.
    EXPECT_TRUE(groupHasRelatedSegment(root, 0));
    EXPECT_FALSE(groupHasRelatedSegment(root, 1)) << "specialty 2 is passed over";
    EXPECT_FALSE(groupHasRelatedSegment(under, 1));
    EXPECT_TRUE(groupHasRelatedSegment(under, 0));
    EXPECT_FALSE(groupHasRelatedSegment(other, 0));
    // A related segment added now turns the answer for group 4 to true, so the result follows the
    // current rows and is not kept from the call before.
    segment(12, 5, QStringLiteral("s3"), true);
    EXPECT_TRUE(groupHasRelatedSegment(other, 1));

    // cycles end
    const QVTRecord a = group(20, 21, "a");
    group(21, 20, "b");
    // Groups 20 and 21 are each other's parent. Both the search down and the walk up must notice a
    // group they have already visited, or these calls would not return.
    EXPECT_FALSE(groupHasRelatedSegment(a, 0));
    EXPECT_FALSE(isUnderSpecialty2(a));
}

} // namespace
