// The relation sets, the writer of a task's relations, the segment summary
// and the copy of a relation pattern to other floors.
#include "RelationFixture.h"

#include <CurrentSchedulePlan.h>
#include <Edo.h>
#include <EdoManager.h>
#include <KRVException.h>
#include <MirelEdoManager.h>
#include <QVTFieldEventHandlers.h>
#include <QVTRecordList.h>
#include <RelationCopy.h>
#include <RelationSets.h>
#include <TaskRelationWriter.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Tells which of the five sets in RelationSets holds an element id; None means that it is in none
// of them.
enum class Place { None, Current, Removed, Other, Taken, New };

// Returns the first set that holds the id, so an id left in two sets shows up only under the one
// checked earlier.
Place placeOf(const RelationSets &s, quint64 id)
{
    if (s.m_newEdos.contains(id))
        return Place::New;
    if (s.m_curRelates.contains(id))
        return Place::Current;
    if (s.m_removedRelates.contains(id))
        return Place::Removed;
    if (s.m_otherRelates.contains(id))
        return Place::Other;
    if (s.m_takenRelates.contains(id))
        return Place::Taken;
    return Place::None;
}

// RelateTakeOver and RelateDecline start with the same relate call. They differ in whether
// takeOver follows for the elements that relate reported as held.
enum class Action { Relate, RelateTakeOver, RelateDecline, Cancel };

// One row of the transition table: the set that holds element 7 before the action, and the set,
// count and flags expected after it.
struct Transition
{
    const char *name;
    Place start;
    Action action;
    Place end;
    // An element that is already related counts as well: RelateAlreadyCurrent expects 1. A
    // declined take-over expects 0.
    int count;         // counted by relate (and take-over)
    bool cancelled;    // reported by cancel
    // This is not a plain before-and-after difference. Relating a current element expects true
    // although it stays in its set, while relating a cancelled one expects false although it moves
    // back from removed to current.
    bool changed;      // the sets were touched
};

class RelationSetsTest : public ::testing::TestWithParam<Transition>
{
};

// Puts element 7 into its start set by hand, runs one action on the sets and compares the result
// with the row. No model or database is involved.
TEST_P(RelationSetsTest, MovesTheElementBetweenTheSets)
{
    const Transition c = GetParam();
    // Id 7 on floor 12. The id is the key in whichever set is filled below, and m_newEdos keeps
    // the address of this object, so it has to outlive the sets' use.
    Edo edo(7, 12);
    RelationSets s;
    QVTRecord record; // the sets only move records, a null one does here
    switch (c.start) {
    case Place::Current: s.m_curRelates.insert(7, record); break;
    case Place::Removed: s.m_removedRelates.insert(7, record); break;
    case Place::Other: s.m_otherRelates.insert(7, record); break;
    case Place::Taken: s.m_takenRelates.insert(7, record); break;
    case Place::New: s.m_newEdos.insert(7, &edo); break;
    case Place::None: break;
    }
    int count = 0;
    bool cancelled = false;
    // Receives the elements that relate leaves where they are because they sit in m_otherRelates.
    // The caller then decides whether to call takeOver for them.
    QList<Edo *> held;
    switch (c.action) {
    case Action::Relate:
        count = s.relate({&edo}, &held);
        break;
    case Action::RelateTakeOver:
        count = s.relate({&edo}, &held);
        EXPECT_EQ(held, QList<Edo *>{&edo});
        // As the declined case shows, relate counts 0 for a held element, so the expected total of
        // 1 has to come from takeOver.
        count += s.takeOver({7});
        break;
    case Action::RelateDecline:
        count = s.relate({&edo}, &held);
        EXPECT_EQ(held, QList<Edo *>{&edo});
        break;
    case Action::Cancel:
        cancelled = s.cancel({7});
        break;
    }
    EXPECT_EQ(placeOf(s, 7), c.end);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(cancelled, c.cancelled);
    EXPECT_EQ(s.m_relationsChanged, c.changed);
    // Since placeOf stops at its first hit, the sizes are added up too. An element that was copied
    // into its new set but left in the old one would give 2 here instead of 1.
    const int total = s.m_newEdos.size() + s.m_curRelates.size() + s.m_removedRelates.size()
                      + s.m_otherRelates.size() + s.m_takenRelates.size();
    EXPECT_EQ(total, c.end == Place::None ? 0 : 1) << "the element sits in one set at most";
}

// The name of a row becomes the suffix of its test, so it must be unique and use only letters,
// digits and underscores. The cancel rows show that the way back depends on the origin: a taken
// element returns to the other set, a current one goes to the removed set, and a new one leaves
// all sets.
INSTANTIATE_TEST_SUITE_P(
    Transitions, RelationSetsTest,
    ::testing::Values(
        Transition{"RelateNew", Place::None, Action::Relate, Place::New, 1, false, true},
        Transition{"RelateAlreadyCurrent", Place::Current, Action::Relate, Place::Current, 1, false, true},
        Transition{"RelateAlreadyNew", Place::New, Action::Relate, Place::New, 1, false, true},
        Transition{"RelateAlreadyTaken", Place::Taken, Action::Relate, Place::Taken, 1, false, true},
        Transition{"RelateAfterCancel", Place::Removed, Action::Relate, Place::Current, 1, false, false},
        Transition{"TakeOverAccepted", Place::Other, Action::RelateTakeOver, Place::Taken, 1, false, true},
        Transition{"TakeOverDeclined", Place::Other, Action::RelateDecline, Place::Other, 0, false, false},
        Transition{"CancelTaken", Place::Taken, Action::Cancel, Place::Other, 0, true, true},
        Transition{"CancelCurrent", Place::Current, Action::Cancel, Place::Removed, 0, true, true},
        Transition{"CancelNew", Place::New, Action::Cancel, Place::None, 0, true, true},
        Transition{"CancelUnrelated", Place::None, Action::Cancel, Place::None, 0, false, false},
        Transition{"CancelOther", Place::Other, Action::Cancel, Place::Other, 0, false, false}),
    [](const ::testing::TestParamInfo<Transition> &info) { return std::string(info.param.name); });

// Two new elements on floors 10 and 11 must give one entry per floor, each with just its own id.
TEST(RelationSets, RelatedByFloorTakesRecordsAndNewElementsButNotRemovedOrOthers)
{
    Edo a(1, 10), b(2, 11);
    RelationSets s;
    s.m_newEdos.insert(1, &a);
    s.m_newEdos.insert(2, &b);
    EXPECT_EQ(s.relatedByFloor(), (QHash<quint64, QSet<quint64>>{{10, {1}}, {11, {2}}}));
    EXPECT_EQ(s.relatedIds(), (QSet<quint64>{1, 2}));
    // The elements are local objects, so clear may drop the pointers to them but must not delete
    // them.
    s.clear();
    EXPECT_TRUE(s.relatedByFloor().isEmpty());
}

// Starts each test with one building that has a single floor, f12. The elements, tasks and pending
// sets are built by the tests themselves.
class TaskRelationWriterTest : public RelationFixture
{
protected:
    void SetUp() override
    {
        // The base set-up prepares the model, so it has to run before building and floor add to
        // it.
        RelationFixture::SetUp();
        f12 = floor(building(QStringLiteral("B"), 1), QStringLiteral("1F"), 1);
    }
    // Counts over all tasks, which tells a moved relation (1) from a copied one (2) or a lost one
    // (0).
    int relationsOf(quint64 edoId) { return count(QStringLiteral("schedule_edo"), QStringLiteral("edo_id = %1").arg(edoId)); }
    quint64 f12 = 0;
};

// Saving a pending new element has to create its row, copy the element's data into it, and fill
// the mode and scheme of a task that had neither.
TEST_F(TaskRelationWriterTest, NewRelationsGetTheFirstSchemeTheModeAndTheElementData)
{
    Edo *e = segmentElement(501, f12, 7, 0, QString());
    QVTRecord task = plainTask(QStringLiteral("T"));
    RelationSets s;
    s.m_newEdos.insert(e->ID(), e);
    // The third argument is the mode that ends up in relate_state: 2 relates whole elements, 1
    // relates by segment. The last one says whether placed models changed.
    const TaskRelationWriter::Result r = TaskRelationWriter::saveTaskRelations(task, s, 2, false);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    ASSERT_EQ(r.changed.count(), 1);
    EXPECT_EQ(task.asInteger(QStringLiteral("relate_state")), 2);
    // plainTask sets no scheme, so this value comes from the save. The new row must carry the same
    // scheme as its task.
    EXPECT_EQ(task.asUInt64(QStringLiteral("simulate_display_plan_id")), TaskRelationWriter::firstDisplayScheme());
    const QVTRecordList rows = task.detailRecords(QStringLiteral("schedule_edo"));
    // This has to be an ASSERT, because the first row is read by index right after it.
    ASSERT_EQ(rows.count(), 1);
    const QVTRecord row = rows.items(0);
    EXPECT_EQ(row.asUInt64(QStringLiteral("edo_id")), 501u);
    EXPECT_EQ(row.asUInt64(QStringLiteral("floor_id")), f12);
    EXPECT_EQ(row.asInteger(QStringLiteral("element_type_id")), 7);
    // segmentElement names an element with an e and its id, hence e501 for 501.
    EXPECT_EQ(row.asString(QStringLiteral("edo_name")), QStringLiteral("e501"));
    EXPECT_EQ(row.asUInt64(QStringLiteral("simulate_display_plan_id")), TaskRelationWriter::firstDisplayScheme());
}

// With empty sets the mode is still written, so relate_state goes from null to 1, yet the task is
// not reported as changed. The scheme stays null because there is no relation to show with it.
TEST_F(TaskRelationWriterTest, NothingPendingKeepsTheSchemeEmptyAndReportsNoChange)
{
    QVTRecord task = plainTask(QStringLiteral("T"));
    const TaskRelationWriter::Result r = TaskRelationWriter::saveTaskRelations(task, RelationSets(), 1, false);
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.changed.isEmpty());
    EXPECT_TRUE(task.dataIsNull(QStringLiteral("simulate_display_plan_id")));
    EXPECT_EQ(task.asInteger(QStringLiteral("relate_state")), 1);
    // Changed placed models alone still report the task.
    EXPECT_EQ(TaskRelationWriter::saveTaskRelations(task, RelationSets(), 1, true).changed.count(), 1);
}

// No set has anything pending, so the change comes from the mode alone: the save has to check the
// rows the task already has. Element 600 has a slice and loses its row when relating by segment,
// while the unsliced 602 keeps its own.
TEST_F(TaskRelationWriterTest, SwitchingToSegmentsDropsWholeSlicedElementsAndKeepsTheRest)
{
    Edo *whole = segmentElement(600, f12, 7, 0, QString());
    // The segment sits on the slice 601 and not on 600, which has segment id 0.
    slice(whole, 601, 5, QStringLiteral("A"));
    Edo *plain = segmentElement(602, f12, 7, 5, QStringLiteral("A"));
    QVTRecord task = plainTask(QStringLiteral("T"));
    // Stores the old mode, so that the save with mode 1 below is a real switch from whole elements
    // to segments.
    task.setAsInteger(QStringLiteral("relate_state"), 2);
    relation(task, whole, 1);
    relation(task, plain, 1);
    const TaskRelationWriter::Result r = TaskRelationWriter::saveTaskRelations(task, RelationSets(), 1, false);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(relatedIds(task), (QList<quint64>{602}));
    EXPECT_EQ(task.asInteger(QStringLiteral("relate_state")), 1);
    EXPECT_EQ(r.changed.count(), 1);
}

// An element and its own slice are both pending, and the mode decides which one gets a row: 1
// keeps slice 601, 2 keeps the whole element 600. The one that does not fit is left out without
// making the save fail.
TEST_F(TaskRelationWriterTest, NewElementsThatMisfitTheModeAreNotRelated)
{
    Edo *whole = segmentElement(600, f12, 7, 0, QString());
    Edo *part = slice(whole, 601, 5, QStringLiteral("A"));
    struct Case { int mode; quint64 kept; };
    // The rows of the first case stay in the model. The cases do not mix, because each has its own
    // task and relatedIds reads the rows of that task only.
    for (const Case c : {Case{1, 601}, Case{2, 600}}) {
        QVTRecord task = plainTask(QStringLiteral("T%1").arg(c.mode));
        RelationSets s;
        s.m_newEdos.insert(whole->ID(), whole);
        s.m_newEdos.insert(part->ID(), part);
        ASSERT_TRUE(TaskRelationWriter::saveTaskRelations(task, s, c.mode, false).ok);
        EXPECT_EQ(relatedIds(task), QList<quint64>{c.kept}) << "mode " << c.mode;
    }
}

// One save both takes element 701 from another task and drops this task's relation to 702.
TEST_F(TaskRelationWriterTest, TakeOverMovesTheElementAndCancelDeletesNoElementTwiceOrLost)
{
    Edo *a = segmentElement(701, f12, 7, 0, QString());
    Edo *b = segmentElement(702, f12, 7, 0, QString());
    QVTRecord mine = plainTask(QStringLiteral("mine"));
    QVTRecord other = plainTask(QStringLiteral("other"));
    mine.setAsInteger(QStringLiteral("relate_state"), 2);
    // The sets are given the stored rows themselves. The row of 702 belongs to mine and is to go;
    // the row of 701 belongs to other and is to change hands.
    const QVTRecord cancelled = relation(mine, b, 1);
    const QVTRecord taken = relation(other, a, 1);
    RelationSets s;
    s.m_takenRelates.insert(a->ID(), taken);
    s.m_removedRelates.insert(b->ID(), cancelled);
    ASSERT_TRUE(TaskRelationWriter::saveTaskRelations(mine, s, 2, false).ok);
    EXPECT_EQ(relatedIds(mine), QList<quint64>{701});
    EXPECT_TRUE(relatedIds(other).isEmpty());
    // One row and not two: the relation has moved and was not added beside the old one.
    EXPECT_EQ(relationsOf(701), 1);
    EXPECT_EQ(relationsOf(702), 0);
}

// One new, one removed and one taken element are pending, so the rollback has to undo each kind of
// change and not just the field write that fails.
TEST_F(TaskRelationWriterTest, AFailingWriteRollsEverythingBackAndReportsTheEngineText)
{
    Edo *a = segmentElement(801, f12, 7, 0, QString());
    Edo *b = segmentElement(802, f12, 7, 0, QString());
    Edo *c = segmentElement(803, f12, 7, 0, QString());
    QVTRecord mine = plainTask(QStringLiteral("mine"));
    QVTRecord other = plainTask(QStringLiteral("other"));
    const QVTRecord keep = relation(mine, b, 1);
    const QVTRecord theirs = relation(other, c, 1);
    mine.setAsInteger(QStringLiteral("relate_state"), 2);
    // Throws when relate_state is updated. The save below asks for mode 1 while the task holds 2,
    // so that field has to be written.
    QVTAfterUpdateFieldEventHandler failing([](IQVTField *, bool) { throw KRVException(QStringLiteral("disk full")); });
    // Attached only now, because the handler would also throw on the write of relate_state just
    // above.
    attachAfterUpdateFieldEvent(table(QStringLiteral("schedule")), QStringLiteral("relate_state"), failing.handle(),
                                true, true);
    RelationSets s;
    s.m_newEdos.insert(a->ID(), a);
    s.m_removedRelates.insert(b->ID(), keep);
    s.m_takenRelates.insert(c->ID(), theirs);
    const TaskRelationWriter::Result r = TaskRelationWriter::saveTaskRelations(mine, s, 1, false);
    // The handler is a local object, so it must be off the table before the test ends.
    detachAfterUpdateFieldEvent(table(QStringLiteral("schedule")), QStringLiteral("relate_state"), failing.handle(),
                                true);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, QStringLiteral("disk full"));
    EXPECT_TRUE(r.changed.isEmpty());
    // 802 is related again, and 801 has no row although it was pending as new. The next check
    // shows that 803 never left the other task.
    EXPECT_EQ(relatedIds(mine), QList<quint64>{802});
    EXPECT_EQ(relatedIds(other), QList<quint64>{803});
    // The mode is the old 2 and not the requested 1, and the scheme that a first relation would
    // have filled in is null.
    EXPECT_EQ(mine.asInteger(QStringLiteral("relate_state")), 2);
    EXPECT_TRUE(mine.dataIsNull(QStringLiteral("simulate_display_plan_id")));
    // Restoring the values is not enough; the failed save must also close its transaction, so that
    // the next one starts from a clean state.
    EXPECT_FALSE(model().inTransaction());
}

// Two tasks are cleared in one call, and both must be reported as changed.
TEST_F(TaskRelationWriterTest, ClearingEmptiesTheRelationsAndTheRelationFieldsOfEveryTask)
{
    Edo *a = segmentElement(901, f12, 7, 5, QStringLiteral("A"));
    Edo *b = segmentElement(902, f12, 7, 5, QStringLiteral("A"));
    QVTRecord t1 = plainTask(QStringLiteral("1"));
    QVTRecord t2 = plainTask(QStringLiteral("2"));
    // The three fields are filled by hand so that the null checks at the end prove something: a
    // field that was never set would pass them anyway.
    for (QVTRecord *t : {&t1, &t2}) {
        t->setAsInteger(QStringLiteral("relate_state"), 1);
        t->setAsUInt64(QStringLiteral("simulate_display_plan_id"), 1);
        t->setAsString(QStringLiteral("relate_segment_info"), QStringLiteral("5,7"));
    }
    relation(t1, a, 1);
    relation(t2, b, 1);
    const TaskRelationWriter::Result r = TaskRelationWriter::clearTaskRelations({t1, t2});
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.changed.count(), 2);
    EXPECT_EQ(count(QStringLiteral("schedule_edo")), 0);
    // A QVTRecord refers to the stored row, so t1 and t2 show what the writer changed through the
    // copies it was given.
    for (const QVTRecord &t : {t1, t2})
        for (const char *field : {"relate_state", "simulate_display_plan_id", "relate_segment_info"})
            EXPECT_TRUE(t.dataIsNull(QLatin1String(field))) << field;
}

TEST_F(TaskRelationWriterTest, SegmentSummaryListsTheTypesATaskCoversCompletely)
{
    // Segment 5: type 7 twice (both related), type 8 twice (one related);
    // segment 6: type 7 once (related); an element without a segment.
    Edo *a = segmentElement(1001, f12, 7, 5, QStringLiteral("A"));
    Edo *b = segmentElement(1002, f12, 7, 5, QStringLiteral("A"));
    Edo *c = segmentElement(1003, f12, 8, 5, QStringLiteral("A"));
    segmentElement(1004, f12, 8, 5, QStringLiteral("A"));
    Edo *d = segmentElement(1005, f12, 7, 6, QStringLiteral("B"));
    // Related like the others, but without a segment it must not add an entry such as 0,7.
    Edo *none = segmentElement(1006, f12, 7, 0, QString());
    QVTRecord task = plainTask(QStringLiteral("T"));
    for (const Edo *e : {a, b, c, d, none})
        relation(task, e, 1);
    // The model has 2 elements for segment 5 with type 7, 2 for segment 5 with type 8 and 1 for
    // segment 6 with type 7. The task relates 2, 1 and 1 of them, so 5,7 and 6,7 are complete, and
    // 5,8 is left out.
    const TaskRelationWriter::SegmentTypeCounts counts = TaskRelationWriter::segmentTypeCounts(MirelEdoManager::instance());
    struct Case { QVariant state; QString info; };
    // The rows stay the same in all three cases. Only state 1, relating by segment, gives a text;
    // state 2 and a null state give an empty one.
    for (const Case &k : {Case{1, QStringLiteral("5,7;6,7")}, Case{2, QString()}, Case{QVariant(), QString()}}) {
        if (k.state.isValid())
            task.setAsInteger(QStringLiteral("relate_state"), k.state.toInt());
        else
            task.setDataIsNull(QStringLiteral("relate_state"), true);
        EXPECT_EQ(TaskRelationWriter::segmentInfoText(task, counts, MirelEdoManager::instance()), k.info)
            << k.state.toString().toStdString();
    }
}

// The summaries written for several tasks at once count each segment and
// type over the whole model, an element id on two floors once: they are
// the texts a model-wide count gives.
TEST_F(TaskRelationWriterTest, SummariesWrittenTogetherMatchTheModelWideCount)
{
    const quint64 f22 = floor(building(QStringLiteral("C"), 2), QStringLiteral("2F"), 2);
    Edo *a = segmentElement(1001, f12, 7, 5, QStringLiteral("A"));
    Edo *b = segmentElement(1002, f12, 7, 5, QStringLiteral("A"));
    Edo *c = segmentElement(1003, f12, 8, 5, QStringLiteral("A"));
    segmentElement(1004, f12, 8, 5, QStringLiteral("A"));
    // The first case relates 1005 on f12 only. Counted by id, segment 6 has one element of type 7
    // and the task covers it. Counted per floor there would be two, and 6,7 would be missing from
    // its text.
    Edo *d = segmentElement(1005, f12, 7, 6, QStringLiteral("B"));
    segmentElement(1005, f22, 7, 6, QStringLiteral("B")); // the same element id on another floor
    Edo *e = segmentElement(1006, f22, 9, 4, QStringLiteral("C"));
    struct Case
    {
        const char *name;
        int state;
        // In the third case e alone completes 4,9, and a and b complete 5,7, but c is one of two
        // elements in 5,8, so that pair is not listed.
        std::vector<Edo *> held;
        QString info;
    } cases[] = {
        {"two segments covered", 1, {a, b, d}, QStringLiteral("5,7;6,7")},
        {"half of a type", 1, {c}, QString()},
        {"a type covered, another half", 1, {e, c, a, b}, QStringLiteral("4,9;5,7")},
        {"not by segment", 2, {a, b}, QString()},
    };
    // Elements a and b are related to three of these tasks at once. Coverage is judged for each
    // task by its own rows, so they do not affect one another.
    QVector<QVTRecord> tasks;
    for (const Case &k : cases) {
        QVTRecord task = plainTask(QLatin1String(k.name));
        task.setAsInteger(QStringLiteral("relate_state"), k.state);
        for (const Edo *edo : k.held)
            relation(task, edo, 1);
        tasks.append(task);
    }
    // This call gets no counts and has to work them out itself. The model-wide counts are taken
    // separately below, so the stored text and the computed one check each other.
    TaskRelationWriter::writeSegmentInfo(tasks, MirelEdoManager::instance());
    const TaskRelationWriter::SegmentTypeCounts all = TaskRelationWriter::segmentTypeCounts(MirelEdoManager::instance());
    for (int i = 0; i < tasks.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(tasks[i].asString(QStringLiteral("relate_segment_info")), cases[i].info);
        EXPECT_EQ(TaskRelationWriter::segmentInfoText(tasks[i], all, MirelEdoManager::instance()), cases[i].info);
    }
}

// Builds one building with four floors. The source task relates two elements on f11, and each
// other floor has one element that matches them and two that do not.
class RelationCopyTest : public RelationFixture
{
protected:
    void SetUp() override
    {
        RelationFixture::SetUp();
        // The plan object is shared by the whole process, so the kind is set before each test. 0
        // is also the schedule_type that plainTask writes.
        CurrentSchedulePlan::instance()->setKind(0);
        const quint64 b = building(QStringLiteral("B"), 1);
        f11 = floor(b, QStringLiteral("1F"), 1);
        f12 = floor(b, QStringLiteral("2F"), 2);
        f13 = floor(b, QStringLiteral("3F"), 3);
        f14 = floor(b, QStringLiteral("4F"), 4);
        // Floor 11 is the pattern: two type-7 elements in segment A.
        src1 = segmentElement(1, f11, 7, 101, QStringLiteral("A"));
        src2 = segmentElement(2, f11, 7, 101, QStringLiteral("A"));
        // The elements get ids 101 to 103 on f12, 201 to 203 on f13 and 301 to 303 on f14; those
        // ending in 01 are the matches. Their segment ids differ from the 101 of the source, so a
        // match can only come from the segment name and the type.
        quint64 id = 100;
        for (quint64 f : {f12, f13, f14}) {
            segmentElement(id + 1, f, 7, 200 + f, QStringLiteral("A"));
            segmentElement(id + 2, f, 8, 200 + f, QStringLiteral("A")); // other type
            segmentElement(id + 3, f, 7, 300 + f, QStringLiteral("B")); // other segment
            id += 100;
        }
        source = plainTask(QStringLiteral("source"));
        source.setAsUInt64(QStringLiteral("simulate_display_plan_id"), 1);
        relation(source, src1, 1);
        relation(source, src2, 1);
    }
    // Builds the comma-separated text in which copyToFloors takes the floors of a target: ids 12
    // and 13 give 12,13.
    QString floors(std::initializer_list<quint64> ids)
    {
        QStringList t;
        for (quint64 id : ids)
            t << QString::number(id);
        return t.join(QLatin1Char(','));
    }
    quint64 f11 = 0, f12 = 0, f13 = 0, f14 = 0;
    Edo *src1 = nullptr, *src2 = nullptr;
    QVTRecord source;
};

// A key joins floor id, segment name and type with hyphens, so floor 12, segment A and type 7 give
// 12-A-7. The cases cover the largest floor id, both ends of the int range, an empty name and
// names with hyphens or characters outside ASCII.
TEST_F(RelationCopyTest, TheFloorIndexKeysAreFloorSegmentAndTypeAsText)
{
    struct Case { quint64 floor; int type; const char *segment; };
    // The smallest int is written as a subtraction because 2147483648 does not fit an int. With an
    // empty name the hyphens run together: floor 1000000 and type -5 give 1000000---5.
    const Case cases[] = {{12, 7, "A"},          {9, 0, "段3"},        {18446744073709551615ull, -2147483647 - 1, "x-y"},
                          {1000000, -5, ""},     {3, 2147483647, "«A»"}};
    quint64 id = 5000;
    QSet<QString> expected;
    for (const Case &c : cases) {
        ++id;
        segmentElement(id, c.floor, c.type, 900 + id, QString::fromUtf8(c.segment));
        expected.insert(QString::number(c.floor) + QLatin1Char('-') + QString::fromUtf8(c.segment) + QLatin1Char('-')
                        + QString::number(c.type));
    }
    const RelationCopy::FloorIndex index = RelationCopy::floorIndex(MirelEdoManager::instance());
    // Only the expected keys are looked up, because the index also holds the elements from SetUp.
    for (const QString &key : expected)
        EXPECT_EQ(index.value(key).size(), 1) << key.toStdString();
}

// Both source elements have segment A and type 7 and so the same key. Each requested floor has one
// match, which makes 2 prepared relations and not 4.
TEST_F(RelationCopyTest, SegmentATypeSevenReachesFloorsTwelveAndThirteenOnly)
{
    QVTRecord target = plainTask(QStringLiteral("target"));
    const RelationCopy::Result r = RelationCopy::copyToFloors(source, {{target.id64(), floors({f12, f13})}},
                                                              MirelEdoManager::instance());
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.hadKeys);
    EXPECT_EQ(r.prepared, 2);
    EXPECT_EQ(relatedIds(target), (QList<quint64>{101, 201}));
    ASSERT_EQ(r.changed.size(), 1);
    // plainTask leaves the mode and the scheme null, so both values come from the copy.
    EXPECT_EQ(target.asInteger(QStringLiteral("relate_state")), 1);
    EXPECT_EQ(target.asUInt64(QStringLiteral("simulate_display_plan_id")), 1u);
    for (const QVTRecord &row : target.detailRecords(QStringLiteral("schedule_edo")))
        EXPECT_EQ(row.asUInt64(QStringLiteral("simulate_display_plan_id")), 1u);
}

// The order of the targets matters: both ask for f12, the first one takes 101, and the second is
// left with 301 from f14.
TEST_F(RelationCopyTest, TheFirstTargetTakesARerunAddsNoDuplicatesAnotherSchemeMayRelateAgain)
{
    QVTRecord first = plainTask(QStringLiteral("first"));
    QVTRecord second = plainTask(QStringLiteral("second"));
    RelationCopy::Result r = RelationCopy::copyToFloors(
        source, {{first.id64(), floors({f12})}, {second.id64(), floors({f12, f14})}}, MirelEdoManager::instance());
    EXPECT_EQ(relatedIds(first), QList<quint64>{101});
    EXPECT_EQ(relatedIds(second), QList<quint64>{301});
    ASSERT_EQ(r.changed.size(), 2);
    EXPECT_EQ(r.changed.at(0).id64(), first.id64());

    // Element 101 is already related in this scheme, so the same request prepares nothing and
    // reports no task.
    r = RelationCopy::copyToFloors(source, {{first.id64(), floors({f12})}}, MirelEdoManager::instance());
    EXPECT_EQ(r.prepared, 0);
    EXPECT_TRUE(r.changed.isEmpty());
    EXPECT_EQ(relatedIds(first), QList<quint64>{101});

    // A source of another scheme does not see the first scheme's relations.
    const quint64 other = scheme(QStringLiteral("other"));
    source.setAsUInt64(QStringLiteral("simulate_display_plan_id"), other);
    // The source rows move to the other scheme together with their task. Each row is a copy of the
    // handle, so setting the field still changes the stored row.
    for (QVTRecord row : source.detailRecords(QStringLiteral("schedule_edo")))
        row.setAsUInt64(QStringLiteral("simulate_display_plan_id"), other);
    QVTRecord third = plainTask(QStringLiteral("third"));
    third.setAsUInt64(QStringLiteral("simulate_display_plan_id"), other);
    r = RelationCopy::copyToFloors(source, {{third.id64(), floors({f12})}}, MirelEdoManager::instance());
    // Element 101 is now related twice, to first in scheme 1 and to third in the other scheme.
    EXPECT_EQ(relatedIds(third), QList<quint64>{101});
}

// The three targets have an empty floor list, a task id without a task, and a list made of an
// unknown floor, an empty part and a part that is no number. None of them makes the copy fail.
TEST_F(RelationCopyTest, SkipsTargetsWithoutFloorsGoneTasksAndUnknownFloors)
{
    QVTRecord target = plainTask(QStringLiteral("target"));
    const RelationCopy::Result r = RelationCopy::copyToFloors(
        source, {{target.id64(), QString()}, {987654, floors({f12})}, {target.id64(), QStringLiteral("5555,,x")}},
        MirelEdoManager::instance());
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.prepared, 0);
    EXPECT_TRUE(relatedIds(target).isEmpty());
}

// The source relates the whole element 950, but the key comes from its slice in segment C. On f13
// this matches slice 901 only: neither the whole element 900 nor slice 902 in segment D is
// related.
TEST_F(RelationCopyTest, SlicesCopyByTheirOwnSegmentAndASourceWithoutSegmentsHasNoKeys)
{
    Edo *whole = segmentElement(900, f13, 7, 0, QString());
    slice(whole, 901, 401, QStringLiteral("C"));
    slice(whole, 902, 402, QStringLiteral("D"));
    Edo *sourceWhole = segmentElement(950, f11, 7, 0, QString());
    slice(sourceWhole, 951, 403, QStringLiteral("C"));
    QVTRecord slicedSource = plainTask(QStringLiteral("sliced"));
    slicedSource.setAsUInt64(QStringLiteral("simulate_display_plan_id"), 1);
    relation(slicedSource, sourceWhole, 1);
    QVTRecord target = plainTask(QStringLiteral("target"));
    RelationCopy::copyToFloors(slicedSource, {{target.id64(), floors({f13})}}, MirelEdoManager::instance());
    EXPECT_EQ(relatedIds(target), QList<quint64>{901});

    // With neither a segment nor slices there is nothing to build a key from. hadKeys lets the
    // caller tell this from a copy that found no match.
    Edo *bare = segmentElement(960, f11, 7, 0, QString());
    QVTRecord noSegments = plainTask(QStringLiteral("bare"));
    relation(noSegments, bare, 1);
    const RelationCopy::Result r =
        RelationCopy::copyToFloors(noSegments, {{target.id64(), floors({f13})}}, MirelEdoManager::instance());
    EXPECT_FALSE(r.hadKeys);
}

TEST_F(RelationCopyTest, AFailingCopyRollsBackEveryTarget)
{
    QVTRecord first = plainTask(QStringLiteral("first"));
    QVTRecord second = plainTask(QStringLiteral("second"));
    // Counts the updates of relate_state over both targets. The handler holds it by reference, so
    // it must live until the handler is detached.
    int writes = 0;
    // The second target's relate state fails.
    QVTAfterUpdateFieldEventHandler failing([&](IQVTField *, bool) {
        // The first target's write goes through, so its work is already done when the second one
        // throws and has to be undone as well.
        if (++writes == 2)
            throw KRVException(QStringLiteral("locked"));
    });
    attachAfterUpdateFieldEvent(table(QStringLiteral("schedule")), QStringLiteral("relate_state"), failing.handle(),
                                true, true);
    const RelationCopy::Result r = RelationCopy::copyToFloors(
        source, {{first.id64(), floors({f12})}, {second.id64(), floors({f13})}}, MirelEdoManager::instance());
    detachAfterUpdateFieldEvent(table(QStringLiteral("schedule")), QStringLiteral("relate_state"), failing.handle(),
                                true);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, QStringLiteral("locked"));
    EXPECT_TRUE(r.changed.isEmpty());
    EXPECT_TRUE(relatedIds(first).isEmpty());
    EXPECT_TRUE(relatedIds(second).isEmpty());
    // A null state shows that the mode written for the first target was rolled back too, not only
    // its rows.
    EXPECT_TRUE(first.dataIsNull(QStringLiteral("relate_state")));
}

} // namespace
