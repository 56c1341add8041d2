// The panel's relation commands: opening and loading the relation dialog,
// writing on its requests, stepping through tasks, clearing, and the model
// interconnection between the grid and the viewers.
#include "RelateDialogFixture.h"

#include <ContextMenuTableView.h>
#include <CurrentSchedulePlan.h>
#include <Edo.h>
#include <KRVException.h>
#include <QVTFieldEventHandlers.h>
#include <SchedulePlan.h>
#include <SelectionSet.h>
#include <SimModelViewer.h>

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QCoreApplication>
#include <QSignalSpy>
#include <QToolButton>
#include <QVTRecordList.h>

#include <gtest/gtest.h>

#include <memory>

using FloorElements = QHash<quint64, QSet<quint64>>;

namespace {

// Names come out in list order, so callers that cannot rely on that order sort the result or only
// ask whether it contains a name.
QStringList names(const QVTRecordList &list)
{
    QStringList out;
    for (const QVTRecord &r : list)
        out << r.asString(QStringLiteral("name"));
    return out;
}

// The plan is P1 with T1 and T2, then P2 with T3, so stepping on from T2 has to leave its parent.
// Elements 11 and 12 share floor f1 and segment A, while 13 lies on f2 in segment B. The tests
// change tasks through the panel or the dialog and read the result back from these same records,
// which see what the panel wrote.
class RelatePanelTest : public RelateDialogFixture
{
protected:
    void SetUp() override
    {
        RelateDialogFixture::SetUp();
        p1 = plainTask(QStringLiteral("P1"), 0, 1);
        t1 = plainTask(QStringLiteral("T1"), p1.id64(), 2);
        t2 = plainTask(QStringLiteral("T2"), p1.id64(), 3);
        p2 = plainTask(QStringLiteral("P2"), 0, 4);
        t3 = plainTask(QStringLiteral("T3"), p2.id64(), 5);
        e1 = segmentElement(11, f1, 1001, segA, QStringLiteral("A"));
        e2 = segmentElement(12, f1, 1001, segA, QStringLiteral("A"));
        e3 = segmentElement(13, f2, 1001, segB, QStringLiteral("B"));
        // The panel is built only once the tasks and elements exist, and the pending events are
        // run so that a test starts with a settled grid.
        panel = std::make_unique<SchedulePlan>();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // The panel goes first, then the plan it shows, then the base fixture: the reverse of the
        // order in which they were set up.
        panel.reset();
        CurrentSchedulePlan::destory();
        RelateDialogFixture::TearDown();
    }
    // Opens the relation dialog on the task through the tool button.
    ModelRelateDlg *openOn(const QVTRecord &task)
    {
        // The click relates the grid's current task, so the record is set first and pending events
        // are run before the button is used. The result can be null when no dialog was opened,
        // which is why callers assert on it.
        panel->m_tvSchedulePlan->setCurrentRecord(task);
        QCoreApplication::processEvents();
        panel->m_btnRelateModel->click();
        return panel->relateDialog();
    }
    // Replaces the viewer's selection with these elements. No scene is loaded here, so an element
    // without a node gets one made on the spot and entered in the viewer's table, where a later
    // call finds it again.
    void selectIn(ModelRelateDlg *d, std::initializer_list<Edo *> edos)
    {
        // This must stay a reference: nodes added below have to land in the viewer's own table,
        // not in a copy.
        auto &table = d->modelViewer()->getAllEdoNode();
        SelectionSet *selection = d->modelViewer()->getSelectionSet();
        selection->Clear(false);
        for (Edo *e : edos) {
            EdoNode *node = table.value(e->floorID()).value(e->ID());
            if (!node) {
                vgx::CRefPtr<EdoNode> made(new EdoNode(e));
                // The local pointer ends with this block, so m_nodes keeps a reference that lets
                // the node outlive the call.
                m_nodes.push_back(made);
                table[e->floorID()][e->ID()] = made.get();
                node = made.get();
            }
            selection->AddNode(node, false);
        }
    }
    // Replaces the selected rows without moving the current record, because select() on a
    // selection model leaves the current index alone. The Rows flag widens the one index in column
    // 1 to its whole row.
    void selectRows(std::initializer_list<QVTRecord> tasks)
    {
        QItemSelectionModel *selection = panel->m_tvSchedulePlan->selectionModel();
        selection->clearSelection();
        for (const QVTRecord &t : tasks)
            selection->select(panel->m_tvSchedulePlan->treeIndex(t, 1),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    QVTRecord p1, t1, t2, p2, t3;
    Edo *e1 = nullptr, *e2 = nullptr, *e3 = nullptr;
    // Held by pointer so that TearDown can destroy it before the base fixture is taken down.
    std::unique_ptr<SchedulePlan> panel;
};

TEST_F(RelatePanelTest, OpeningWithoutATaskPromptsAndWithOneLoadsItsSchemesRelations)
{
    {
        ModalAnswers answers;
        QMetaObject::invokeMethod(panel.get(), "slotRelateModel");
        EXPECT_EQ(answers.texts, QStringList{QStringLiteral("请选择一个任务！")});
        EXPECT_EQ(panel->relateDialog(), nullptr);
    }
    // T1 has no scheme of its own, T2 has scheme 1 and T3 scheme 2. Opened on T1, the dialog must
    // treat it like a task of scheme 1: 11 is its own, 12 belongs to another task, and 13 appears
    // in neither set.
    t2.setAsUInt64(QStringLiteral("simulate_display_plan_id"), 1);
    t3.setAsUInt64(QStringLiteral("simulate_display_plan_id"), 2);
    relation(t1, e1);
    relation(t2, e2, 1);
    relation(t3, e3, 2);
    ModelRelateDlg *d = openOn(t1);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->m_labelItem->text(), QStringLiteral("[T1]"));
    EXPECT_EQ(d->curRelates().keys(), QList<quint64>{11});
    EXPECT_EQ(d->otherRelates().keys(), QList<quint64>{12}) << "the other scheme's task is left out";
    EXPECT_EQ(d->itemNames().value(12), QStringLiteral("T2"));
    // Asked relative to the dialog, so the check is about the button being hidden itself, whatever
    // the state of the windows above it.
    EXPECT_FALSE(d->m_save->isVisibleTo(d));
    // A second click while it shows keeps the same dialog.
    panel->m_btnRelateModel->click();
    EXPECT_EQ(panel->relateDialog(), d);
}

// T1 starts without a scheme or a relate state. Relating two elements must fill in both, scheme 1
// and state 2, with no separate save.
TEST_F(RelatePanelTest, RelatingWritesAtOnceWithTheFirstScheme)
{
    ModelRelateDlg *d = openOn(t1);
    ASSERT_NE(d, nullptr);
    // The spy starts after the dialog is open, so changes emitted while opening are not counted.
    QSignalSpy changes(panel.get(), &SchedulePlan::sigRelateChanged);
    selectIn(d, {e1, e2});
    ModalAnswers answers;
    d->slotRelateModel();
    EXPECT_EQ(relatedIds(t1), (QList<quint64>{11, 12}));
    EXPECT_EQ(t1.asUInt64(QStringLiteral("simulate_display_plan_id")), 1u);
    EXPECT_EQ(t1.asInteger(QStringLiteral("relate_state")), 2);
    EXPECT_TRUE(d->newEdos().isEmpty()) << "reloaded after the write";
    EXPECT_EQ(d->curRelates().size(), 2);
    // More than one change may be emitted for the write, so only the last one has to name T1.
    ASSERT_GE(changes.count(), 1);
    EXPECT_TRUE(names(changes.last().at(0).value<QVTRecordList>()).contains(QStringLiteral("T1")));
}

// Covers a task related in state 2 that is saved in segment mode, state 1. Element 20 has segment
// 0 and is dropped, while 11 lies in segment A and stays, so {20, 11} becomes {11}.
TEST_F(RelatePanelTest, SwitchingToSegmentsAndSavingRemovesTheMisfits)
{
    Edo *whole = segmentElement(20, f1, 1001, 0, QString());
    // The slice lies in segment A, yet the save must not put 21 in the place of the whole element
    // 20.
    slice(whole, 21, segA, QStringLiteral("A"));
    t1.setAsInteger(QStringLiteral("relate_state"), 2);
    t1.setAsUInt64(QStringLiteral("simulate_display_plan_id"), 1);
    relation(t1, whole, 1);
    relation(t1, e1, 1);
    ModelRelateDlg *d = openOn(t1);
    ASSERT_NE(d, nullptr);
    QSignalSpy changes(panel.get(), &SchedulePlan::sigRelateChanged);
    d->m_btnSegment->setChecked(true);
    // Emitting the dialog's signal runs the panel's save. The task is read on the next line
    // without running events, so the handling has to be direct. Checking the button and saving
    // together may emit just one change.
    emit d->sigSave();
    EXPECT_EQ(relatedIds(t1), QList<quint64>{11});
    EXPECT_EQ(t1.asInteger(QStringLiteral("relate_state")), 1);
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(names(changes.first().at(0).value<QVTRecordList>()), QStringList{QStringLiteral("T1")});
    EXPECT_EQ(t1.asString(QStringLiteral("relate_segment_info")), QString()) << "e2 of segment A is not related";
}

// Stepping on from T2 must reach T3 and pass over the summary task P2 between them. At either end
// of the plan a prompt appears, and at the top the shown task is checked to stay the same.
TEST_F(RelatePanelTest, PreviousAtTheTopSetsTheFlagAndNextCrossesParents)
{
    ModelRelateDlg *d = openOn(p1);
    ASSERT_NE(d, nullptr);
    {
        // Scoped so that the prompt about the top is not among the texts collected further down.
        ModalAnswers answers;
        d->slotPreItem();
        EXPECT_EQ(answers.texts, QStringList{QStringLiteral("已经到达顶部!")});
        EXPECT_EQ(panel->shownRelateTask().id64(), p1.id64());
    }
    panel->m_tvSchedulePlan->setCurrentRecord(t2);
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->shownRelateTask().id64(), t2.id64()) << "the dialog follows the grid";
    // A pending relation of T2 is written when the dialog moves on.
    selectIn(d, {e3});
    // The element goes straight into the pending set. slotRelateModel would write it at once, and
    // then the step to the next task would have nothing left to save.
    d->newEdos().insert(e3->ID(), e3);
    ModalAnswers answers;
    d->slotNextItem();
    // The pending relation is saved without asking the user anything.
    EXPECT_TRUE(answers.texts.isEmpty());
    EXPECT_EQ(panel->shownRelateTask().id64(), t3.id64());
    EXPECT_EQ(d->m_labelItem->text(), QStringLiteral("[T3]"));
    EXPECT_EQ(relatedIds(t2), QList<quint64>{13});
    // T3 is the last task. The collected texts were empty until now, so the list must hold exactly
    // this one prompt.
    d->slotNextItem();
    EXPECT_EQ(answers.texts, QStringList{QStringLiteral("已经到达底部!")});
}

TEST_F(RelatePanelTest, ClearingTwoTasksEmitsOneChangeWithBothAndNoKeepsEverything)
{
    for (const QVTRecord *t : {&t1, &t2}) {
        // The list points to const records, so the values are set through a copy, which is a
        // handle on the same row.
        QVTRecord task = *t;
        task.setAsInteger(QStringLiteral("relate_state"), 2);
        task.setAsUInt64(QStringLiteral("simulate_display_plan_id"), 1);
    }
    relation(t1, e1, 1);
    relation(t2, e2, 1);
    // The current record is set before the rows are selected, since selectRows starts by clearing
    // whatever selection this left behind.
    panel->m_tvSchedulePlan->setCurrentRecord(t1);
    selectRows({t1, t2});
    QSignalSpy changes(panel.get(), &SchedulePlan::sigRelateChanged);
    {
        ModalAnswers answers;
        answers.no();
        QMetaObject::invokeMethod(panel.get(), "slotClearRelate");
        EXPECT_EQ(answers.texts, QStringList{QStringLiteral("是否清除当前关联信息？")});
    }
    // Answering no must leave both relation rows in place and emit nothing.
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(count(QStringLiteral("schedule_edo")), 2);
    ModalAnswers answers;
    answers.yes();
    QMetaObject::invokeMethod(panel.get(), "slotClearRelate");
    // Both tasks travel in a single signal, not one signal each.
    ASSERT_EQ(changes.count(), 1);
    QStringList cleared = names(changes.first().at(0).value<QVTRecordList>());
    // The order of the tasks within the signal is not part of the rule, so it is sorted away.
    cleared.sort();
    EXPECT_EQ(cleared, (QStringList{QStringLiteral("T1"), QStringLiteral("T2")}));
    EXPECT_EQ(count(QStringLiteral("schedule_edo")), 0);
    EXPECT_TRUE(t1.dataIsNull(QStringLiteral("relate_state")));
    EXPECT_TRUE(t2.dataIsNull(QStringLiteral("simulate_display_plan_id")));
    EXPECT_FALSE(panel->m_btnClearRelate->isEnabled());
    // Clearing must not end with the panel's handler on the schedule detached.
    EXPECT_TRUE(panel->scheduleHandlerAttached());
}

TEST_F(RelatePanelTest, ViewerSelectionSelectsTasksOnlyWithInterconnectionOn)
{
    relation(t1, e1, 1);
    relation(t3, e1, 2);
    relation(t2, e2, 1);
    panel->m_tvSchedulePlan->setCurrentRecord(p1);
    const QVector<QVTRecord> before = panel->m_tvSchedulePlan->selectedRecords();
    // Only the keys count here: the node pointers are null, and id 0 matches no relation.
    const QHash<quint64, EdoNode *> nodes{{11, nullptr}, {0, nullptr}};
    panel->selectTasksOfElements(nodes);
    EXPECT_EQ(panel->m_tvSchedulePlan->selectedRecords(), before);
    QList<FloorElements> models;
    // Keeps each payload in order, so last() is what the viewers were told most recently.
    QObject::connect(panel.get(), &SchedulePlan::sigSelectTaskModel, [&](const FloorElements &e) { models << e; });
    panel->m_pckSelectTaskModel->setChecked(true);
    panel->selectTasksOfNodes(nodes);
    QStringList selected;
    for (const QVTRecord &r : panel->m_tvSchedulePlan->selectedRecords())
        selected << r.asString(QStringLiteral("name"));
    // Element 11 is related to T1 in scheme 1 and to T3 in scheme 2, and both are selected: the
    // lookup is not limited to one scheme. T2 holds only element 12 and stays out.
    EXPECT_EQ(selected, (QStringList{QStringLiteral("T1"), QStringLiteral("T3")}));
    // Grid to viewers: the selected tasks' elements by floor; off gives none.
    ASSERT_GE(models.count(), 1);
    selectRows({t1, t2});
    QMetaObject::invokeMethod(panel.get(), "slotSelectTashModel", Q_ARG(int, Qt::Checked));
    // T1 brings 11 and T2 brings 12, both on f1, so they are merged under one floor. T3 is no
    // longer selected and adds nothing.
    EXPECT_EQ(models.last(), (FloorElements{{f1, {11, 12}}}));
    // Switching off sends an empty set instead of staying silent, so viewers do not keep the last
    // one.
    panel->m_pckSelectTaskModel->setChecked(false);
    EXPECT_TRUE(models.last().isEmpty());
}

TEST_F(RelatePanelTest, AFailedWriteShowsTheEngineTextAndKeepsTasksAndPendingChanges)
{
    ModelRelateDlg *d = openOn(t1);
    ASSERT_NE(d, nullptr);
    // Throws as soon as relate_state is written, which breaks the save partway. The handler object
    // has to live for as long as it is attached.
    QVTAfterUpdateFieldEventHandler failing([](IQVTField *, bool) { throw KRVException(QStringLiteral("disk full")); });
    attachAfterUpdateFieldEvent(table(QStringLiteral("schedule")), QStringLiteral("relate_state"), failing.handle(), true,
                                true);
    QSignalSpy changes(panel.get(), &SchedulePlan::sigRelateChanged);
    selectIn(d, {e1});
    {
        ModalAnswers answers;
        d->slotRelateModel();
        EXPECT_EQ(answers.texts, (QStringList{QStringLiteral("disk full"), QStringLiteral("关联成功(1)")}));
    }
    // Detached before the second write, which would otherwise fail in the same way.
    detachAfterUpdateFieldEvent(table(QStringLiteral("schedule")), QStringLiteral("relate_state"), failing.handle(), true);
    // A failed save leaves nothing half done: no relation row, no state, no scheme and no change
    // signal.
    EXPECT_TRUE(relatedIds(t1).isEmpty());
    EXPECT_TRUE(t1.dataIsNull(QStringLiteral("relate_state")));
    EXPECT_TRUE(t1.dataIsNull(QStringLiteral("simulate_display_plan_id")));
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(d->newEdos().keys(), QList<quint64>{11}) << "the pending change is kept";
    // The next write goes through.
    ModalAnswers answers;
    // Nothing is selected or related again, so element 11 can only come from the pending set that
    // survived the failure.
    emit d->sigSave();
    EXPECT_EQ(relatedIds(t1), QList<quint64>{11});
}

} // namespace
