// The relation dialog: relate, cancel and take-over through the viewer's
// selection, closing, keys, the mode, the filter trees and the model
// actions; the repeat-relation dialog and the system tree.
#include "RelateDialogFixture.h"

#include <Edo.h>
#include <EdoTreeView.h>
#include <ElementTypeTreeWidget.h>
#include <RepeatRelateModelDlg.h>
#include <SimModelViewer.h>
#include <SystemTreeWidget.h>
#include <TestPaths.h>
#include <TreeWidget.h>

#include <ContextMenuTableView.h>
#include <ModelAddCmd.h>
#include <ModelEditCmd.h>
#include <ModelLibraryDlg.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <SelectionSet.h>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QVTRecordList.h>

#include <gtest/gtest.h>

namespace {

// Counts the keys a widget receives.
class KeyRecorder : public QObject
{
public:
    // Stores key codes in order of arrival. Returning false lets the event go on to the widget, so
    // recording does not change how the viewer reacts.
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress)
            keys << static_cast<QKeyEvent *>(e)->key();
        return false;
    }
    QList<int> keys;
};

// Works with three elements: a and b share floor f1, type 1001 and segment A, while c differs in
// all three (f2, 2001, segment B). A filter that follows the wrong element therefore shows a
// different id.
class RelateDialogTest : public RelateDialogFixture
{
protected:
    // The elements must exist before openDialog, which files nodes for those it finds at that
    // moment.
    void SetUp() override
    {
        RelateDialogFixture::SetUp();
        mine = plainTask(QStringLiteral("mine"));
        other = plainTask(QStringLiteral("other"));
        a = segmentElement(11, f1, 1001, segA, QStringLiteral("A"));
        b = segmentElement(12, f1, 1001, segA, QStringLiteral("A"));
        c = segmentElement(13, f2, 2001, segB, QStringLiteral("B"), 501);
        openDialog();
    }
    // The owner's load: records of mine current, of other held by "other".
    void load(std::initializer_list<Edo *> own, std::initializer_list<Edo *> theirs)
    {
        // Starting from empty sets lets a test call load once per case without carrying over what
        // the previous case related or took.
        dlg->clearRelations();
        for (Edo *e : own) {
            // The sets are keyed by element id, and itemNames is one map shared by both owners, so
            // an element passed in both lists would end up with the name "other".
            dlg->curRelates().insert(e->ID(), relation(mine, e, 1));
            dlg->itemNames().insert(e->ID(), QStringLiteral("mine"));
        }
        for (Edo *e : theirs) {
            dlg->otherRelates().insert(e->ID(), relation(other, e, 1));
            dlg->itemNames().insert(e->ID(), QStringLiteral("other"));
        }
    }
    QVTRecord mine, other;
    Edo *a = nullptr, *b = nullptr, *c = nullptr;
};

// Element 11 is already in the current set, so relating it again still reports 1 and saves once,
// but it must not turn up among the new elements.
TEST_F(RelateDialogTest, RelatingElementsAlreadyRelatedCountsThemAndChangesNoSet)
{
    load({a}, {});
    select({a});
    QSignalSpy saves(dlg.get(), &ModelRelateDlg::sigSave);
    ModalAnswers answers;
    dlg->slotRelateModel();
    EXPECT_EQ(answers.texts, QStringList{QStringLiteral("关联成功(1)")});
    EXPECT_EQ(saves.count(), 1);
    EXPECT_TRUE(dlg->newEdos().isEmpty());
    EXPECT_EQ(dlg->curRelates().keys(), QList<quint64>{11});
}

TEST_F(RelateDialogTest, NothingSelectedAsksForASelectionAndEmitsNothing)
{
    QSignalSpy saves(dlg.get(), &ModelRelateDlg::sigSave);
    // Both slots share the same guard, so they run through one loop of member pointers.
    // ModalAnswers is created afresh each round, which keeps texts down to that round's single
    // message.
    for (void (ModelRelateDlg::*slot)() : {&ModelRelateDlg::slotRelateModel, &ModelRelateDlg::slotCancelRelateModel}) {
        ModalAnswers answers;
        (dlg.get()->*slot)();
        EXPECT_EQ(answers.texts, QStringList{QStringLiteral("请先选择图元!")});
    }
    EXPECT_EQ(saves.count(), 0);
}

// Selects a, which nobody holds, and b, which the other item holds. a is related in each case; b
// counts only if its row is ticked and the dialog accepted, giving 1 + 1 = 2. With Esc the tick is
// set too, yet b stays with the other item and the message says 1.
TEST_F(RelateDialogTest, TakeOverThroughTheRepeatDialogAcceptedOrDeclined)
{
    struct Case { const char *name; bool accept; bool check; int taken; QString message; };
    const Case cases[] = {{"checked and accepted", true, true, 1, QStringLiteral("关联成功(2)")},
                          {"accepted unchecked", true, false, 0, QStringLiteral("关联成功(1)")},
                          {"Esc", false, true, 0, QStringLiteral("关联成功(1)")}};
    for (const Case &k : cases) {
        load({}, {b});
        select({a, b});
        QStringList seenRows;
        ModalAnswers answers;
        answers.push([&](QWidget *w) {
            auto *repeat = qobject_cast<RepeatRelateModelDlg *>(w);
            // A failed ASSERT here leaves only the lambda, not the test; the checks after the slot
            // call still run.
            ASSERT_NE(repeat, nullptr);
            // The rows are read before anything is ticked, so the expected "e12/other/0" shows
            // that only b is listed and that it starts unticked.
            const QVTTable rows = repeat->repeatTable();
            for (int i = 0; i < rows.recordCount(); ++i)
                seenRows << rows.records(i).asString(QStringLiteral("edo_name")) + QLatin1Char('/')
                                + rows.records(i).asString(QStringLiteral("item_name"))
                                + (rows.records(i).asBoolean(QStringLiteral("relate_cur")) ? QStringLiteral("/1") : QStringLiteral("/0"));
            if (k.check)
                repeat->slotCheckAll();
            if (k.accept)
                repeat->accept();
            else
                QTest::keyClick(repeat, Qt::Key_Escape);
        });
        dlg->slotRelateModel();
        EXPECT_EQ(seenRows, QStringList{QStringLiteral("e12/other/0")}) << k.name;
        EXPECT_EQ(dlg->takenRelates().size(), k.taken) << k.name;
        // b is in exactly one of the two sets: taken 1 leaves 0 with the other item, taken 0
        // leaves 1. It never enters newEdos, which holds just 11.
        EXPECT_EQ(dlg->otherRelates().size(), 1 - k.taken) << k.name;
        EXPECT_EQ(dlg->newEdos().keys(), QList<quint64>{11}) << k.name;
        EXPECT_EQ(answers.texts, QStringList{k.message}) << k.name;
    }
}

TEST_F(RelateDialogTest, CancellingATakenElementGivesItBackAndCancellingNothingStillSaves)
{
    load({}, {b});
    // Puts b in the state a take-over leaves behind, without going through the repeat dialog: its
    // record moves from the other item's set to the taken one.
    dlg->takenRelates().insert(12, dlg->otherRelates().take(12));
    select({b});
    QSignalSpy saves(dlg.get(), &ModelRelateDlg::sigSave);
    {
        ModalAnswers answers;
        dlg->slotCancelRelateModel();
        EXPECT_EQ(answers.texts, QStringList{QStringLiteral("取消成功!")});
    }
    EXPECT_TRUE(dlg->otherRelates().contains(12));
    EXPECT_TRUE(dlg->takenRelates().isEmpty());
    // c has no relation at all. Cancelling it shows no message but still emits sigSave, which
    // brings the count to 2 together with the cancel of b.
    select({c});
    {
        ModalAnswers answers;
        dlg->slotCancelRelateModel();
        EXPECT_TRUE(answers.texts.isEmpty());
    }
    EXPECT_EQ(saves.count(), 2);
}

// Of the three elements only b remains: a is cancelled and c still belongs to the other item. The
// result is grouped by floor, hence f1 with {12} and no entry for f2.
TEST_F(RelateDialogTest, TheRelatedTreeShowsCurrentTakenAndNewButNotRemovedOrOthers)
{
    load({a}, {b, c});
    dlg->takenRelates().insert(12, dlg->otherRelates().take(12));
    select({a});
    ModalAnswers answers;
    dlg->slotCancelRelateModel(); // a goes to the removed set
    EXPECT_EQ(dlg->relationSets().relatedByFloor(), (QHash<quint64, QSet<quint64>>{{f1, {12}}}));
}

// Each row sets up a dialog, closes it and checks the question, the signals and the result. In the
// "Yes" row a relate and moved models lead to the question, and its answer gives one sigSave, one
// sigOk and Accepted. Without a question, the close accepts by itself and saves only when models
// were modified.
TEST_F(RelateDialogTest, ClosePaths)
{
    struct Case
    {
        const char *name;
        bool relate;       // a relate touched the sets
        bool modified;     // placed models changed
        bool ask;
        int answer;        // the question's button, 0 when none is asked
        int saves, oks;
        bool open;         // still shown afterwards
        int result;
    };
    const Case cases[] = {
        {"untouched asks nothing", false, false, true, 0, 0, 0, false, QDialog::Rejected},
        {"no question", true, false, false, 0, 0, 1, false, QDialog::Accepted},
        {"no question, models moved", false, true, false, 0, 1, 1, false, QDialog::Accepted},
        {"Yes", true, true, true, QMessageBox::Yes, 1, 1, false, QDialog::Accepted},
        {"No", true, false, true, QMessageBox::No, 0, 0, false, QDialog::Rejected},
        {"Cancel", true, false, true, QMessageBox::Cancel, 0, 0, true, -1},
    };
    for (const Case &k : cases) {
        // A new dialog per case, since relations, the modified state and the result would
        // otherwise leak into the next row. It goes before its nodes, as in TearDown.
        dlg.reset();
        m_nodes.clear();
        openDialog();
        dlg->setAskOnClose(k.ask);
        if (k.relate) {
            select({a});
            // Takes the success message of the relate. Its scope ends with this block, so the
            // message does not show up in the answers checked below.
            ModalAnswers quiet;
            dlg->slotRelateModel();
        }
        dlg->setModified(k.modified);
        dlg->show();
        // The spies start after the relate step, whose own sigSave would otherwise be counted as
        // one made by closing.
        QSignalSpy saves(dlg.get(), &ModelRelateDlg::sigSave);
        QSignalSpy oks(dlg.get(), &ModelRelateDlg::sigOk);
        ModalAnswers answers;
        // An answer is queued only where the question is expected. In the other rows texts must
        // stay empty, so an unexpected question fails the check.
        if (k.answer)
            answers.push([&](QWidget *w) {
                auto *box = qobject_cast<QMessageBox *>(w);
                ASSERT_NE(box, nullptr);
                box->button(QMessageBox::StandardButton(k.answer))->click();
            });
        // -1 is neither Rejected (0) nor Accepted (1), so a close that sets no result cannot pass
        // as a rejection.
        dlg->setResult(-1);
        dlg->close();
        EXPECT_EQ(answers.texts, k.answer ? QStringList{QStringLiteral("是否应用?")} : QStringList()) << k.name;
        EXPECT_EQ(saves.count(), k.saves) << k.name;
        EXPECT_EQ(oks.count(), k.oks) << k.name;
        EXPECT_EQ(dlg->isVisible(), k.open) << k.name;
        // After Cancel the dialog is still open and has no final result, so its -1 in the table is
        // not compared.
        if (!k.open) {
            EXPECT_EQ(dlg->result(), k.result) << k.name;
        }
    }
}

// QDialog by itself rejects on Escape and may press a default button on Return. Here both keys
// have to arrive at the viewer, where commands use Escape to end, and the dialog must stay
// visible.
TEST_F(RelateDialogTest, EscReachesTheViewerAndLeavesTheDialogOpen)
{
    dlg->show();
    KeyRecorder recorder;
    dlg->modelViewer()->installEventFilter(&recorder);
    dlg->setFocus();
    for (int key : {Qt::Key_Escape, Qt::Key_Return}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        // sendEvent delivers straight to the dialog and returns after handling, so the result does
        // not depend on window focus or on a running event loop.
        QApplication::sendEvent(dlg.get(), &press);
    }
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(recorder.keys, (QList<int>{Qt::Key_Escape, Qt::Key_Return}));
    dlg->modelViewer()->removeEventFilter(&recorder);
}

// Only 1 means the segment mode. State 0 is taken as the floor mode and reads back as 2, which is
// why the expected relateState is 1 or 2 and not the value that was set. The last row sets 0 again
// on a dialog that has already been through both modes.
TEST_F(RelateDialogTest, RelateStateSetsTheModeAndTheCopyButton)
{
    struct Case { int state; bool segment; bool copyEnabled; const char *tab; };
    const Case cases[] = {{0, false, false, "楼层-构件类型"},
                          {1, true, true, "流水段-构件类型"},
                          {2, false, false, "楼层-构件类型"},
                          {0, false, false, "楼层-构件类型"}};
    for (const Case &k : cases) {
        dlg->setRelateState(k.state);
        EXPECT_EQ(dlg->m_btnSegment->isChecked(), k.segment) << k.state;
        EXPECT_EQ(dlg->m_btnBuildingFloor->isChecked(), !k.segment) << k.state;
        EXPECT_EQ(dlg->relateState(), k.segment ? 1 : 2) << k.state;
        EXPECT_EQ(dlg->m_copyRelate->isEnabled(), k.copyEnabled) << k.state;
        EXPECT_EQ(dlg->m_tabWidght->tabText(0), QString::fromUtf8(k.tab)) << k.state;
    }
}

TEST_F(RelateDialogTest, SlicesShowInTheSegmentModeOnlyWhenAllowed)
{
    struct Case { bool allowed; int state; bool slices; };
    // The four rows are the full combination of the permission and the two modes; only permission
    // together with state 1 shows slices.
    for (const Case k : {Case{true, 1, true}, Case{true, 2, false}, Case{false, 1, false}, Case{false, 2, false}}) {
        dlg->setShowSliceInSegment(k.allowed);
        dlg->setRelateState(k.state);
        EXPECT_EQ(dlg->modelViewer()->isShowSliceEdo(), k.slices) << k.allowed << " " << k.state;
    }
}

// A count of 0 means that placing ended without a model: no message, no save. With 2 the count
// goes into the message and a single sigSave follows, not one per model.
TEST_F(RelateDialogTest, PlacedModelsAddedReportOnceAndNoneReportNothing)
{
    QSignalSpy saves(dlg.get(), &ModelRelateDlg::sigSave);
    {
        ModalAnswers answers;
        dlg->onModelsAdded(0);
        EXPECT_TRUE(answers.texts.isEmpty());
        EXPECT_EQ(saves.count(), 0);
    }
    ModalAnswers answers;
    dlg->onModelsAdded(2);
    EXPECT_EQ(answers.texts, QStringList{QStringLiteral("关联成功(2)")});
    EXPECT_EQ(saves.count(), 1);
}

TEST_F(RelateDialogTest, ModelActionsOnlyForSelectionsOfPlacedModels)
{
    // These come after openDialog, so they have no node yet; nodeOf files one when the selection
    // is built below.
    Edo *placed1 = segmentElement(90001, 111, 50000, 0, QString());
    Edo *placed2 = segmentElement(90002, 111, 50000, 0, QString());
    struct Case { const char *name; QList<Edo *> selection; bool enabled; };
    // One ordinary element in the selection is enough to disable the three actions, even next to a
    // placed model, and an empty selection disables them as well.
    const Case cases[] = {{"one placed model", {placed1}, true},
                          {"two placed models", {placed1, placed2}, true},
                          {"a placed model and an element", {placed1, a}, false},
                          {"an element", {a}, false},
                          {"nothing", {}, false}};
    for (const Case &k : cases) {
        QHash<quint64, EdoNode *> nodes;
        for (Edo *e : k.selection)
            nodes.insert(e->ID(), nodeOf(e));
        property.calls.clear();
        dlg->slotSelectNodes(nodes);
        for (QAction *act : {dlg->m_actMove, dlg->m_actRotate, dlg->m_actScale})
            EXPECT_EQ(act->isEnabled(), k.enabled) << k.name;
        // The panel is first cleared with id 0 on each selection change. Only a single selected
        // element is then shown, whether placed or not: selecting a gives "id:0", "edo:11", and
        // two placed models give just "id:0".
        QStringList expected{QStringLiteral("id:0")};
        if (k.selection.size() == 1)
            expected << QStringLiteral("edo:%1").arg(k.selection.first()->ID());
        EXPECT_EQ(property.calls, expected) << k.name;
    }
}

TEST_F(RelateDialogTest, MoveRotateAndScaleRunOnTheSelectedPlacedModelAndEscPutsItBack)
{
    Edo *placed = segmentElement(90001, 111, 50000, 0, QString());
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    // Both steps are needed: the selection set is what the command picks its nodes from, and
    // slotSelectNodes is what enables the actions.
    select({placed});
    EdoNode *node = nodeOf(placed);
    QHash<quint64, EdoNode *> chosen{{placed->ID(), node}};
    dlg->slotSelectNodes(chosen);
    // A node may have no transform; a default matrix then stands for it here and in the comparison
    // at the end, so gaining an equal one does not count as a change.
    const vgx::CMatrix4f before = node->GetTransform() ? *node->GetTransform() : vgx::CMatrix4f();
    struct Case { QAction *action; const wchar_t *command; };
    const Case cases[] = {{dlg->m_actMove, L"MoveModel"}, {dlg->m_actRotate, L"RotateModel"}, {dlg->m_actScale, L"ScaleModel"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromWCharArray(c.command).toStdString());
        // Checked in each round, because ending the previous command must leave the actions
        // enabled for the same selection.
        ASSERT_TRUE(c.action->isEnabled());
        c.action->trigger();
        auto *cmd = dynamic_cast<ModelEditCmd *>(dlg->modelViewer()->commandManager()->GetActiveCommand());
        ASSERT_NE(cmd, nullptr);
        EXPECT_EQ(cmd->Name(), std::wstring(c.command));
        // The command took the dialog's viewer and its selection.
        EXPECT_EQ(cmd->selectedNodes().keys(), QList<quint64>{placed->ID()});
        // Escape goes to the viewer itself. It has to end the command and restore the transform,
        // otherwise the next round would start from a moved model.
        QTest::keyClick(dlg->modelViewer(), Qt::Key_Escape);
        EXPECT_FALSE(dlg->modelViewer()->commandManager()->IsCommandActive(c.command));
        EXPECT_EQ(node->GetTransform() ? *node->GetTransform() : vgx::CMatrix4f(), before);
    }
}

// The argument maps a floor to its element ids. The property panel is called only when the total
// is one: two ids on one floor, or one id on each of two floors, leave it alone.
TEST_F(RelateDialogTest, HighlightOfOneElementShowsItsProperties)
{
    dlg->slotHighLightEdos({{f1, {11}}});
    EXPECT_EQ(property.calls, QStringList{QStringLiteral("id:11")});
    property.calls.clear();
    dlg->slotHighLightEdos({{f1, {11, 12}}});
    dlg->slotHighLightEdos({{f1, {11}}, {f2, {13}}});
    EXPECT_TRUE(property.calls.isEmpty());
}

TEST_F(RelateDialogTest, ItemNavigationCanBeHiddenForTrackingItems)
{
    // isVisible is false for child widgets of a dialog that is not shown, so without this the
    // checks below would pass even if nothing were hidden.
    dlg->show();
    dlg->setItemNavigationVisible(false);
    for (QWidget *w : std::initializer_list<QWidget *>{dlg->m_preItem, dlg->m_nextItem, dlg->m_lblCurTask,
                                                       dlg->m_labelItem, dlg->m_relateOtherModel})
        EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
    for (QAction *act : {dlg->m_actMove, dlg->m_actRotate, dlg->m_actScale})
        EXPECT_FALSE(act->isVisible());
    // The name is still written into the hidden label, with brackets added around it.
    dlg->setCurrentItemName(QStringLiteral("T1"));
    EXPECT_EQ(dlg->m_labelItem->text(), QStringLiteral("[T1]"));
}

// The owner answers through the signal's bool reference: true means there is no further item in
// that direction, and the dialog then reports the top or the bottom. With false no message
// appears.
TEST_F(RelateDialogTest, PreviousAndNextAskTheOwnerAndReportTheEnd)
{
    struct Case { bool next; bool end; QStringList texts; };
    for (const Case &k : {Case{false, true, {QStringLiteral("已经到达顶部!")}}, Case{true, true, {QStringLiteral("已经到达底部!")}},
                          Case{true, false, {}}}) {
        // The connection is direct, so the lambda has set end by the time the slot goes on to read
        // it.
        QMetaObject::Connection link = k.next
            ? QObject::connect(dlg.get(), &ModelRelateDlg::sigNextItem, [&](bool &end) { end = k.end; })
            : QObject::connect(dlg.get(), &ModelRelateDlg::sigPreItem, [&](bool &end) { end = k.end; });
        ModalAnswers answers;
        k.next ? dlg->slotNextItem() : dlg->slotPreItem();
        EXPECT_EQ(answers.texts, k.texts);
        // The second and third rounds use the same signal. A link left in place would answer again
        // with the k of an earlier round.
        QObject::disconnect(link);
    }
}

TEST_F(RelateDialogTest, FloorTreeListsBuildingsThenSiteFiles)
{
    // S has order 0, the lowest of the three, yet stands last: orders sort the buildings among
    // themselves, and site files follow as a block. Opening without sites drops S and keeps the
    // rest.
    EXPECT_EQ(topTexts(dlg->m_floorTreeWidget), (QStringList{QStringLiteral("B2"), QStringLiteral("B1"), QStringLiteral("S")}));
    dlg.reset();
    m_nodes.clear();
    openDialog(false);
    EXPECT_EQ(topTexts(dlg->m_floorTreeWidget), (QStringList{QStringLiteral("B2"), QStringLiteral("B1")}));
}

TEST_F(RelateDialogTest, AnEmptySegmentGroupStaysALeafAndSegmentsFollowTheirOrder)
{
    EXPECT_EQ(topTexts(dlg->m_treeSegment), (QStringList{QStringLiteral("G"), QStringLiteral("E")}));
    QTreeWidgetItem *g = dlg->m_treeSegment->topLevelItem(0);
    ASSERT_EQ(g->childCount(), 2);
    EXPECT_EQ(g->child(0)->text(0), QStringLiteral("B"));
    EXPECT_EQ(g->child(1)->text(0), QStringLiteral("A"));
    EXPECT_EQ(dlg->m_treeSegment->topLevelItem(1)->childCount(), 0);
    QSet<quint64> leaves;
    dlg->m_treeSegment->collectLeafIds(leaves, 2);
    // E has no segments, so its own id is collected as a leaf. A group with children, such as G,
    // contributes its segments instead.
    EXPECT_TRUE(leaves.contains(groupE));
}

// With nothing related, syncing in the segment mode unchecks the segment tree but must not touch
// the floor tree, whose checks belong to the other mode. Passing 1 to collectLeafIds gathers the
// checked leaves, so all three floors and the site come back.
TEST_F(RelateDialogTest, SyncWithoutRelationsClearsTheSegmentTreesAndKeepsTheFloorChecks)
{
    dlg->setRelateState(1);
    dlg->m_treeSegment->setAllCheckState(Qt::Checked);
    dlg->m_floorTreeWidget->setAllCheckState(Qt::Checked);
    dlg->syncFiltersToRelations();
    QSet<quint64> segments, floors;
    dlg->m_treeSegment->collectLeafIds(segments, 1);
    dlg->m_floorTreeWidget->collectLeafIds(floors, 1);
    EXPECT_TRUE(segments.isEmpty());
    EXPECT_EQ(floors, (QSet<quint64>{f1, f2, f3, site}));
}

TEST_F(RelateDialogTest, SyncChecksTheFloorsTypesSegmentsAndSystemsOfTheRelations)
{
    struct Case { int state; QSet<quint64> masters; };
    // Only c is related, so the floor mode must check f2 and the segment mode segment B, with type
    // 2001 in the type tree of either mode.
    for (const Case &k : {Case{2, {f2}}, Case{1, {segB}}}) {
        load({c}, {});
        dlg->setRelateState(k.state);
        dlg->syncFiltersToRelations();
        QSet<quint64> masters, types;
        (k.state == 1 ? dlg->m_treeSegment : dlg->m_floorTreeWidget)->collectLeafIds(masters, 1);
        (k.state == 1 ? dlg->m_elementTypeTreeSegment : dlg->m_elementTypeTreeWidget)->collectLeafIds(types, 1);
        EXPECT_EQ(masters, k.masters) << k.state;
        EXPECT_EQ(types, QSet<quint64>{2001}) << k.state;
    }
}

// Two separate ways of hiding: elements of other items change their node's visibility, while
// hiding the selection sets the node's hide flag and empties the selection.
TEST_F(RelateDialogTest, HidingTheOtherItemsElementsFollowsTheCheckBox)
{
    load({a}, {b});
    dlg->m_chkHideRelate->setChecked(true);
    dlg->slotHideRelate();
    EXPECT_FALSE(nodeOf(b)->IsVisible());
    dlg->slotCancedHide();
    EXPECT_TRUE(nodeOf(b)->IsVisible());
    select({a});
    dlg->slotHideEdo();
    EXPECT_TRUE(nodeOf(a)->isHide());
    EXPECT_EQ(dlg->modelViewer()->getSelectionSet()->Count(), 0);
    // Clearing the relations also lifts the hide flag, so an element hidden under one item does
    // not stay hidden for the next.
    dlg->clearRelations();
    EXPECT_FALSE(nodeOf(a)->isHide());
}

TEST_F(RelateDialogTest, ScreenshotsInBothModes)
{
    load({a, c}, {b});
    dlg->resize(1268, 757);
    dlg->show();
    for (int state : {2, 1}) {
        dlg->setRelateState(state);
        dlg->syncFiltersToRelations();
        // Runs the event loop for a moment so that layout and viewer can settle after the mode
        // change before the picture is taken.
        QTest::qWait(50);
        EXPECT_TRUE(dlg->grab().save(testsupport::artifactPath(
            QStringLiteral("schedule-relate-dialog-%1.png").arg(state == 1 ? QStringLiteral("segment") : QStringLiteral("floor")))));
    }
}

// Tests the repeat dialog alone, with rows written straight into its table, so neither the
// relation dialog nor a viewer is needed.
class RepeatDialogTest : public RelationFixture
{
protected:
    void fill(RepeatRelateModelDlg &dlg, int rows)
    {
        // t refers to the dialog's own table: rows appended here are the ones that checks reads
        // back through a new repeatTable() call.
        QVTTable t = dlg.repeatTable();
        for (int i = 0; i < rows; ++i) {
            QVTRecord r = t.newRecord();
            r.setAsUInt64(QStringLiteral("edo_id"), quint64(i + 1));
            r.setAsString(QStringLiteral("edo_name"), QStringLiteral("墙%1").arg(i + 1));
            r.setAsString(QStringLiteral("item_name"), QStringLiteral("一层墙体浇筑"));
            r.setAsBoolean(QStringLiteral("relate_cur"), false);
            t.append(r);
        }
    }
    static QList<bool> checks(RepeatRelateModelDlg &dlg)
    {
        QList<bool> out;
        for (int i = 0; i < dlg.repeatTable().recordCount(); ++i)
            out << dlg.repeatTable().records(i).asBoolean(QStringLiteral("relate_cur"));
        return out;
    }
};

// Closing the window counts as accepting, unlike a plain QDialog, which rejects on close. Only
// Escape rejects, and a relate then leaves the listed elements with their owners.
TEST_F(RepeatDialogTest, CloseAcceptsAndEscRejects)
{
    {
        RepeatRelateModelDlg dlg;
        dlg.show();
        dlg.close();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
    RepeatRelateModelDlg dlg;
    dlg.show();
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
}

// Each step builds on the ticks left by the one before: nothing selected changes nothing, then all
// on, the second row off, and all off regardless of the selection.
TEST_F(RepeatDialogTest, MenusWorkOnTheSelectionOrOnEveryRow)
{
    RepeatRelateModelDlg dlg;
    fill(dlg, 3);
    dlg.show();
    // The action is looked up by its menu text; the check keeps a changed text from ending in a
    // call through a null pointer.
    ASSERT_NE(dlg.grid()->menuAction(QStringLiteral("勾选选中")), nullptr);
    dlg.grid()->menuAction(QStringLiteral("勾选选中"))->trigger();
    EXPECT_EQ(checks(dlg), (QList<bool>{false, false, false})) << "no selection";
    dlg.grid()->menuAction(QStringLiteral("勾选全部"))->trigger();
    EXPECT_EQ(checks(dlg), (QList<bool>{true, true, true}));
    const QModelIndex second = dlg.grid()->treeIndex(dlg.repeatTable().records(1), 1);
    ASSERT_TRUE(second.isValid());
    // Replaces any earlier selection and takes the whole row, so only record 1 loses its tick and
    // the result is true, false, true.
    dlg.grid()->selectionModel()->select(second, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    dlg.grid()->menuAction(QStringLiteral("取消勾选选中"))->trigger();
    EXPECT_EQ(checks(dlg), (QList<bool>{true, false, true}));
    dlg.grid()->menuAction(QStringLiteral("取消勾选全部"))->trigger();
    EXPECT_EQ(checks(dlg), (QList<bool>{false, false, false}));
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("重复关联图元列表"));
    EXPECT_TRUE(dlg.grab().save(testsupport::artifactPath(QStringLiteral("schedule-repeat-relate.png"))));
}

// Sets up systems of specialties 2 and 3. System 100 is the parent of 101 and 102 and is itself
// linked to no floor; it can appear only through its children. Floor f1 has 101, 102 and 103,
// floor f2 only 104.
class SystemTreeTest : public RelationFixture
{
protected:
    void SetUp() override
    {
        RelationFixture::SetUp();
        addSpecialty(2, QStringLiteral("给排水"));
        addSpecialty(3, QStringLiteral("电气"));
        const quint64 b = building(QStringLiteral("B"), 1);
        f1 = floor(b, QStringLiteral("1F"), 1);
        f2 = floor(b, QStringLiteral("2F"), 2);
        system(100, 2, QStringLiteral("给水"), 1);
        system(101, 2, QStringLiteral("冷水"), 2, 100);
        system(102, 2, QStringLiteral("热水"), 3, 100);
        system(103, 3, QStringLiteral("照明"), 1);
        system(104, 2, QStringLiteral("雨水"), 4);
        floorSystem(f1, 101);
        floorSystem(f1, 102);
        floorSystem(f1, 103);
        floorSystem(f2, 104);
    }
    static QStringList shape(const TreeWidget &tree)
    {
        QStringList out;
        // Written as std::function because the lambda calls itself. Depth becomes two spaces per
        // level, so one string list captures both order and nesting.
        std::function<void(QTreeWidgetItem *, int)> walk = [&](QTreeWidgetItem *item, int depth) {
            out << QString(depth * 2, QLatin1Char(' ')) + item->text(0);
            for (int i = 0; i < item->childCount(); ++i)
                walk(item->child(i), depth + 1);
        };
        for (int i = 0; i < tree.topLevelItemCount(); ++i)
            walk(tree.topLevelItem(i), 0);
        return out;
    }
    quint64 f1 = 0, f2 = 0;
};

TEST_F(SystemTreeTest, FloorsAndSpecialtiesDecideWhichSystemsShow)
{
    struct Case { const char *name; QSet<quint64> floors; QSet<quint64> types; QStringList shape; };
    // A specialty shows when a checked type falls into it, and the types follow the thousands:
    // 2001 belongs to 2, and 3001 and 3999 to 3. An empty floor set or an empty type set gives an
    // empty tree. Adding f2 brings in system 104, which sorts behind 100 by its order 4.
    const Case cases[] = {
        {"no floor", {}, {2001, 3001}, {}},
        {"no element type", {f1, f2}, {}, {}},
        {"shared parent", {f1}, {2001}, {QStringLiteral("给排水"), QStringLiteral("  给水"), QStringLiteral("    冷水"),
                                          QStringLiteral("    热水")}},
        {"two specialties", {f1}, {2001, 3999},
         {QStringLiteral("给排水"), QStringLiteral("  给水"), QStringLiteral("    冷水"), QStringLiteral("    热水"),
          QStringLiteral("电气"), QStringLiteral("  照明")}},
        {"specialty without a checked type", {f1}, {3001}, {QStringLiteral("电气"), QStringLiteral("  照明")}},
        {"two floors", {f1, f2}, {2001},
         {QStringLiteral("给排水"), QStringLiteral("  给水"), QStringLiteral("    冷水"), QStringLiteral("    热水"),
          QStringLiteral("  雨水")}},
    };
    for (const Case &k : cases) {
        // A new tree per case, since a tree remembers its checks across rebuilds.
        SystemTreeWidget tree;
        tree.slotBuildSystemTree(k.floors, k.types);
        EXPECT_EQ(shape(tree), k.shape) << k.name;
    }
}

TEST_F(SystemTreeTest, EverySystemComesCheckedUntilTheUserTouchesTheTree)
{
    SystemTreeWidget tree;
    tree.slotBuildSystemTree({f1}, {2001});
    QSet<quint64> checked;
    tree.collectLeafIds(checked, 1);
    // Parent 100 is missing because only leaves are collected.
    EXPECT_EQ(checked, (QSet<quint64>{101, 102}));
    // The user unchecks "冷水"; the types change, the check stays.
    QTreeWidgetItem *cold = tree.topLevelItem(0)->child(0)->child(0);
    ASSERT_EQ(cold->text(0), QStringLiteral("冷水"));
    cold->setCheckState(0, Qt::Unchecked);
    // This rebuild passes types only and relies on the floors of the previous call. Type 3001 adds
    // system 103 from f1, and it comes unchecked because a check was changed before, so 102
    // remains the only one.
    tree.slotBuildSysTree({2001, 3001});
    checked.clear();
    tree.collectLeafIds(checked, 1);
    EXPECT_EQ(checked, QSet<quint64>{102});
    tree.slotBuildSystemTree({f1, f2}, {2001});
    checked.clear();
    tree.collectLeafIds(checked, 1);
    EXPECT_EQ(checked, QSet<quint64>{102}) << "a new system comes unchecked after a touch";
}

TEST_F(RelateDialogTest, PlacingModelsRunsTheViewersAddModelCommandWithTheDialogAsOwner)
{
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    QSignalSpy saves(dlg.get(), &ModelRelateDlg::sigSave);
    ModalAnswers answers;
    // Goes through the real button, so the link from the dialog to the viewer's command is tested
    // as well.
    QTest::mouseClick(dlg->m_relateOtherModel, Qt::LeftButton);
    auto *cmd = dynamic_cast<ModelAddCmd *>(dlg->modelViewer()->commandManager()->GetActiveCommand());
    ASSERT_NE(cmd, nullptr);
    ASSERT_NE(cmd->library(), nullptr);
    EXPECT_TRUE(cmd->library()->isVisible());
    cmd->library()->slotClose(); // nothing placed: the command ends and reports 0
    // Lets events still pending after the close run, so the command has ended before the checks.
    QTest::qWait(20);
    // Compares addresses only; cmd must not be dereferenced here, as the command may be gone once
    // it has ended.
    EXPECT_NE(dlg->modelViewer()->commandManager()->GetActiveCommand(), static_cast<vgx::CCommand *>(cmd));
    EXPECT_EQ(saves.count(), 0);
    EXPECT_TRUE(answers.texts.isEmpty());
}

} // namespace
