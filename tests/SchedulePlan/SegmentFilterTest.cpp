// The elements of the tasks active in a date window and whether their
// relation rows changed.
#include "Sim4DFixture.h"

#include <CurrentSchedulePlan.h>
#include <Edo.h>
#include <EdoManager.h>
#include <ScheduleSegmentFilter.h>

#include <QVTRecordList.h>

#include <algorithm>
#include <functional>
#include <vector>

// The tests move a date window over three tasks with known elements: 1 and 2 from 1 to 5 March, 3
// from 4 to 9 March, 4 and 1 from 20 to 25 March. The expected ids follow from which tasks overlap
// the window.
class SegmentFilterTest : public Sim4DFixture
{
protected:
    void SetUp() override
    {
        Sim4DFixture::SetUp();
        // The elements are added through this manager, so the set-up stops here if there is none.
        ASSERT_NE(EdoManager::instance(), nullptr);
        CurrentSchedulePlan::instance()->setKind(0);
        for (quint64 id : {1, 2, 3, 4}) {
            auto *e = new Edo(id, 1);
            e->setTypeId(1001);
            // The segment is ten times the element id, so a looked-up segment shows which element
            // it came from.
            e->setSegmentId(id * 10);
            EdoManager::instance()->addEdo(e);
        }
        a = task(QStringLiteral("2020-03-01"), QStringLiteral("2020-03-05"), {1, 2});
        b = task(QStringLiteral("2020-03-04"), QStringLiteral("2020-03-09"), {3});
        // Element 1 also belongs to the first task, so a window covering both tasks must return it
        // twice.
        c = task(QStringLiteral("2020-03-20"), QStringLiteral("2020-03-25"), {4, 1});
        // A task of the other type that spans all the windows used here. It has no relation rows.
        appendRow(table(QStringLiteral("schedule")), {{QStringLiteral("schedule_type"), 1},
                                                     {QStringLiteral("start_date_plan"), QStringLiteral("2020-03-01")},
                                                     {QStringLiteral("end_date_plan"), QStringLiteral("2020-03-30")}});
    }
    void TearDown() override
    {
        CurrentSchedulePlan::destory();
        Sim4DFixture::TearDown();
    }
    // Creates a type 0 task and one relation row for each element id, in the given order.
    QVTRecord task(const QString &start, const QString &end, std::vector<quint64> edos)
    {
        const QVTRecord t = appendRow(table(QStringLiteral("schedule")), {{QStringLiteral("schedule_type"), 0},
                                                                         {QStringLiteral("start_date_plan"), start},
                                                                         {QStringLiteral("end_date_plan"), end}});
        for (quint64 id : edos)
            appendRow(table(QStringLiteral("schedule_edo")),
                      {{QStringLiteral("schedule_id"), t.id64()}, {QStringLiteral("edo_id"), id}, {QStringLiteral("floor_id"), 1}});
        return t;
    }
    // Sorting makes the result independent of the order in which elements are returned, while
    // repeated elements stay visible.
    static QString ids(const QVector<Edo *> &edos)
    {
        QList<quint64> list;
        for (const Edo *e : edos)
            list << e->id();
        std::sort(list.begin(), list.end());
        QStringList out;
        for (quint64 id : list)
            out << QString::number(id);
        return out.join(QLatin1Char(','));
    }
    QVTRecord a, b, c;
};

TEST_F(SegmentFilterTest, ChangesOnlyWhenTheActiveRowsDiffer)
{
    ScheduleSegmentFilter filter;
    // A new filter counts as changed before its first query.
    EXPECT_TRUE(filter.isChanged());
    struct Step
    {
        const char *what;
        QDate start, end;
        std::function<void()> before;
        const char *edos;
        bool changed;
    };
    // The steps share one filter, and each is compared with the rows left by the step before, so
    // their order matters. The window includes its end: 3 to 4 March already reaches the task
    // starting on the 4th. The null date gives no rows, just like the step before it, and so
    // reports no change.
    const std::vector<Step> steps{
        {"first", QDate(2020, 3, 1), QDate(2020, 3, 2), {}, "1,2", true},
        {"same tasks later", QDate(2020, 3, 2), QDate(2020, 3, 3), {}, "1,2", false},
        {"rows in another order",
         QDate(2020, 3, 2),
         QDate(2020, 3, 3),
         [this] { table(QStringLiteral("schedule_edo")).sort(QStringLiteral("edo_id"), false); },
         "1,2",
         false},
        {"one more task", QDate(2020, 3, 3), QDate(2020, 3, 4), {}, "1,2,3", true},
        {"one task less", QDate(2020, 3, 6), QDate(2020, 3, 7), {}, "3", true},
        {"real dates: none", QDate(2020, 3, 6), QDate(2020, 3, 7), {}, "", true},
        {"null date", QDate(), QDate(2020, 3, 7), {}, "", false},
        {"an element twice", QDate(2020, 3, 1), QDate(2020, 3, 30), {}, "1,1,2,3,4", true},
    };
    for (const Step &s : steps) {
        // Most steps have no preparation, and calling an empty std::function would throw.
        if (s.before)
            s.before();
        filter.setDateRange(s.start, s.end);
        // Kind 1 goes by the planned dates and kind 0 by the real ones, which no task here has.
        // The kind is derived from the step's name, so renaming the "real" step would change what
        // it tests.
        const int kind = QByteArray(s.what).startsWith("real") ? 0 : 1;
        EXPECT_EQ(ids(filter.elements(kind)), QLatin1String(s.edos)) << s.what;
        EXPECT_EQ(filter.isChanged(), s.changed) << s.what;
        // The flag is cleared by hand so that a true in the next step can only come from that
        // step.
        filter.setChanged(false);
    }
}

TEST_F(SegmentFilterTest, NullDateAfterRowsReportsAChangeAndTheTableStaysShared)
{
    ScheduleSegmentFilter filter;
    GlobalUtils::SegmentFilterMap &map = filter.filters();
    ASSERT_TRUE(map.contains(QStringLiteral("ScheduleSegment")));
    // The map holds the address of the filter's own segment table. It is remembered to check that
    // a later query refills that table in place, so that whoever holds the pointer keeps seeing
    // current segments.
    const void *shared = map.value(QStringLiteral("ScheduleSegment"));
    EXPECT_EQ(shared, &filter.edoSegments());

    // A window of a single day, which only the first task covers.
    filter.setDateRange(QDate(2020, 3, 1), QDate(2020, 3, 1));
    filter.elements(1);
    filter.setChanged(false);
    EXPECT_EQ(filter.edoSegments().value(1), 10u);
    EXPECT_EQ(filter.edoSegments().value(2), 20u);
    EXPECT_EQ(filter.filters().value(QStringLiteral("ScheduleSegment")), shared);

    // The previous query had rows, so a null date now counts as a change, unlike in the steps
    // above. Rows and segments are emptied, but the map keeps its one entry.
    filter.setDateRange(QDate(2020, 3, 1), QDate());
    EXPECT_TRUE(filter.elements(1).isEmpty());
    EXPECT_TRUE(filter.edoSegments().isEmpty());
    EXPECT_TRUE(filter.isChanged());
    EXPECT_TRUE(filter.relationRows().isEmpty());
    EXPECT_EQ(filter.filters().size(), 1);
}
