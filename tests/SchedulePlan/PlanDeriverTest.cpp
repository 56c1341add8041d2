// Production plans: predecessor texts, derived element relations and
// links, once per plan until forgotten, never in the change log.
#include "Sim4DFixture.h"

#include <CurrentSchedulePlan.h>
#include <Edo.h>
#include <EdoManager.h>
#include <MirelProject.h>
#include <ProductionPlanDeriver.h>

#include <QVTFilterText.h>
#include <QVTRecordList.h>

#include <functional>
#include <vector>

// Runs each text through parsePredecessors and compares the links in order. Every item is matched
// at its end but not at its start, so leading characters are skipped: "A12" gives row 12 and "1 2"
// gives row 2, while a trailing space or newline makes the item yield nothing.
TEST(ParsePredecessorsTest, PatternTable)
{
    struct Link
    {
        quint64 row;
        // The expected codes: 1 for a bare row number or FS, 2 for SF, 3 for SS, 4 for FF.
        int type;
        const char *delay;
    };
    struct Case
    {
        const char *text;
        std::vector<Link> links;
    };
    // A type needs a delay after it, so "12FS" gives nothing, and the delay must be a plus, a
    // number and day or days, which rules out "3FS-2 days" and "3FS+2d". Type letters are
    // case-sensitive. A bad or empty item drops out alone: "3,4SS+1 day,x" still gives two links.
    // 99999999999 is dropped although a quint64 could hold it, and the 4 after it survives.
    const std::vector<Case> cases{
        {"3", {{3, 1, ""}}},
        {"5SS+2 days", {{5, 3, "+2 days"}}},
        {"4FF+3day", {{4, 4, "+3day"}}},
        {"5SS+2days", {{5, 3, "+2days"}}},
        {"7SF+1 day", {{7, 2, "+1 day"}}},
        {"2FS+10 days", {{2, 1, "+10 days"}}},
        {"12FS", {}},
        {"5ss+2 days", {}},
        {"3FS+2d", {}},
        {"3FS-2 days", {}},
        {"3FS+2 days ", {}},
        {" 7", {{7, 1, ""}}},
        {"A12", {{12, 1, ""}}},
        {"1 2", {{2, 1, ""}}},
        {"3,,5", {{3, 1, ""}, {5, 1, ""}}},
        {"3,4SS+1 day,x", {{3, 1, ""}, {4, 3, "+1 day"}}},
        {"", {}},
        {"99999999999", {}},
        {"99999999999,4", {{4, 1, ""}}},
        {"3\n", {}},
    };
    for (const Case &c : cases) {
        const QList<PredecessorLink> links = ProductionPlanDeriver::parsePredecessors(QString::fromUtf8(c.text));
        // Must be fatal, because the loop below indexes both lists by the same i. A mismatch also
        // ends the test, so later rows of the table are not tried.
        ASSERT_EQ(size_t(links.size()), c.links.size()) << c.text;
        for (size_t i = 0; i < c.links.size(); ++i) {
            // At this stage predecessor holds the row number from the text, not a task id; ensure
            // turns it into an id when it writes the links.
            EXPECT_EQ(links.at(int(i)).predecessor, c.links[i].row) << c.text;
            // The text names only predecessors, so the successor stays 0 after parsing.
            EXPECT_EQ(links.at(int(i)).successor, 0u) << c.text;
            EXPECT_EQ(links.at(int(i)).connectType, c.links[i].type) << c.text;
            EXPECT_EQ(links.at(int(i)).delay, QString::fromUtf8(c.links[i].delay)) << c.text;
        }
    }
}

// Builds small plans through table rows and elements, then reads the derived rows back as text, so
// one string comparison checks content, count and duplicates together.
class PlanDeriverTest : public Sim4DFixture
{
protected:
    void SetUp() override
    {
        Sim4DFixture::SetUp();
        ASSERT_NE(EdoManager::instance(), nullptr);
        // The deriver remembers which plans it has done. One kept from an earlier test could take
        // plan 7 for derived and skip the work under test.
        ProductionPlanDeriver::destory();
    }
    // Both singletons go before the base fixture is taken down, so neither carries marks or a
    // chosen plan into the next test.
    void TearDown() override
    {
        ProductionPlanDeriver::destory();
        CurrentSchedulePlan::destory();
        Sim4DFixture::TearDown();
    }

    // Registers an element on floor 5 with the manager, which is how the deriver finds it by
    // segment. With slice set, the element is also attached to a second one that stands for the
    // whole.
    Edo *element(quint64 id, quint64 segment, int type = 1001, bool slice = false)
    {
        auto *e = new Edo(id, 5);
        e->setSegmentId(segment);
        e->setTypeId(type);
        e->setName(QStringLiteral("E%1").arg(id));
        EdoManager::instance()->addEdo(e);
        if (slice) {
            // The offset of 100000 keeps the whole's id clear of the small ids used in the tests.
            // It gets no segment, so it must not turn up in the derived relations.
            auto *whole = new Edo(id + 100000, 5);
            EdoManager::instance()->addEdo(whole);
            whole->addSliceEdo(e);
        }
        return e;
    }
    QVTRecord planTask(quint64 category, int row, const QString &pre = QString())
    {
        // schedule_type 1 marks a production task; construction tasks use 0. gantt_row is the
        // number that other tasks' pre_task texts refer to, and it need not be unique.
        QVariantMap v{{QStringLiteral("schedule_type"), 1}, {QStringLiteral("plan_customer_category_id"), category},
                      {QStringLiteral("gantt_row"), row}};
        if (!pre.isEmpty())
            v.insert(QStringLiteral("pre_task"), pre);
        return appendRow(table(QStringLiteral("schedule")), v);
    }
    // Links the task to a segment without checking for an existing row, so a test can store the
    // same pair twice.
    void covers(const QVTRecord &t, quint64 segment)
    {
        appendRow(table(QStringLiteral("plan_segment_relation")),
                  {{QStringLiteral("schedule_id"), t.id64()}, {QStringLiteral("segment_id"), segment}});
    }
    QString edosOf(const QVTRecord &t)
    {
        QList<quint64> list;
        for (const QVTRecord &r : t.detailRecords(QStringLiteral("schedule_edo"), QStringLiteral("schedule_id")))
            list << r.asUInt64(QStringLiteral("edo_id"));
        // Sorting makes the result independent of the order in which rows were written. Duplicates
        // are kept, so an element related twice would show as "1,1,2".
        std::sort(list.begin(), list.end());
        QStringList out;
        for (quint64 id : list)
            out << QString::number(id);
        return out.join(QLatin1Char(','));
    }
    // "pred>succ type delay" per link of the plan, in table order.
    QStringList links()
    {
        QStringList out;
        // Reads the whole table without filtering by plan, so links that should survive a
        // derivation show up next to the derived ones.
        const QVTTable t = table(QStringLiteral("schedule_relation"));
        for (int i = 0; i < t.recordCount(); ++i) {
            const QVTRecord r = t.records(i);
            out << QStringLiteral("%1>%2 %3 %4")
                       .arg(r.asUInt64(QStringLiteral("ref_work_id")))
                       .arg(r.asUInt64(QStringLiteral("target_work_id")))
                       .arg(r.asInteger(QStringLiteral("connect_type")))
                       .arg(r.asString(QStringLiteral("delay")));
        }
        return out;
    }
};

// Plan 7 gets elements 1 and 2 through segment 10 and element 3 through segment 20. Element 4 has
// no segment and appears nowhere.
TEST_F(PlanDeriverTest, RelationsFollowTheSegmentsOfThePlanOnly)
{
    element(1, 10);
    element(2, 10, 2002, true);
    element(3, 20);
    element(4, 0);
    const QVTRecord a = planTask(7, 1);
    const QVTRecord b = planTask(7, 2);
    // Covers segment 20 as task b does, but belongs to plan 8, so ensure(7) must leave it without
    // relations or state.
    const QVTRecord other = planTask(8, 1);
    const QVTRecord none = planTask(7, 3);
    covers(a, 10);
    covers(a, 10); // the same segment twice: each element once
    covers(b, 20);
    covers(b, 99); // no elements
    covers(other, 20);
    // Relations of an earlier derivation are replaced.
    appendRow(table(QStringLiteral("schedule_edo")), {{QStringLiteral("schedule_id"), a.id64()}, {QStringLiteral("edo_id"), 555}});
    QVTRecord noneWritable = none;
    // A stale state on a task without segments; deriving has to reset it to null, not merely skip
    // the task.
    noneWritable.setAsInteger(QStringLiteral("relate_state"), 2);

    ProductionPlanDeriver::instance()->ensure(7);
    EXPECT_EQ(edosOf(a), QStringLiteral("1,2"));
    EXPECT_EQ(edosOf(b), QStringLiteral("3"));
    EXPECT_EQ(edosOf(other), QString());
    EXPECT_EQ(edosOf(none), QString());
    // The records were fetched before ensure ran, yet show its result, because they read the
    // current row of the table.
    EXPECT_EQ(a.asInteger(QStringLiteral("relate_state")), 1);
    EXPECT_EQ(b.asInteger(QStringLiteral("relate_state")), 1);
    EXPECT_TRUE(none.dataIsNull(QStringLiteral("relate_state")));
    EXPECT_TRUE(other.dataIsNull(QStringLiteral("relate_state")));

    const QVTRecord slice = table(QStringLiteral("schedule_edo")).locateEx(QStringLiteral("edo_id = 2"));
    ASSERT_FALSE(slice.isNull());
    // edo_type tells slices (2) from ordinary elements (1); the other fields are copied from the
    // element.
    EXPECT_EQ(slice.asInteger(QStringLiteral("edo_type")), 2);
    EXPECT_EQ(slice.asInteger(QStringLiteral("element_type_id")), 2002);
    EXPECT_EQ(slice.asUInt64(QStringLiteral("floor_id")), 5u);
    EXPECT_EQ(slice.asString(QStringLiteral("edo_name")), QStringLiteral("E2"));
    EXPECT_EQ(table(QStringLiteral("schedule_edo")).locateEx(QStringLiteral("edo_id = 1")).asInteger(QStringLiteral("edo_type")), 1);
}

// Row numbers are resolved within the plan. Two tasks share row 2, and the later one both receives
// and provides the links of that row; the earlier one gets none, even for its own text.
TEST_F(PlanDeriverTest, LinksByRowNumberWithALaterDuplicateRowWinning)
{
    const QVTRecord first = planTask(7, 1);
    const QVTRecord dupEarly = planTask(7, 2, QStringLiteral("1"));
    const QVTRecord dupLate = planTask(7, 2, QStringLiteral("1SS+2 days"));
    // Names three predecessors, but row 9 does not exist in the plan, so only the links from rows
    // 2 and 1 are written.
    const QVTRecord third = planTask(7, 3, QStringLiteral("2FF+1 day,9,1"));
    // Its row 2 must not be looked up in plan 7, and plan 8 is not derived here, so this text
    // produces no link.
    const QVTRecord foreign = planTask(8, 1, QStringLiteral("2"));
    // A link into the plan from a construction task stays; one into a plan
    // task is rebuilt.
    appendRow(table(QStringLiteral("schedule_relation")),
              {{QStringLiteral("ref_work_id"), first.id64()}, {QStringLiteral("target_work_id"), foreign.id64()},
               {QStringLiteral("connect_type"), 1}});
    appendRow(table(QStringLiteral("schedule_relation")),
              {{QStringLiteral("ref_work_id"), foreign.id64()}, {QStringLiteral("target_work_id"), third.id64()}});

    ProductionPlanDeriver::instance()->ensure(7);
    const QString f = QString::number(first.id64()), late = QString::number(dupLate.id64()),
                  t = QString::number(third.id64()), x = QString::number(foreign.id64());
    // The order matters: the surviving link keeps its place at the front, then come the new ones
    // by successor and, within a task, in the order of its text. A link without a delay ends in a
    // blank.
    EXPECT_EQ(links().join(QLatin1Char('|')).toStdString(),
              (QStringList{QStringLiteral("%1>%2 1 ").arg(f, x), QStringLiteral("%1>%2 3 +2 days").arg(f, late),
                           QStringLiteral("%1>%2 4 +1 day").arg(late, t), QStringLiteral("%1>%2 1 ").arg(f, t)})
                  .join(QLatin1Char('|'))
                  .toStdString());
    (void)dupEarly;
}

TEST_F(PlanDeriverTest, DerivedOnceUntilForgottenAndNeverLogged)
{
    element(1, 10);
    element(2, 10);
    const QVTRecord a = planTask(7, 1);
    const QVTRecord b = planTask(7, 2, QStringLiteral("1"));
    covers(a, 10);
    const auto logged = [&] {
        return count(QStringLiteral("change_log"), QStringLiteral("(name = 'schedule_edo') or (name = 'schedule_relation')"));
    };
    const int before = count(QStringLiteral("change_log"));
    // With logging already suspended, the zero counts below would prove nothing.
    ASSERT_FALSE(project()->changeLogSuspended());

    ProductionPlanDeriver *deriver = ProductionPlanDeriver::instance();
    deriver->ensure(7);
    EXPECT_EQ(count(QStringLiteral("schedule_edo")), 2);
    EXPECT_EQ(count(QStringLiteral("schedule_relation")), 1);
    EXPECT_EQ(logged(), 0);
    // Compares the whole log, which also covers the relate_state written to the schedule rows, not
    // just the two derived tables.
    EXPECT_EQ(count(QStringLiteral("change_log")), before);
    EXPECT_FALSE(project()->changeLogSuspended());

    // New data without a forget call: nothing is derived again.
    element(3, 10);
    // Segment 10 now has three elements and two tasks, so a fresh derivation would give 6
    // relations instead of 2.
    covers(b, 10);
    struct Step
    {
        const char *what;
        std::function<void()> act;
        int edos, links;
    };
    // The steps build on each other and must stay in this order. Forgetting the links leaves the
    // relations at 2, which shows the two marks are separate; only forgetting the relations brings
    // the 6. The link count stays 1 because the links are replaced, not added to.
    const std::vector<Step> steps{
        {"second ensure", [] {}, 2, 1},
        {"links forgotten", [deriver] { deriver->forgetDerivedLinks(); }, 2, 1},
        {"relations forgotten", [deriver] { deriver->forgetDerivedRelations(); }, 6, 1},
    };
    for (const Step &s : steps) {
        s.act();
        deriver->ensure(7);
        EXPECT_EQ(count(QStringLiteral("schedule_edo")), s.edos) << s.what;
        EXPECT_EQ(count(QStringLiteral("schedule_relation")), s.links) << s.what;
    }
    EXPECT_TRUE(deriver->relationsDerived(7));
    deriver->clearDerivedRelations();
    // Clearing the relations leaves the mark for the links alone.
    EXPECT_FALSE(deriver->relationsDerived(7));
    EXPECT_TRUE(deriver->linksDerived(7));
    EXPECT_EQ(logged(), 0);

    // A suspended log stays suspended.
    project()->suspendChangeLog();
    // The relations were cleared above, so this call really derives again and would expose a
    // deriver that resumes logging regardless of the state it found.
    deriver->ensure(7);
    EXPECT_TRUE(project()->changeLogSuspended());
    project()->resumeChangeLog();

    // A closed project forgets every plan.
    ASSERT_TRUE(project()->close());
    // The ensure above had marked plan 7 again, so a false here comes from closing the project.
    EXPECT_FALSE(ProductionPlanDeriver::instance()->relationsDerived(7));
}

// No task has a segment, yet the old relation and state must still go; an empty segment table is
// no reason to skip the plan.
TEST_F(PlanDeriverTest, EmptySegmentTableStillClearsThePlan)
{
    const QVTRecord a = planTask(7, 1);
    QVTRecord w = a;
    w.setAsInteger(QStringLiteral("relate_state"), 1);
    appendRow(table(QStringLiteral("schedule_edo")), {{QStringLiteral("schedule_id"), a.id64()}, {QStringLiteral("edo_id"), 5}});
    // With kind 0 ensureCurrentPlan does nothing, even though category 7 has tasks, so the old
    // relation stays. Kind 1 starts the derivation.
    CurrentSchedulePlan::instance()->setKind(0);
    CurrentSchedulePlan::instance()->setCategoryId(7);
    ProductionPlanDeriver::instance()->ensureCurrentPlan();
    EXPECT_EQ(count(QStringLiteral("schedule_edo")), 1);
    CurrentSchedulePlan::instance()->setKind(1);
    ProductionPlanDeriver::instance()->ensureCurrentPlan();
    EXPECT_EQ(count(QStringLiteral("schedule_edo")), 0);
    EXPECT_TRUE(a.dataIsNull(QStringLiteral("relate_state")));
}

TEST_F(PlanDeriverTest, ConstructionTasksKeepTheirRelationsAndLinksUnderAPlanWithoutCategory)
{
    // Construction tasks carry no category: a plan of category 0 must not
    // take them for its own.
    QVTRecord a = appendRow(table(QStringLiteral("schedule")), {{QStringLiteral("schedule_type"), 0}, {QStringLiteral("relate_state"), 1}});
    const QVTRecord b = appendRow(table(QStringLiteral("schedule")), {{QStringLiteral("schedule_type"), 0}});
    appendRow(table(QStringLiteral("schedule_edo")), {{QStringLiteral("schedule_id"), a.id64()}, {QStringLiteral("edo_id"), 5}});
    appendRow(table(QStringLiteral("schedule_relation")),
              {{QStringLiteral("ref_work_id"), a.id64()}, {QStringLiteral("target_work_id"), b.id64()}});
    // Gives category 0 a production task of its own, so the plan being derived is not empty.
    planTask(0, 1);
    CurrentSchedulePlan::instance()->setKind(1);
    CurrentSchedulePlan::instance()->setCategoryId(0);
    ProductionPlanDeriver::instance()->ensureCurrentPlan();
    EXPECT_EQ(edosOf(a), QStringLiteral("5"));
    EXPECT_EQ(a.asInteger(QStringLiteral("relate_state")), 1);
    // The link was stored without a type or delay, which read back as 0 and an empty text. A
    // rebuilt link would carry a type from 1 to 4.
    EXPECT_EQ(links(), QStringList{QStringLiteral("%1>%2 0 ").arg(a.id64()).arg(b.id64())});
}
