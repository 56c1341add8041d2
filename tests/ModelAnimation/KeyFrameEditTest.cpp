/*
 * Tests the key frame dock as a whole: play control, time scale, grouping, deleting, key frame
 * commands, joins and reordering. The dock, its tree, its time line and the document each hold
 * part of the same state, so most tests act on one of them and compare the others, often as
 * outline strings such as "g(a,b),c". Play runs on the shared AniDriver with a clock the fixture
 * owns, so time passes only through tick(). Commands that open a dialog need their answer arranged
 * before the call.
 */
#include "ViewTestSupport.h"

#include <AniActionCamera.h>
#include <AniActionKinds.h>
#include <AniActionTransfrom.h>
#include <AniDriver.h>
#include <CtrlTimerLine.h>
#include <CtrlTimerLinePlane.h>
#include <CtrlTimerLineScale.h>
#include <KeyFrameEdit.h>
#include <KeyFrameTreeView.h>
#include <KeyFrameTreeViewModel.h>
#include <MessageBoxes.h>
#include <NodeElementRename.h>
#include <PlaneItem.h>
#include <TimeFrameLineEdit.h>
#include <TimeLineModel.h>

#include <QApplication>
#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStandardItem>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

namespace {

// The dialog blocks the slot that opens it, so this has to be called first; the answer runs once
// the dialog is up. The name is captured by value because this function has returned by then.
void answerGroupName(const QString &name)
{
    whenModal([name](QWidget *w) {
        auto *input = qobject_cast<QInputDialog *>(w);
        ASSERT_TRUE(input);
        input->setTextValue(name);
        input->accept();
    });
}

class KeyFrameEditTest : public DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        setMessageBoxesUnattended(true);
        // The driver is one instance for all tests: a run or speed left over from an earlier test
        // would change the times expected here.
        AniDriver::instance().stop();
        AniDriver::instance().setSpeed(1.0);
        AniDriver::instance().setClock([this] { return clock; });
        dock = std::make_unique<KeyFrameEdit>();
        dock->resize(1048, 400);
    }
    void TearDown() override
    {
        // The driver is stopped and its clock taken away while the fixture still exists, because
        // the clock lambda holds this; the dock goes after that.
        AniDriver::instance().stop();
        AniDriver::instance().setClock(nullptr);
        dock.reset();
        setMessageBoxesUnattended(false);
        DocumentFixture::TearDown();
    }
    // Lets 20 ms pass on the driver's clock and ticks once.
    void tick()
    {
        clock += 20;
        AniDriver::instance().tick();
    }
    AniActionTransfrom *addMove(const QString &name, uint32_t start, uint32_t end)
    {
        auto *a = new AniActionTransfrom(AniKindMove, start, end);
        a->setName(name);
        doc->addAction(a, true);
        return a;
    }
    // Replaces the tree's selection: selectActionRow() adds to what is selected, so the old rows
    // have to be cleared first.
    void select(std::initializer_list<const AniAction *> actions)
    {
        dock->tree()->clearSelectionAndNotify();
        for (const AniAction *a : actions)
            dock->tree()->selectActionRow(int(a->id()));
    }

    int64_t clock = 1000;
    std::unique_ptr<KeyFrameEdit> dock;
};

TEST_F(KeyFrameEditTest, PlayHaltsAtTheEndOfTheLastActionAndStartsOverFromThere)
{
    addMove("a", 0, 100);
    addMove("b", 40, 150);
    dock->playButton()->click();
    // The bound only keeps a run that fails to halt from looping forever: 20 ticks make 400 ms,
    // well past the end at 150.
    for (int i = 0; i < 20 && AniDriver::instance().isPlaying(); ++i)
        tick();
    EXPECT_FALSE(AniDriver::instance().isPlaying());
    EXPECT_EQ(dock->currentTime(), 150u);
    EXPECT_EQ(doc->currentTime(), 150u);
    EXPECT_EQ(dock->timeLine()->plane()->indicator(), 150u);
    EXPECT_EQ(dock->playButton()->toolTip(), QStringLiteral("播放"));
    EXPECT_TRUE(dock->currentFrameEdit()->isEnabled());
    // Play at the end starts from the beginning.
    dock->playButton()->click();
    EXPECT_TRUE(AniDriver::instance().isPlaying());
    // The first tick after a start shows the start position itself and the second one 20 ms, so 20
    // proves that play began at 0 and not at 150.
    tick();
    tick();
    EXPECT_EQ(dock->currentTime(), 20u);
}

TEST_F(KeyFrameEditTest, PlayPausesAndResumesFromThePausedTime)
{
    addMove("a", 0, 5000);
    EXPECT_EQ(dock->playButton()->shortcut(), QKeySequence(Qt::Key_Space));
    QSignalSpy stops(dock.get(), &KeyFrameEdit::sigStopEditCommand);
    dock->playButton()->click();
    EXPECT_TRUE(AniDriver::instance().isPlaying());
    EXPECT_EQ(dock->playButton()->toolTip(), QStringLiteral("停止"));
    EXPECT_FALSE(dock->currentFrameEdit()->isEnabled());
    for (int i = 0; i < 11; ++i)
        tick();
    // A tick shows the position before its own step: 10 steps of 20 ms.
    EXPECT_EQ(dock->currentTime(), 200u);
    EXPECT_EQ(doc->currentTime(), 200u);
    EXPECT_EQ(dock->timeLine()->plane()->indicator(), 200u);
    // 200 ms reads as 20 in the last field, which therefore counts in units of 10 ms.
    EXPECT_EQ(dock->currentFrameEdit()->displayText(), "00:00:00:20");
    EXPECT_GE(stops.count(), 11);

    dock->playButton()->click();
    EXPECT_FALSE(AniDriver::instance().isPlaying());
    EXPECT_EQ(dock->playButton()->toolTip(), QStringLiteral("播放"));
    EXPECT_TRUE(dock->currentFrameEdit()->isEnabled());

    // Resumes at the document's time.
    dock->playButton()->click();
    // The pause showed 200, though the eleventh tick had already stepped on to 220. Resuming from
    // the document's 200 gives 200 and then 220 on these two ticks; going on from the driver's own
    // position would give 240.
    tick();
    tick();
    EXPECT_EQ(dock->currentTime(), 220u);

    // Moving the indicator stops play and resets the button.
    dock->timeLine()->onIndicatorMoved(size_t(1000));
    EXPECT_FALSE(AniDriver::instance().isPlaying());
    EXPECT_EQ(dock->playButton()->toolTip(), QStringLiteral("播放"));
    EXPECT_TRUE(dock->currentFrameEdit()->isEnabled());
    EXPECT_EQ(dock->currentTime(), 1000u);

    dock->playButton()->click();
    tick();
    // Unlike a pause, a stop goes back to 0, here from a run that was resumed at 1000.
    dock->slotStop();
    EXPECT_EQ(dock->currentTime(), 0u);
    EXPECT_EQ(doc->currentTime(), 0u);
    EXPECT_EQ(dock->timeLine()->plane()->indicator(), 0u);
}

TEST_F(KeyFrameEditTest, ToStartGoesToZeroAndNextStepsASecondWithoutUpperBound)
{
    EXPECT_EQ(dock->toStartButton()->toolTip(), QStringLiteral("回到开始"));
    // Next adds exactly 1000 ms and does not round to a full second: 2300 becomes 3300. No action
    // is added here, so 3600000 going to 3601000 shows that the end of the animation is no limit
    // either.
    const struct {
        size_t from;
        bool next;
        uint32_t to;
    } cases[] = {{500, false, 0},  {0, false, 0},        {2300, true, 3300},
                 {2300, false, 0}, {3600000, false, 0}, {3600000, true, 3601000}};
    for (const auto &c : cases) {
        dock->setKeyFrameIndicator(c.from);
        if (c.next)
            dock->slotNextFrame();
        else
            dock->toStartButton()->click();
        EXPECT_EQ(doc->currentTime(), c.to) << c.from;
        EXPECT_EQ(dock->currentTime(), c.to) << c.from;
        EXPECT_EQ(dock->timeLine()->plane()->indicator(), c.to) << c.from;
    }
}

TEST_F(KeyFrameEditTest, ToStartDuringPlayStopsAtTheStart)
{
    addMove("a", 0, 5000);
    dock->playButton()->click();
    for (int i = 0; i < 6; ++i)
        tick();
    // Six ticks show 100 ms; without this check the zeros below would also hold if play had never
    // moved.
    ASSERT_GT(dock->currentTime(), 0u);
    dock->toStartButton()->click();
    EXPECT_FALSE(AniDriver::instance().isPlaying());
    EXPECT_EQ(dock->currentTime(), 0u);
    EXPECT_EQ(doc->currentTime(), 0u);
    EXPECT_EQ(dock->playButton()->toolTip(), QStringLiteral("播放"));
    EXPECT_TRUE(dock->currentFrameEdit()->isEnabled());
}

TEST_F(KeyFrameEditTest, SpeedsAndTheTimeScale)
{
    // Milliseconds per tick for each entry of the speed box, 20 being the default at index 2. The
    // entry 0.2x gives 0.2 * 20 = 4.
    const int steps[] = {4, 10, 20, 30, 40, 80, 120, 160};
    ASSERT_EQ(dock->speedBox()->count(), 8);
    EXPECT_EQ(dock->speedBox()->currentIndex(), 2);
    EXPECT_EQ(dock->speedBox()->itemText(0), "0.2x");
    for (int i = 0; i < 8; ++i) {
        dock->speedBox()->setCurrentIndex(i);
        EXPECT_EQ(AniDriver::instance().step(), steps[i]) << i;
    }
    dock->speedBox()->setCurrentIndex(2);
    std::vector<int> slower;
    for (int i = 0; i < 4; ++i) {
        dock->slotDeceleraton();
        slower.push_back(AniDriver::instance().step());
    }
    // Each call takes off 5 ms, from 20 to 15, 10 and 5; the fourth would reach 0, where time
    // would stand still, and is held at 1.
    EXPECT_EQ(slower, (std::vector<int>{15, 10, 5, 1}));
    dock->speedBox()->setCurrentIndex(7);
    for (int i = 0; i < 10; ++i)
        dock->slotAcceleraton();
    EXPECT_EQ(AniDriver::instance().step(), 300);

    EXPECT_EQ(dock->timelineSlider()->value(), 3);
    EXPECT_EQ(dock->timeLine()->model()->msPerTick(), 1000.f);
    EXPECT_EQ(dock->scaleValueLabel()->text(), "100%");
    // The argument is a change of the slider's index, not a new index: 3 - 3 = 0 is the finest
    // scale with 100 ms per tick, a further -1 would leave the range, and 0 + 7 = 7 is the scale
    // with 16000 ms.
    dock->slotTimeLineScalingChanged(-3);
    EXPECT_EQ(dock->timeLine()->model()->msPerTick(), 100.f);
    EXPECT_EQ(dock->scaleValueLabel()->text(), "10%");
    dock->slotTimeLineScalingChanged(-1); // out of range: nothing
    EXPECT_EQ(dock->timelineSlider()->value(), 0);
    dock->slotTimeLineScalingChanged(7);
    EXPECT_EQ(dock->timeLine()->model()->msPerTick(), 16000.f);
}

TEST_F(KeyFrameEditTest, TheTimeScaleFitsTheAnimationAndTheMagnifiersStepIt)
{
    // The scale's width is read below, so the dock has to be laid out first.
    dock->show();
    QApplication::processEvents();
    const int width = dock->timeLine()->scale()->width();
    const int px = dock->timeLine()->scale()->pxPerTick();
    // Time visible at a scale index: the ticks that fit the width, times the milliseconds each
    // stands for. With 1000 px, 100 px per tick and 1000 ms per tick that is 10000 ms. The cast
    // keeps a partly visible tick in the count.
    auto shownMs = [&](int index) { return double(width) / px * KeyFrameEdit::timeScaleValue(index); };
    // A short animation opens at the finest scale that still shows it
    // whole; a long one at a coarser one (each case adds a longer action).
    const struct
    {
        uint32_t end;
    } cases[] = {{2000}, {60000}, {300000}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.end);
        // The actions pile up in the document, so the ends must rise from case to case for the
        // newest one to set the length.
        addMove(QString::number(c.end), 0, c.end);
        dock->fitTimeScale();
        const int index = dock->timelineSlider()->value();
        EXPECT_GE(shownMs(index), double(c.end));
        // The next finer scale must be too small, or fitTimeScale() stopped too early. The limit
        // treats anything under 10 s as 10 s and allows a margin of a tenth: 11000 ms for the 2 s
        // action, 66000 for the 60 s one. Index 0 has no finer scale to compare with.
        if (index > 0) {
            EXPECT_LT(shownMs(index - 1), std::max(10000.0, double(c.end)) * 1.1);
        }
    }
    dock->timelineSlider()->setValue(3);
    auto *finer = dock->findChild<QToolButton *>(QStringLiteral("m_btnZoomIn"));
    auto *coarser = dock->findChild<QToolButton *>(QStringLiteral("m_btnZoomOut"));
    ASSERT_TRUE(finer && coarser);
    // Finer means a lower index, so zooming in goes from 3 to 2, and two clicks on the other
    // button end at 4.
    finer->click();
    EXPECT_EQ(dock->timelineSlider()->value(), 2);
    coarser->click();
    coarser->click();
    EXPECT_EQ(dock->timelineSlider()->value(), 4);
}

TEST_F(KeyFrameEditTest, TheTypedTimeMovesTheSceneAndTheIndicator)
{
    QSignalSpy indicator(dock->timeLine(), qOverload<size_t>(&CtrlTimerLine::indicatorChanged));
    emit dock->currentFrameEdit()->sigTimeFrameChangedByUser(size_t(61500));
    EXPECT_EQ(dock->currentTime(), 61500u);
    EXPECT_EQ(doc->currentTime(), 61500u);
    EXPECT_EQ(dock->timeLine()->plane()->indicator(), 61500u);
    // The indicator is moved without announcing it; the typed time must not come back as if the
    // indicator had been dragged.
    EXPECT_EQ(indicator.count(), 0);
}

TEST_F(KeyFrameEditTest, NewGroupsTakeTheSelectedActionsAsOneUndoStep)
{
    AniAction *a = addAction("a", {0, 1000});
    AniAction *old = addGroup("old");
    AniAction *b = addAction("b", {0, 1000});
    const int steps = doc->undoStepCount();
    const size_t actions = doc->allActions().size();
    dock->show();

    // One character over the limit of 50, and a name of blanks only: both leave the document
    // without a new group.
    for (const QString &refused : {QString(51, QLatin1Char('x')), QStringLiteral("   ")}) {
        answerGroupName(refused);
        dock->slotNewGroup();
        EXPECT_EQ(doc->allActions().size(), actions);
    }

    select({a, old, b});
    const QString fifty(50, QLatin1Char('y'));
    answerGroupName(fifty);
    dock->slotNewGroup();
    EXPECT_EQ(doc->undoStepCount(), steps + 1);
    // The selected group stays outside, because groups are not nested; a and b move into the new
    // one in their order in the document.
    EXPECT_EQ(documentOutline(doc), "old()," + fifty.toStdString() + "(a,b)");
    EXPECT_EQ(treeOutline(*dock->tree()), documentOutline(doc));

    ASSERT_TRUE(doc->undo());
    EXPECT_EQ(documentOutline(doc), "a,old(),b");
    EXPECT_EQ(timeLineOutline(*dock->timeLine()->model()), "a,old(),b");
}

TEST_F(KeyFrameEditTest, DeletingAsksFirstAndIsOneUndoStep)
{
    AniAction *a = addAction("a", {0, 1000});
    AniAction *b = addAction("b", {0, 1000});
    AniAction *c = addAction("c", {0, 1000});
    auto *camera = new AniActionCamera();
    camera->setName("camera");
    doc->addAction(camera, true);
    dock->show();

    // With the camera among the selected rows nothing is deleted, not even a.
    select({a, camera});
    dock->slotDelAction();
    EXPECT_EQ(documentOutline(doc), "a,b,c,camera");

    // Unattended boxes answer No.
    select({a, b, c});
    dock->slotDelAction();
    EXPECT_EQ(documentOutline(doc), "a,b,c,camera");

    // A real box has to open for the Yes to be clicked, so the automatic answer is switched off
    // and the click is arranged before the slot runs. The selection of a, b and c is still the one
    // made above.
    setMessageBoxesUnattended(false);
    whenModal([](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        ASSERT_TRUE(box);
        box->button(QMessageBox::Yes)->click();
    });
    const int steps = doc->undoStepCount();
    dock->slotDelAction();
    EXPECT_EQ(documentOutline(doc), "camera");
    EXPECT_EQ(doc->undoStepCount(), steps + 1);
    ASSERT_TRUE(doc->undo());
    EXPECT_EQ(documentOutline(doc), "a,b,c,camera");
}

TEST_F(KeyFrameEditTest, KeyFrameCommandsActOnTheCurrentAction)
{
    AniActionTransfrom *move = addMove("move", 0, 2000);
    // Adds a third key frame at 5000, beyond the action's end at 2000. The time is set after
    // initTransformKey(), so that the initialisation cannot overwrite it.
    move->setTransformKey([] {
        TransformKey k;
        initTransformKey(k, true);
        k.time = 5000;
        return k;
    }());
    AniAction *colour = addAction("colour", {0, 2000});
    select({move});
    dock->timeLine()->onIndicatorMoved(size_t(2000));
    // The commands below work on the time line's current key frame, so the test cannot go on
    // unless the move to 2000 has picked one.
    ASSERT_EQ(dock->timeLine()->currentKeyFrameTime(), 2000);

    dock->slotCopyKeyFrame(); // onto the key frame at 5 s
    // The copy overwrites the next key frame: the times stay the same and only the data at 5000
    // becomes that of 2000.
    EXPECT_EQ(keyTimes(doc->action(move->id())), (std::vector<uint32_t>{0, 2000, 5000}));
    EXPECT_EQ(doc->action(move->id())->keyFrames().at(5000).data, move->keyFrames().at(2000).data);

    dock->setKeyFrameIndicator(1000);
    dock->slotAddKeyFrame();
    EXPECT_EQ(keyTimes(doc->action(move->id())), (std::vector<uint32_t>{0, 1000, 2000, 5000}));

    // The indicator was left at 1000 by the insertion; without this move the deletion would not be
    // aimed at the key frame at 2000.
    dock->timeLine()->onIndicatorMoved(size_t(2000));
    dock->slotDelKeyFrame();
    EXPECT_EQ(keyTimes(doc->action(move->id())), (std::vector<uint32_t>{0, 1000, 5000}));

    // Other kinds are left alone.
    select({colour});
    dock->timeLine()->onIndicatorMoved(size_t(0));
    dock->slotDelKeyFrame();
    dock->slotClearKeyFrame();
    dock->slotCopyKeyFrame();
    EXPECT_EQ(keyTimes(colour), (std::vector<uint32_t>{0, 2000}));

    select({move});
    dock->slotClearKeyFrame();
    EXPECT_TRUE(doc->action(move->id())->keyFrames().empty());
}

TEST_F(KeyFrameEditTest, TreeAndTimeLineSelectAlike)
{
    AniAction *a = addMove("a", 0, 1000);
    AniAction *b = addMove("b", 0, 1000);
    int highlights = 0;
    QObject::connect(dock.get(), &KeyFrameEdit::sigAddViewerSelection,
                     [&highlights](const QVector<CSceneNodePtr> &) { ++highlights; });
    QSignalSpy stops(dock.get(), &KeyFrameEdit::sigStopEditCommand);
    QSignalSpy panel(dock.get(), &KeyFrameEdit::sigUpdateAniActionUI);

    // A line selected in the time line.
    TimeLineModel *rows = dock->timeLine()->model();
    // Selecting in the model alone does not tell the dock, so the signal of the time line is sent
    // by hand after it.
    rows->clickSelect(rows->rowForId(b->id()), true, false, false);
    emit dock->timeLine()->itemSelected(rows->rowForId(b->id()));
    EXPECT_EQ(dock->tree()->selectedIdSet(), QSet<uint>{b->id()});
    EXPECT_EQ(dock->currentAniAction(), b);
    EXPECT_EQ(doc->currentAction(), b);
    // Exactly one highlight and one panel update: the tree following the time line must not report
    // its own selection as a second change.
    EXPECT_EQ(highlights, 1);
    EXPECT_EQ(stops.count(), 0);
    EXPECT_EQ(panel.count(), 1);

    // Two rows selected in the tree: the time line follows, the gizmo ends.
    dock->tree()->selectActionRow(int(a->id()));
    // b is still selected from the step above and the tree adds a to it, which makes two.
    EXPECT_EQ(rows->selectedItems().size(), 2);
    EXPECT_GE(stops.count(), 1);
}

TEST_F(KeyFrameEditTest, TreeCellsWriteTheFlagsWithUndo)
{
    AniAction *a = addAction("a", {0, 1000});
    const int steps = doc->undoStepCount();
    // The test uses cell 0 for the name, 2 for the enabled flag and 3 for the loop flag. The cells
    // are fetched again after every write, so no item pointer is used across a change that may
    // rebuild the row.
    QList<QStandardItem *> cells = dock->tree()->rowCellsForId(a->id());
    ASSERT_EQ(cells.size(), 5);
    cells[2]->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(doc->action(a->id())->isEnabled());
    EXPECT_EQ(doc->undoStepCount(), steps + 1);
    cells = dock->tree()->rowCellsForId(a->id());
    cells[0]->setText("renamed");
    EXPECT_EQ(doc->action(a->id())->name(), "renamed");
    cells = dock->tree()->rowCellsForId(a->id());
    cells[3]->setCheckState(Qt::Checked);
    EXPECT_TRUE(doc->action(a->id())->isLoop());
    EXPECT_EQ(doc->undoStepCount(), steps + 3);
}

TEST_F(KeyFrameEditTest, JoinsChainTheSelectedLinesInTreeOrder)
{
    // A join keeps each action's length and drops its old start. Type 0 runs x, y, z: y is 1000
    // long and lands at 2000 to 3000, z at 3000 to 6000. Type 1 runs the other way, so z takes 0
    // to 3000, y follows to 4000 and x to 6000.
    const struct {
        int type;
        std::vector<std::vector<uint32_t>> result;
    } cases[] = {
        {0, {{0, 2000}, {2000, 3000}, {3000, 6000}}},
        {1, {{4000, 6000}, {3000, 4000}, {0, 3000}}},
    };
    for (const auto &c : cases) {
        // The document, time line and tree are each emptied, so that no row or selection of the
        // first case takes part in the second join.
        doc->clear();
        dock->timeLine()->clearAll();
        dock->tree()->clearRows();
        AniAction *x = addAction("x", {0, 2000});
        AniAction *y = addAction("y", {500, 1500});
        AniAction *z = addAction("z", {0, 3000});
        TimeLineModel *rows = dock->timeLine()->model();
        // Selected bottom-up: the join still runs in tree order.
        for (AniAction *a : {z, x, y})
            rows->toggleSelect(rows->rowForId(a->id()));
        dock->slotAutoSortTime(c.type);
        EXPECT_EQ(keyTimes(doc->action(x->id())), c.result[0]) << c.type;
        EXPECT_EQ(keyTimes(doc->action(y->id())), c.result[1]) << c.type;
        EXPECT_EQ(keyTimes(doc->action(z->id())), c.result[2]) << c.type;
    }
}

TEST_F(KeyFrameEditTest, TreeCopyPlacesTheCopyBelowAndBatchRenameIsOneStep)
{
    AniAction *g = addGroup("g");
    AniAction *a = addAction("a", {0, 1000}, g->id());
    AniAction *b = addAction("b", {0, 1000}, g->id());
    addAction("c", {0, 1000});
    select({a});
    const int steps = doc->undoStepCount();
    dock->tree()->SlotCopy();
    EXPECT_EQ(documentOutline(doc), "g(a,a,b),c");
    EXPECT_EQ(treeOutline(*dock->tree()), documentOutline(doc));
    EXPECT_EQ(doc->undoStepCount(), steps + 1);
    // The original stays selected along with its copy.
    EXPECT_EQ(dock->tree()->selectedIdSet().size(), 2);
    ASSERT_TRUE(doc->undo());
    EXPECT_EQ(documentOutline(doc), "g(a,b),c");
    // Looked up by id again, so the rest does not depend on undo keeping the same action objects.
    g = doc->action(g->id());
    a = doc->action(a->id());
    b = doc->action(b->id());

    // A group is copied without its members; several rows are not copied.
    select({g});
    dock->tree()->SlotCopy();
    EXPECT_EQ(documentOutline(doc), "g(a,b),g(),c");
    select({a, b});
    dock->tree()->SlotCopy();
    EXPECT_EQ(documentOutline(doc), "g(a,b),g(),c");

    whenModal([](QWidget *w) {
        auto *dialog = qobject_cast<NodeElementRename *>(w);
        ASSERT_TRUE(dialog);
        dialog->accept();
    });
    // Counted after the group copy above, which added a step of its own; renaming both selected
    // actions must add just one more. The dialog is accepted as it opens, so its preset name gets
    // the numbers 1 and 2.
    const int before = doc->undoStepCount();
    dock->tree()->SlotBatchRenameClicked();
    EXPECT_EQ(documentOutline(doc), "g(新动作1,新动作2),g(),c");
    EXPECT_EQ(doc->undoStepCount(), before + 1);
}

} // namespace

namespace {

TEST_F(KeyFrameEditTest, DropsAndMovesReorderTheDocumentAndKeepTheSelection)
{
    AniAction *g = addGroup("g");
    AniAction *a = addAction("a", {0, 1000});
    AniAction *b = addAction("b", {0, 1000});
    AniAction *c = addAction("c", {0, 1000});
    // The ids are noted up front, so the checks after the drop need no action pointers from before
    // it.
    const uint32_t ids[] = {g->id(), a->id(), b->id(), c->id()};

    // A drop handed on by the tree: a and c into the group.
    emit dock->tree()->sigDragDropData({a->id(), c->id()}, 0, g->id());
    EXPECT_EQ(documentOutline(doc), "g(a,c),b");
    EXPECT_EQ(treeOutline(*dock->tree()), documentOutline(doc));
    EXPECT_EQ(timeLineOutline(*dock->timeLine()->model()), documentOutline(doc));
    EXPECT_EQ(dock->tree()->selectedIdSet(), (QSet<uint>{ids[1], ids[3]}));

    // The move signals carry no id and act on the selected row. That is why the selection must
    // survive each move: the next signal relies on it.
    select({doc->action(ids[3])});
    emit dock->tree()->sigAniActionMoveUp();
    EXPECT_EQ(documentOutline(doc), "g(c,a),b");
    EXPECT_EQ(dock->tree()->selectedIdSet(), (QSet<uint>{ids[3]}));
    emit dock->tree()->sigAniActionMoveDown();
    EXPECT_EQ(documentOutline(doc), "g(a,c),b");
    EXPECT_EQ(dock->tree()->selectedIdSet(), (QSet<uint>{ids[3]}));
    // Already last: nothing moves.
    emit dock->tree()->sigAniActionMoveDown();
    // c is last within its group; moving down does not carry it out of the group past b.
    EXPECT_EQ(documentOutline(doc), "g(a,c),b");
}

} // namespace
