/*
 * Sends mouse events to the timeline's plane and compares three layers: the markers in the rows,
 * the key frames in the document and the undo count. The timeline observes the document, so
 * actions added there appear as rows, and undo shows up in the markers again. During a marker drag
 * only the markers move; the release writes the result to the document as one undo step. Positions
 * are computed from times and visible row numbers, so the order in which a test adds its actions
 * matters.
 */
#include "ViewTestSupport.h"

#include <AniActionCamera.h>
#include <AniActionKinds.h>
#include <AniActionSubtitle.h>
#include <AniActionTransfrom.h>
#include <CtrlTimerLine.h>
#include <CtrlTimerLinePlane.h>
#include <KeyFrameButton.h>
#include <PlaneItem.h>
#include <TimeLineModel.h>

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>

#include <memory>
#include <vector>

namespace {

// At 100 ms per tick and 5 px per tick a time's x is ms / 20; rows are
// 18 px apart.
int xOf(size_t ms)
{
    // Integer division: 2000 ms lies at x 100, while a time that is not a multiple of 20 ms is cut
    // to the pixel before it.
    return int(ms / 20);
}

class TimeLineEditTest : public DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        timeLine = std::make_unique<CtrlTimerLine>();
        timeLine->resize(800, 300);
        // The scale has to match xOf(), or clicks miss their markers. Observing starts before any
        // test adds an action, so each one gets its row.
        timeLine->setMsPerTick(100);
        doc->addObserver(timeLine.get());
        plane = timeLine->plane();
    }
    void TearDown() override
    {
        // The timeline goes while the document it observes still exists.
        timeLine.reset();
        DocumentFixture::TearDown();
    }

    // The 8 px put the point inside the row and not on its edge: visible row 2 gives y 44.
    QPoint at(size_t ms, int visibleRow) const { return QPoint(xOf(ms), visibleRow * 18 + 8); }
    void send(QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons held,
              Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // sendEvent() delivers at once, so the plane has handled the event when this returns and a
        // check may follow directly.
        QMouseEvent e(type, pos, plane->mapToGlobal(pos), button, held, mods);
        QApplication::sendEvent(plane, &e);
    }
    void press(QPoint pos, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        send(QEvent::MouseButtonPress, pos, button, button, mods);
    }
    // As Qt does for real moves, no button caused the event and the left one is reported as held.
    // In a release it is the other way round: the button is named but no longer held.
    void moveTo(QPoint pos) { send(QEvent::MouseMove, pos, Qt::NoButton, Qt::LeftButton); }
    void release(QPoint pos, Qt::MouseButton button = Qt::LeftButton)
    {
        send(QEvent::MouseButtonRelease, pos, button, Qt::NoButton);
    }
    // Presses at a marker, steps through the times and releases.
    void drag(size_t from, int row, std::initializer_list<size_t> steps)
    {
        press(at(from, row));
        QPoint last = at(from, row);
        for (size_t t : steps) {
            last = at(t, row);
            moveTo(last);
        }
        release(last);
    }
    PlaneItem *row(const AniAction *a) const { return timeLine->model()->rowForId(a->id()); }
    // Looks the action up by id at each call, so a check reads what the document holds after a
    // write or an undo.
    AniAction *live(const AniAction *a) const { return doc->action(a->id()); }
    AniAction *subtitle(uint32_t start, uint32_t end, uint32_t parent)
    {
        auto *s = new AniActionSubtitle(start, end);
        // Speech timing, name and parent are set before the action is added, so the timeline sees
        // it complete from the start.
        s->setSpeech(true, true);
        s->setName(QStringLiteral("speech"));
        s->setParentId(parent);
        doc->addAction(s, true);
        return s;
    }

    std::unique_ptr<CtrlTimerLine> timeLine;
    CtrlTimerLinePlane *plane = nullptr;
};

TEST_F(TimeLineEditTest, DraggedMarkersKeepTheirNeighboursAHundredMillisecondsAway)
{
    struct Step {
        size_t to;
        size_t shown; // where the marker is after the step
    };
    // All steps of a case belong to one drag without a release between them. The limits come from
    // the neighbours: marker 1 between 0 and 2000 can reach 100 to 1900, so a move to 2000 stops
    // at 1900. Marker 0 stops at 900, and the last has a lower limit of 1100 but may go on to
    // 5000.
    const struct {
        int marker;
        std::vector<Step> steps;
        std::vector<uint32_t> written;
    } cases[] = {
        {1, {{100, 100}, {0, 100}, {1900, 1900}, {2000, 1900}}, {0, 1900, 2000}},
        {1, {{500, 500}, {1500, 1500}}, {0, 1500, 2000}},
        {0, {{900, 900}, {1000, 900}}, {900, 1000, 2000}},
        {2, {{1100, 1100}, {1000, 1100}, {5000, 5000}}, {0, 1000, 5000}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.marker);
        AniAction *a = addAction("a", {0, 1000, 2000});
        const size_t from = markerTimes(row(a))[size_t(c.marker)];
        const int steps = doc->undoStepCount();
        press(at(from, 0));
        // The same marker object is followed through the whole drag, so the drag has to move it in
        // place and not replace it.
        KeyFrameButton *m = row(a)->markers()[c.marker];
        ASSERT_EQ(timeLine->model()->pressedMarker(), m);
        QSignalSpy changing(plane, &CtrlTimerLinePlane::keyFrameButtonChanging);
        for (const Step &s : c.steps) {
            moveTo(at(s.to, 0));
            EXPECT_EQ(m->time, s.shown) << s.to;
        }
        // The document changes only at the release, as one step.
        EXPECT_EQ(keyTimes(a), (std::vector<uint32_t>{0, 1000, 2000}));
        // Created just before the release, so the single signal counted belongs to the release and
        // not to the moves.
        QSignalSpy changed(plane, &CtrlTimerLinePlane::keyFrameButtonChanged);
        release(at(c.steps.back().to, 0));
        EXPECT_EQ(keyTimes(live(a)), c.written);
        EXPECT_EQ(changed.count(), 1);
        EXPECT_EQ(doc->undoStepCount(), steps + 1);
        ASSERT_TRUE(doc->undo());
        EXPECT_EQ(keyTimes(live(a)), (std::vector<uint32_t>{0, 1000, 2000}));
        EXPECT_EQ(markerTimes(row(a)), (std::vector<size_t>{0, 1000, 2000}));
        // Empties the timeline again, so the next case finds its action in visible row 0.
        ASSERT_TRUE(doc->removeAction(a->id()));
    }
}

TEST_F(TimeLineEditTest, StretchingAGroupScalesItsMembersFromTheWrittenTimes)
{
    // The group's markers show the outermost key frames of its members, here 0 and 4000. Dragging
    // the end to 8000 doubles the span, so b's 1000 and 3000 become 2000 and 6000.
    AniAction *g = addGroup("g");
    AniAction *a = addAction("a", {0, 2000, 4000}, g->id());
    AniAction *b = addAction("b", {1000, 3000}, g->id());
    ASSERT_EQ(markerTimes(row(g)), (std::vector<size_t>{0, 4000}));
    const int steps = doc->undoStepCount();

    // Steps through 6000 and 2500 on the way: each fits from the written
    // span, so the way taken leaves no rounding behind.
    drag(4000, 0, {6000, 2500, 8000});
    EXPECT_EQ(keyTimes(live(a)), (std::vector<uint32_t>{0, 4000, 8000}));
    EXPECT_EQ(keyTimes(live(b)), (std::vector<uint32_t>{2000, 6000}));
    EXPECT_EQ(markerTimes(row(g)), (std::vector<size_t>{0, 8000}));
    EXPECT_EQ(doc->undoStepCount(), steps + 1);

    ASSERT_TRUE(doc->undo());
    EXPECT_EQ(keyTimes(live(a)), (std::vector<uint32_t>{0, 2000, 4000}));
    EXPECT_EQ(keyTimes(live(b)), (std::vector<uint32_t>{1000, 3000}));
}

TEST_F(TimeLineEditTest, ACompressionThatBringsKeyFramesTooCloseIsRefused)
{
    // The key frame at 200 sets the limit. With the end at 2000 it lands on 200 * 2000 / 4000 =
    // 100, just far enough from 0; with the end at 1000 it would land on 50.
    AniAction *g = addGroup("g");
    AniAction *a = addAction("a", {0, 200, 4000}, g->id());
    press(at(4000, 0));
    KeyFrameButton *last = row(g)->markers().back();
    moveTo(at(2000, 0)); // 100 ms apart: allowed
    EXPECT_EQ(last->time, 2000u);
    EXPECT_EQ(markerTimes(row(a)), (std::vector<size_t>{0, 100, 2000}));
    moveTo(at(1000, 0)); // 50 ms apart: refused, only the dragged marker goes back
    EXPECT_EQ(last->time, 2000u);
    EXPECT_EQ(markerTimes(row(a)), (std::vector<size_t>{0, 100, 2000}));
    // The pointer is still at the refused 1000, but the release writes the last accepted layout.
    release(at(1000, 0));
    EXPECT_EQ(keyTimes(live(a)), (std::vector<uint32_t>{0, 100, 2000}));
}

TEST_F(TimeLineEditTest, ASpeechTimedSubtitleKeepsItsDurationInAStretchedGroup)
{
    // The subtitle lasts 3000 ms and only its start scales. With the end at 4000, the start goes
    // from 1000 to 500 and the subtitle ends at 3500. At 3000, the scaled start of 375 would push
    // its end to 3375, so it moves back to 0. A group of 2000 cannot hold it, so the last layout
    // stays.
    AniAction *g = addGroup("g");
    AniAction *a = addAction("a", {0, 8000}, g->id());
    AniAction *s = subtitle(1000, 4000, g->id());
    ASSERT_FALSE(row(s)->markers().front()->movable);
    const struct {
        size_t to;
        size_t groupEnd;
        std::vector<size_t> subtitle;
    } steps[] = {
        {4000, 4000, {500, 3500}},
        {3000, 3000, {0, 3000}},
        {2000, 3000, {0, 3000}}, // would not fit: refused
    };
    press(at(8000, 0));
    for (const auto &step : steps) {
        moveTo(at(step.to, 0));
        EXPECT_EQ(row(g)->markers().back()->time, step.groupEnd) << step.to;
        EXPECT_EQ(markerTimes(row(s)), step.subtitle) << step.to;
    }
    release(at(2000, 0));
    EXPECT_EQ(keyTimes(live(s)), (std::vector<uint32_t>{0, 3000}));
    EXPECT_EQ(keyTimes(live(a)), (std::vector<uint32_t>{0, 3000}));

    // Its own markers do not move.
    const int steps0 = doc->undoStepCount();
    // Rows are g 0, a 1 and s 2, so this grabs the subtitle's end marker. Nothing may be written,
    // not even an empty undo step.
    drag(3000, 2, {3500});
    EXPECT_EQ(keyTimes(live(s)), (std::vector<uint32_t>{0, 3000}));
    EXPECT_EQ(doc->undoStepCount(), steps0);
}

TEST_F(TimeLineEditTest, AGroupShownAtOneTimeTakesItsMembersAlong)
{
    // Both members sit at 2000, so the group has one marker and no span to scale. The drag shifts
    // the members by the distance moved, here 1000 ms.
    AniAction *g = addGroup("g");
    AniAction *a = addAction("a", {2000}, g->id());
    AniAction *b = addAction("b", {2000}, g->id());
    ASSERT_EQ(markerTimes(row(g)), (std::vector<size_t>{2000}));
    drag(2000, 0, {3000});
    EXPECT_EQ(keyTimes(live(a)), (std::vector<uint32_t>{3000}));
    EXPECT_EQ(keyTimes(live(b)), (std::vector<uint32_t>{3000}));
    EXPECT_EQ(markerTimes(row(g)), (std::vector<size_t>{3000}));
}

TEST_F(TimeLineEditTest, DraggingSelectedRowsMovesEachOnceAsOneUndoStep)
{
    // m is selected both itself and through its group g, and must still move only once: by 1000 ms
    // to 2000, not by 2000 to 3000. Both selection orders are tried, so the result cannot depend
    // on which was picked first.
    for (bool memberFirst : {false, true}) {
        SCOPED_TRACE(memberFirst);
        // The second pass uses the same row numbers, so both the document and the timeline have to
        // be empty first.
        doc->clear();
        timeLine->clearAll();
        AniAction *g = addGroup("g");
        AniAction *m = addAction("m", {1000, 2000}, g->id());
        AniAction *n = addAction("n", {0, 3000}, g->id());
        AniAction *x = addAction("x", {500, 1500});
        // Rows: g 0, m 1, n 2, x 3.
        const int steps = doc->undoStepCount();
        if (memberFirst) {
            press(at(1500, 1));
            press(at(1500, 0), Qt::LeftButton, Qt::ControlModifier);
        } else {
            press(at(1500, 0));
            press(at(1500, 1), Qt::LeftButton, Qt::ControlModifier);
        }
        press(at(1000, 3), Qt::LeftButton, Qt::ControlModifier);
        release(at(1000, 3));
        ASSERT_EQ(timeLine->model()->selectedItems().size(), 3);

        press(at(1500, 1)); // on m's span bar: the selection stays, a drag starts
        EXPECT_TRUE(plane->rowDragActive());
        ASSERT_EQ(timeLine->model()->selectedItems().size(), 3);
        // Two moves, 500 and then 1000 ms away from the press. The shift counts from the press
        // point; adding up both distances would give 1500.
        moveTo(at(2000, 1));
        moveTo(at(2500, 1));
        release(at(2500, 1));
        EXPECT_EQ(keyTimes(live(m)), (std::vector<uint32_t>{2000, 3000}));
        EXPECT_EQ(keyTimes(live(n)), (std::vector<uint32_t>{1000, 4000}));
        EXPECT_EQ(keyTimes(live(x)), (std::vector<uint32_t>{1500, 2500}));
        EXPECT_EQ(markerTimes(row(g)), (std::vector<size_t>{1000, 4000}));
        EXPECT_EQ(doc->undoStepCount(), steps + 1);

        ASSERT_TRUE(doc->undo());
        EXPECT_EQ(keyTimes(live(m)), (std::vector<uint32_t>{1000, 2000}));
        EXPECT_EQ(keyTimes(live(n)), (std::vector<uint32_t>{0, 3000}));
        EXPECT_EQ(keyTimes(live(x)), (std::vector<uint32_t>{500, 1500}));
    }
}

TEST_F(TimeLineEditTest, ADragThatWouldStartARowBeforeZeroMovesNone)
{
    AniAction *a = addAction("a", {200, 2000});
    AniAction *b = addAction("b", {1000, 3000});
    // 1500 lies between the markers of both rows, so the press takes hold of the span bar and not
    // of a marker. b alone could go to 500 and 2500, but since a cannot follow, neither moves.
    press(at(1500, 0));
    press(at(1500, 1), Qt::LeftButton, Qt::ControlModifier);
    release(at(1500, 1));
    const int steps = doc->undoStepCount();
    press(at(1500, 1));
    moveTo(at(1000, 1)); // a would start at -300
    release(at(1000, 1));
    EXPECT_EQ(markerTimes(row(a)), (std::vector<size_t>{200, 2000}));
    EXPECT_EQ(markerTimes(row(b)), (std::vector<size_t>{1000, 3000}));
    EXPECT_EQ(doc->undoStepCount(), steps);
    // Releasing without a drag writes nothing.
    press(at(1500, 1));
    release(at(1500, 1));
    EXPECT_EQ(doc->undoStepCount(), steps);
}

TEST_F(TimeLineEditTest, ShiftSelectsFromTheAnchorTowardsTheClickedRow)
{
    std::vector<AniAction *> rows;
    // The spans end at 9000 and the clicks are at 12000, to the right of them, so they only select
    // and start no drag.
    for (int i = 0; i < 6; ++i)
        rows.push_back(addAction(QString::number(i), {0, 9000}));
    auto names = [this] {
        std::string out;
        // Names are joined in the order the selection holds them, so the string also shows the
        // direction: from anchor 2 to row 5 gives 2345, from anchor 5 to row 2 gives 5432.
        for (PlaneItem *r : timeLine->model()->selectedItems())
            out += r->action()->name().toStdString();
        return out;
    };
    press(at(12000, 2));
    press(at(12000, 5), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(names(), "2345");
    press(at(12000, 5));
    press(at(12000, 2), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(names(), "5432");
    // A second Shift click keeps the anchor and drops what came after it.
    press(at(12000, 4), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(names(), "54");
    // Ctrl toggles one row.
    press(at(12000, 4), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(names(), "5");
}

TEST_F(TimeLineEditTest, TheContextMenuFollowsWhatWasClicked)
{
    auto *move = new AniActionTransfrom(AniKindMove, 0, 2000);
    move->setName("move");
    doc->addAction(move, true);
    auto *move2 = new AniActionTransfrom(AniKindMove, 1000, 3000);
    move2->setName("move2");
    doc->addAction(move2, true);
    AniAction *speech = subtitle(0, 2000, 0);
    auto *camera = new AniActionCamera();
    camera->setKeyFrame(KeyFrame(0, Json::Value(Json::objectValue)));
    camera->setKeyFrame(KeyFrame(3000, Json::Value(Json::objectValue)));
    camera->setName("camera");
    doc->addAction(camera, true);
    ASSERT_EQ(timeLine->model()->visibleRows().size(), 4);
    // Looked up, not assumed, so the clicks below hit the right rows whatever order the timeline
    // shows them in.
    const int cameraRow = timeLine->model()->visibleRows().indexOf(row(camera));
    const int speechRow = timeLine->model()->visibleRows().indexOf(row(speech));

    // Packs the menu into two bit masks, enabled and shown, with bit i for entry i: 15 means
    // entries 0 to 3, 48 means entries 4 and 5. A pair of -1 means that the plane offers no
    // context menu at all.
    auto entries = [this] {
        int enabled = 0, shown = 0;
        for (int i = 0; i < plane->menuEntries().size(); ++i) {
            enabled |= plane->menuEntries()[i]->isEnabled() ? 1 << i : 0;
            shown |= plane->menuEntries()[i]->isVisible() ? 1 << i : 0;
        }
        return plane->contextMenuPolicy() == Qt::NoContextMenu ? std::make_pair(-1, -1)
                                                               : std::make_pair(enabled, shown);
    };
    // A marker of the move action lies at 2000, so entries 0 to 3 are offered. The right button
    // must not shift that marker.
    press(at(2000, 0), Qt::RightButton);
    release(at(2000, 0), Qt::RightButton);
    EXPECT_EQ(entries(), std::make_pair(15, 15));
    EXPECT_EQ(keyTimes(live(move)), (std::vector<uint32_t>{0, 2000}));

    press(at(1200, 0));
    press(at(1200, 1), Qt::LeftButton, Qt::ControlModifier);
    // A right click on a row that is already selected keeps both rows selected. With two move
    // actions, only the join entries are offered, and both are enabled.
    press(at(1200, 1), Qt::RightButton);
    EXPECT_EQ(timeLine->model()->selectedItems().size(), 2);
    EXPECT_EQ(entries(), std::make_pair(48, 48));

    // With the camera added to the selection, the join entries stay visible but are disabled.
    press(at(1500, cameraRow), Qt::LeftButton, Qt::ControlModifier);
    press(at(1500, cameraRow), Qt::RightButton);
    EXPECT_EQ(entries(), std::make_pair(0, 48));

    press(at(0, speechRow), Qt::RightButton);
    EXPECT_EQ(entries(), std::make_pair(-1, -1));

    // One row: add and clear join the joins.
    press(at(1200, 0));
    // 1200 lies between the markers. Shown is 58 = 2 + 8 + 16 + 32, entries 1, 3, 4 and 5; enabled
    // is 10 = 2 + 8, so a single row leaves the joins disabled.
    press(at(1200, 0), Qt::RightButton);
    EXPECT_EQ(entries(), std::make_pair(10, 58));

    // The indicator on a marker of a selected move action.
    timeLine->onIndicatorMoved(size_t(2000));
    EXPECT_EQ(entries(), std::make_pair(13, 13));
    timeLine->onIndicatorMoved(size_t(2100));
    EXPECT_EQ(entries(), std::make_pair(-1, -1));
}

TEST_F(TimeLineEditTest, TheJoinEntriesNameTheirDirection)
{
    QSignalSpy joins(plane, &CtrlTimerLinePlane::sigAutoSortedTime);
    plane->menuEntries()[4]->trigger();
    plane->menuEntries()[5]->trigger();
    // Calling the slot by name, without triggering an entry, must not emit the signal, so the
    // count stays at the two triggers. Entry 4 reports 0 and entry 5 reports 1.
    QMetaObject::invokeMethod(plane, "SlotAutoSortedTime");
    ASSERT_EQ(joins.count(), 2);
    EXPECT_EQ(joins[0][0].toInt(), 0);
    EXPECT_EQ(joins[1][0].toInt(), 1);
}

} // namespace
