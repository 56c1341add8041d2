// The key-frame strip: the date and play-time ruler, dragging, selection,
// tips, growth of the strip and pointer lifetimes after removal.
#include <Sim4dKeyFrameButton.h>
#include <PictureMatch.h>
#include <Sim4dPlaneItem.h>
#include <Sim4dTimerLine.h>
#include <Sim4dTimerLinePlane.h>
#include <Sim4dTimerLineScale.h>
#include <TestPaths.h>

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>

#include <gtest/gtest.h>

// Lets these pointers travel in a QVariant, which is how a signal spy stores arguments and value()
// gets them back. The macro has to stand at global scope, ahead of the anonymous namespace.
Q_DECLARE_METATYPE(Sim4dKeyFrameButton *)
Q_DECLARE_METATYPE(Sim4dPlaneItem *)

namespace {

// The span is ten days. With a play time of 10000 ms one day is worth 1000 ms, so expected times
// can be read off the dates.
const QDate kStart(2020, 1, 1);
const QDate kEnd(2020, 1, 11);

// Delivers the event at once, without the event queue, so the result can be checked on the next
// line. As in Qt's own events, a release reports no held button, and a move reports the held
// button but names none as its cause.
void mouse(QWidget *w, QEvent::Type type, const QPoint &pos, Qt::MouseButton button = Qt::LeftButton)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(type, pos, w->mapToGlobal(pos), type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

TEST(Sim4dTimerLineScaleTest, DatesAndTimesWithoutMapPoints)
{
    Sim4dTimerLineScale scale;
    scale.setRange(10000, kStart, kEnd);
    // Without map points, time maps to dates along a straight line, rounded to the nearest day:
    // 5499 ms is 5.499 days and gives 6 January, 5500 ms is 5.5 and gives 7 January.
    const std::pair<uint64_t, QDate> toDate[] = {
        {0, kStart}, {5000, QDate(2020, 1, 6)}, {5499, QDate(2020, 1, 6)}, {5500, QDate(2020, 1, 7)},
        {10000, kEnd}, {450, kStart}, {500, QDate(2020, 1, 2)},
    };
    for (const auto &c : toDate)
        EXPECT_EQ(scale.timeToDate(c.first), c.second) << c.first;
    const std::pair<QDate, int64_t> toTime[] = {
        {QDate(2020, 1, 6), 5000}, {kStart, 0}, {kEnd, 10000}, {QDate(2020, 1, 4), 3000},
        {QDate(2019, 12, 31), -1}, // before the start: no time
    };
    for (const auto &c : toTime) {
        // A start value that no case expects, so a call that reports success without writing a
        // time would show.
        uint64_t t = 777;
        EXPECT_EQ(scale.dateToTime(c.first, t), c.second >= 0) << c.first.toString().toStdString();
        if (c.second >= 0) {
            EXPECT_EQ(t, uint64_t(c.second)) << c.first.toString().toStdString();
        }
    }
}

TEST(Sim4dTimerLineScaleTest, MapPointsBendTheMapping)
{
    Sim4dTimerLineScale scale;
    scale.setRange(10000, kStart, kEnd);
    // The cases build on each other, as accepted points limit later ones. 8 January at 1000 is
    // refused because the earlier 6 January already stands at 2000. 2050 passes since 2050 / 100
    // and 2000 / 100 are both 20, while 2100 gives 21.
    struct Add {
        uint64_t time;
        QDate date;
        bool accepted;
    } adds[] = {
        {2000, QDate(2020, 1, 6), true},   // inside both spans
        {2050, QDate(2020, 1, 6), true},   // same date, same tenth of a second
        {2100, QDate(2020, 1, 6), false},  // same date, another time
        {1000, QDate(2020, 1, 8), false},  // out of order
        {0, kStart, true},                 // the start point itself
        {12000, QDate(2020, 1, 9), false}, // beyond the end time
        {6000, QDate(2020, 1, 9), true},
    };
    for (const Add &a : adds)
        EXPECT_EQ(scale.addPoint(a.time, a.date), a.accepted) << a.time << " " << a.date.toString().toStdString();
    // Four calls are accepted but three points are counted, so an accepted call need not add a
    // point. 6 January keeps its first time: the 800 below is 2 x 2000 / 5, where 2050 would have
    // given 820.
    EXPECT_EQ(scale.mapPointCount(), 3);
    uint64_t t = 0;
    ASSERT_TRUE(scale.dateToTime(QDate(2020, 1, 3), t));
    EXPECT_EQ(t, 800u); // 2 of 5 days over 2000 ms
    // Each stretch between neighbouring points is its own straight line. 7 January lies one day
    // into the three days from (2000, 6 January) to (6000, 9 January).
    ASSERT_TRUE(scale.dateToTime(QDate(2020, 1, 7), t));
    EXPECT_EQ(t, 3333u); // truncated: 1 x 4000 / 3 + 2000
    EXPECT_EQ(scale.timeToDate(4000), QDate(2020, 1, 8)); // 3 x 2000/4000 = 1.5 rounds away from zero
    EXPECT_EQ(scale.timeToDate(2000), QDate(2020, 1, 6));
    EXPECT_EQ(scale.timeToDate(8000), QDate(2020, 1, 10)); // 2 x 0.5 = 1
    // Moving the end point re-times an end-date map point.
    ASSERT_TRUE(scale.addPoint(10000, kEnd));
    // The point at 6000 stays where it was when the end moves; the 1500 further down relies on
    // that.
    scale.setRange(20000, kStart, kEnd);
    ASSERT_TRUE(scale.dateToTime(kEnd, t));
    EXPECT_EQ(t, 20000u);
    EXPECT_EQ(scale.timeToDate(20000), kEnd);
    scale.removeDate(QDate(2020, 1, 6));
    ASSERT_TRUE(scale.dateToTime(QDate(2020, 1, 3), t));
    EXPECT_EQ(t, 1500u); // now 2 of 8 days over 6000 ms, from the start to (6000, 01-09)
    // Clearing drops the range as well as the points, so a date inside it is now refused.
    scale.clear();
    EXPECT_FALSE(scale.dateToTime(QDate(2020, 1, 3), t));
}

TEST(Sim4dTimerLineScaleTest, RulerLabels)
{
    // Hours appear from 3600000 ms on and are not padded; minutes and seconds have two digits.
    // 7322000 ms is 2 x 3600 + 2 x 60 + 2 seconds.
    const std::pair<uint64_t, const char *> cases[] = {
        {0, "00:00"}, {10000, "00:10"}, {600000, "10:00"}, {3599000, "59:59"}, {3600000, "1:00:00"}, {7322000, "2:02:02"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Sim4dTimerLineScale::label(c.first), QLatin1String(c.second)) << c.first;
}

// Each test gets a fresh strip. The scale keeps the ruler of dates and times, the plane keeps rows
// and key frames, and the strip joins them: its own addKeyFrame() checks with the ruler, while the
// plane's takes a key frame without that check.
class Sim4dTimerLineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qRegisterMetaType<Sim4dKeyFrameButton *>();
        qRegisterMetaType<Sim4dPlaneItem *>();
        line.resize(600, 200);
        line.show();
        // The ruler and the plane each hold the end of the play time, so both are set, to the same
        // value.
        line.scale()->setRange(10000, kStart, kEnd);
        plane()->setEndTime(10000);
    }
    Sim4dTimerLinePlane *plane() { return line.plane(); }
    // A row is 21 pixels high, so adding 10 hits its middle: row 1 gives y = 31. The point follows
    // the key frame's present time and has to be worked out anew for each drag.
    QPoint at(const Sim4dKeyFrameButton *k) { return QPoint(plane()->xOf(k->time), plane()->rowOf(k->row) * 21 + 10); }
    // One press, one jump to the target and one release, all at the same height. A pixel stands
    // for 200 ms, so toX = 100 asks for 20 s.
    void drag(Sim4dKeyFrameButton *k, int toX)
    {
        const QPoint from = at(k);
        mouse(plane(), QEvent::MouseButtonPress, from);
        mouse(plane(), QEvent::MouseMove, QPoint(toX, from.y()));
        mouse(plane(), QEvent::MouseButtonRelease, QPoint(toX, from.y()));
    }
    Sim4dTimerLine line;
};

TEST_F(Sim4dTimerLineTest, KeyFramesFromDatesAndTimes)
{
    Sim4dPlaneItem *row = plane()->addItem(nullptr);
    EXPECT_EQ(line.addKeyFrameAtDate(row, QDate(2019, 12, 31)), nullptr);
    Sim4dKeyFrameButton *k = line.addKeyFrameAtDate(row, QDate(2020, 1, 6));
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->time, 5000u);
    Sim4dKeyFrameButton *byTime = line.addKeyFrameAtTime(row, 5500);
    ASSERT_NE(byTime, nullptr);
    EXPECT_EQ(byTime->date, QDate(2020, 1, 7));
    // Through the ruler: accepted inside the spans, rejected out of order.
    EXPECT_NE(line.addKeyFrame(row, 5000, QDate(2020, 1, 6)), nullptr);
    // Refused because 6 January already stands at 5000. The count of 3 below shows that refused
    // calls leave nothing in the row, and that two key frames of the same time and date can stand
    // side by side.
    EXPECT_EQ(line.addKeyFrame(row, 6000, QDate(2020, 1, 3)), nullptr);
    EXPECT_EQ(line.keyFrameButtons(row).size(), 3u);
    EXPECT_TRUE(line.keyFrameButtons(nullptr).empty());
}

TEST_F(Sim4dTimerLineTest, DragLimitsByRowKind)
{
    Sim4dPlaneItem *free = plane()->addItem(nullptr);
    Sim4dKeyFrameButton *f = plane()->addKeyFrame(free, 3000, QDate(2020, 1, 4));
    Sim4dPlaneItem *master = plane()->addItem(nullptr);
    plane()->setItemOrdered(master);
    Sim4dKeyFrameButton *m0 = line.addKeyFrame(master, 0, kStart);
    Sim4dKeyFrameButton *m1 = line.addKeyFrame(master, 5000, QDate(2020, 1, 6));
    Sim4dKeyFrameButton *m2 = line.addKeyFrame(master, 10000, kEnd);
    ASSERT_TRUE(m0 && m1 && m2);
    Sim4dPlaneItem *fixed = plane()->addItem(nullptr);
    plane()->setItemMovable(fixed, false);
    Sim4dKeyFrameButton *x = plane()->addKeyFrame(fixed, 2000, QDate(2020, 1, 3));
    // The cases share one strip, so the second drag of m1 starts where the first left it. x = 2
    // asks for 400 ms and stops at 1000, one second after m0; x = 70 asks for 14 s and stops at
    // 9000, one second before m2.
    struct Case {
        const char *name;
        Sim4dKeyFrameButton *k;
        int toX;
        uint64_t time;
    } cases[] = {
        // Moving the master row re-times the others, so those come first.
        {"row that cannot move", x, 40, 2000},
        {"free row left of the plane", f, -40, 0},
        {"ordered row: a tick after its neighbour", m1, 2, 1000},
        {"ordered row: a tick before its neighbour", m1, 70, 9000},
        {"ordered row: the first key frame stays", m0, 20, 0},
    };
    for (const Case &c : cases) {
        drag(c.k, c.toX);
        EXPECT_EQ(c.k->time, c.time) << c.name;
    }
    EXPECT_EQ(f->date, kStart); // an unordered key frame takes the date of its time
}

TEST_F(Sim4dTimerLineTest, TheEndKeyFrameMovesTheEndPoint)
{
    Sim4dPlaneItem *master = plane()->addItem(nullptr);
    plane()->setItemOrdered(master);
    line.addKeyFrame(master, 0, kStart);
    Sim4dKeyFrameButton *end = line.addKeyFrame(master, 10000, kEnd);
    Sim4dPlaneItem *other = plane()->addItem(nullptr);
    Sim4dKeyFrameButton *o = plane()->addKeyFrame(other, 5000, QDate(2020, 1, 6));
    Sim4dKeyFrameButton *same = plane()->addKeyFrame(other, 10000, kEnd);
    // The last key frame of an ordered row has no later neighbour to stop it, so it can pass the
    // old end of 10 s.
    drag(end, 100); // 20 s
    EXPECT_EQ(end->time, 20000u);
    EXPECT_EQ(plane()->endTime(), 20000u);
    EXPECT_EQ(line.scale()->endPoint().time, 20000u);
    // The other rows are re-timed between the neighbours.
    EXPECT_EQ(o->time, 10000u);
    // Shares of the span are kept: 5000 of 10000 became 10000 of 20000 above, and a key frame on
    // the old end lands on the new one.
    EXPECT_EQ(same->time, 20000u);
}

TEST_F(Sim4dTimerLineTest, ReleaseWithoutMoveStillEmits)
{
    Sim4dPlaneItem *row = plane()->addItem(nullptr);
    Sim4dKeyFrameButton *k = plane()->addKeyFrame(row, 4000, QDate(2020, 1, 5));
    QSignalSpy changed(&line, &Sim4dTimerLine::keyFrameButtonChanged);
    QSignalSpy selected(&line, &Sim4dTimerLine::keyFrameButtonSelectedChanged);
    QSignalSpy item(&line, &Sim4dTimerLine::itemSelected);
    mouse(plane(), QEvent::MouseButtonPress, at(k));
    mouse(plane(), QEvent::MouseButtonRelease, at(k));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(item.count(), 1);
    EXPECT_EQ(plane()->currentKeyFrame(), k);
    ASSERT_GE(selected.count(), 1);
    EXPECT_EQ(selected.last()[0].value<Sim4dKeyFrameButton *>(), k);
    EXPECT_EQ(line.scale()->indicator(), 4000u);
    // A click on an empty part of the row clears the current key frame
    // (the row's selection then finds it again under the indicator).
    const int before = selected.count();
    mouse(plane(), QEvent::MouseButtonPress, QPoint(200, 10));
    mouse(plane(), QEvent::MouseButtonRelease, QPoint(200, 10));
    ASSERT_GT(selected.count(), before);
    // The index picks the first signal after the click, the clearing one; the last signal would
    // show the key frame found again.
    EXPECT_EQ(selected[before][0].value<Sim4dKeyFrameButton *>(), nullptr);
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(Sim4dTimerLineTest, CollapsedRowsAreNeitherPaintedNorHit)
{
    Sim4dPlaneItem *parent = plane()->addItem(nullptr);
    Sim4dPlaneItem *child = plane()->addItem(parent);
    Sim4dPlaneItem *next = plane()->addItem(nullptr);
    plane()->addKeyFrame(child, 2000, QDate(2020, 1, 3));
    EXPECT_EQ(plane()->visibleItems().size(), 3u);
    EXPECT_EQ(plane()->itemAt(21), child);
    plane()->setItemCollapsed(parent, true);
    EXPECT_EQ(plane()->visibleItems(), (std::vector<Sim4dPlaneItem *>{parent, next}));
    EXPECT_EQ(plane()->height(), 42);
    EXPECT_EQ(plane()->itemAt(21), next);
    // This is where the child's key frame lay before the collapse, in the middle of the second
    // row. The y = 50 below is past the two remaining rows of 21 pixels.
    EXPECT_EQ(plane()->keyFrameAt(plane()->xOf(2000), 31), nullptr);
    EXPECT_EQ(plane()->rowOf(child), -1);
    EXPECT_EQ(plane()->itemAt(50), nullptr);
}

TEST_F(Sim4dTimerLineTest, CurrentKeyFrameInSelectedRows)
{
    Sim4dPlaneItem *a = plane()->addItem(nullptr);
    Sim4dPlaneItem *b = plane()->addItem(nullptr);
    plane()->addKeyFrame(a, 1000, QDate(2020, 1, 2));
    Sim4dKeyFrameButton *b3 = plane()->addKeyFrame(b, 3000, QDate(2020, 1, 4));
    plane()->addKeyFrame(b, 1000, QDate(2020, 1, 2));
    plane()->selectItem(b, true);
    // The current key frame is looked up in the selected row at the indicator's time. 2000 lies
    // between b's key frames and has to clear it; the repeated 3000 shows that b3 is found again
    // afterwards.
    struct Case {
        uint64_t time;
        Sim4dKeyFrameButton *current;
    } cases[] = {{3000, b3}, {2000, nullptr}, {3000, b3}};
    for (const Case &c : cases) {
        line.setIndicator(c.time);
        EXPECT_EQ(plane()->currentKeyFrame(), c.current) << c.time;
    }
    EXPECT_EQ(plane()->selectedItems(), (std::vector<Sim4dPlaneItem *>{b}));
    EXPECT_FALSE(a->selected);
}

TEST_F(Sim4dTimerLineTest, ToolTipsNameKeyFramesAndRows)
{
    Sim4dPlaneItem *row = plane()->addItem(nullptr);
    row->name = QStringLiteral("Camera");
    // Widened first, since the ruler refuses times beyond its end and 65000 has to fit.
    line.scale()->setRange(100000, kStart, kEnd);
    Sim4dKeyFrameButton *k = line.addKeyFrame(row, 0, kStart);
    ASSERT_NE(line.addKeyFrame(row, 65000, QDate(2020, 1, 6)), nullptr);
    ASSERT_NE(k, nullptr);
    // No press came before, so the plane takes this as hovering. 65000 ms lies at x = 325, right
    // on the second key frame.
    mouse(plane(), QEvent::MouseMove, QPoint(plane()->xOf(65000), 10));
    EXPECT_EQ(plane()->lastToolTip(), QStringLiteral("2020-01-06(1min5sec)"));
    // x = 100 is 20 s, on the span between the two key frames, where the tip names the row and
    // both ends. The y = 30 below falls under the single row and clears the tip.
    mouse(plane(), QEvent::MouseMove, QPoint(100, 10));
    EXPECT_EQ(plane()->lastToolTip(), QStringLiteral("Camera\n2020-01-01(0min0sec)--2020-01-06(1min5sec)"));
    mouse(plane(), QEvent::MouseMove, QPoint(100, 30));
    EXPECT_TRUE(plane()->lastToolTip().isEmpty());
}

TEST_F(Sim4dTimerLineTest, IndicatorGrowsTheStripInSteps)
{
    line.resize(600, 200);
    QScrollBar *bar = line.horizontalScrollBar();
    const int startWidth = line.contentWidth();
    EXPECT_GE(startWidth, 620);
    line.setIndicator(30000); // x = 150
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(line.contentWidth(), startWidth);
    line.setIndicator(590000); // x = 2950
    EXPECT_GE(line.contentWidth(), 2950 + 60);
    // Growth comes in steps of 20 pixels, so the difference has to divide evenly: from 620 to 3040
    // it is 2420, or 121 steps.
    EXPECT_EQ((line.contentWidth() - startWidth) % 20, 0);
    // At its end (reaching the end grows the strip by one more step).
    EXPECT_GE(bar->value(), bar->maximum() - 20);
    EXPECT_LT(2950 - bar->value(), line.viewport()->width());
    EXPECT_EQ(line.scale()->indicator(), 590000u);
    // Back to the start scrolls left again.
    line.setIndicator(0);
    EXPECT_LT(bar->value(), 60);
}

// The strip's width and scroll position after each move, as stepping the
// scroll bar one growth step at a time (laying the strip out at every step)
// leaves them.
TEST_F(Sim4dTimerLineTest, IndicatorMovesEndWhereSteppingEnds)
{
    line.resize(600, 200);
    QScrollBar *bar = line.horizontalScrollBar();
    // The cases run in order, and the width depends on the move before. 400000 is x = 2000 and is
    // reached from far right: scrolling left stops at 1942, with the indicator 58 pixels from the
    // left edge and the strip still 2560 wide. 410000 is x = 2050, already in view, so nothing
    // changes.
    struct Case
    {
        size_t time;
        // The maximum is the width less a viewport of 598 pixels, as in 3040 - 598 = 2442. That
        // viewport is the 600 set above less the frame, so another frame width changes the
        // numbers.
        int width, value, maximum;
    } cases[] = {
        {590000, 3040, 2422, 2442}, {10000, 620, 2, 22},        {300000, 1580, 962, 982},
        {1200000, 6080, 5462, 5482}, {1190000, 6080, 5462, 5482}, {400000, 2560, 1942, 1962},
        {410000, 2560, 1942, 1962}, {0, 620, 0, 22},             {2000000, 10080, 9462, 9482},
    };
    for (const Case &c : cases) {
        line.setIndicator(c.time);
        EXPECT_EQ(line.contentWidth(), c.width) << c.time;
        EXPECT_EQ(bar->value(), c.value) << c.time;
        EXPECT_EQ(bar->maximum(), c.maximum) << c.time;
    }
}

TEST_F(Sim4dTimerLineTest, RemovalLeavesNoDanglingPointers)
{
    Sim4dPlaneItem *parent = plane()->addItem(nullptr);
    Sim4dPlaneItem *child = plane()->addItem(parent);
    Sim4dPlaneItem *keep = plane()->addItem(nullptr);
    Sim4dKeyFrameButton *k = line.addKeyFrame(child, 2000, QDate(2020, 1, 3));
    line.addKeyFrame(keep, 6000, QDate(2020, 1, 7));
    ASSERT_NE(k, nullptr);
    // Pressed (held) and current in the child, which is selected.
    mouse(plane(), QEvent::MouseButtonPress, at(k));
    // The press leaves the plane with three pointers into the child's row: pressed key frame,
    // current key frame and selected row. They have to be set here, or the removal would have
    // nothing to clear.
    ASSERT_EQ(plane()->pressedKeyFrame(), k);
    ASSERT_EQ(plane()->currentKeyFrame(), k);
    ASSERT_EQ(plane()->selectedItems(), (std::vector<Sim4dPlaneItem *>{child}));
    line.removeItem(parent);
    EXPECT_EQ(plane()->pressedKeyFrame(), nullptr);
    EXPECT_EQ(plane()->currentKeyFrame(), nullptr);
    EXPECT_TRUE(plane()->selectedItems().empty());
    EXPECT_EQ(line.scale()->mapPointCount(), 1); // the child's date left the ruler
    // Moves, paints and searches after the removal touch nothing freed.
    mouse(plane(), QEvent::MouseMove, QPoint(80, 10));
    mouse(plane(), QEvent::MouseButtonRelease, QPoint(80, 10));
    // Grabbing forces a paint, which would read a stale pointer if the plane still held one.
    plane()->grab();
    line.setIndicator(2000);
    line.setIndicator(6000);

    // A removed key frame stays valid while the plane still names it.
    plane()->selectItem(keep, true);
    Sim4dKeyFrameButton *kept = plane()->keyFrameButtons(keep).front();
    // The indicator already stands at 6000, so it is moved away and back to make the plane look up
    // the current key frame again.
    line.setIndicator(1000);
    line.setIndicator(6000);
    ASSERT_EQ(plane()->currentKeyFrame(), kept);
    line.removeKeyFrame(kept);
    EXPECT_TRUE(plane()->keyFrameButtons(keep).empty());
    plane()->grab();
    // Reads through the pointer after the removal on purpose: the key frame has left the row's
    // list but must not be freed while it is still current.
    EXPECT_EQ(plane()->currentKeyFrame()->time, 6000u);
    line.removeItem(keep);
    plane()->grab();
    line.setIndicator(7000);
    line.clear();
    EXPECT_TRUE(plane()->visibleItems().empty());
    EXPECT_EQ(plane()->currentTime(), 0u);
    EXPECT_EQ(plane()->endTime(), 10000u); // the end time stays
    line.removeKeyFrame(nullptr);
    plane()->selectItem(nullptr, true);
}

// Coordinates are image pixels, which match the widget's own at a device pixel ratio of 1.
QColor pixel(const QImage &image, const QPoint &p)
{
    return image.pixelColor(p);
}

TEST_F(Sim4dTimerLineTest, ScreenshotOrderedAndCameraRows)
{
    line.resize(700, 160);
    Sim4dPlaneItem *viewport = plane()->addItem(nullptr);
    plane()->setItemFramed(viewport, false);
    viewport->name = QStringLiteral("Viewport");
    Sim4dPlaneItem *master = plane()->addItem(viewport);
    plane()->setItemOrdered(master);
    line.addKeyFrame(master, 0, kStart);
    line.addKeyFrame(master, 4000, QDate(2020, 1, 5));
    line.addKeyFrame(master, 10000, kEnd);
    Sim4dPlaneItem *camera = plane()->addItem(viewport);
    camera->name = QStringLiteral("Camera");
    Sim4dKeyFrameButton *c1 = line.addKeyFrameAtDate(camera, QDate(2020, 1, 3));
    line.addKeyFrameAtDate(camera, QDate(2020, 1, 9));
    plane()->selectItem(camera, true);
    line.setIndicator(c1->time);
    const QImage shot = line.grab().toImage();
    EXPECT_TRUE(shot.save(testsupport::artifactPath(QStringLiteral("sim4d-keyframe-strip.png"))));
    // The plane is grabbed by itself so that its own coordinates apply, without a ruler or scroll
    // offset.
    const QImage p = plane()->grab().toImage();
    // A marker's fill, the span bar, a selected row and a header row; each
    // channel within 2 units of the colour the plane sets.
    const Sim4dKeyFrameButton *m = plane()->keyFrameButtons(master)[1];
    // The master row starts at y = 21 and the camera row at y = 42. 60000 ms is x = 300, right of
    // the last key frame, so the row backgrounds can be read there.
    EXPECT_TRUE(testsupport::colourNear(pixel(p, QPoint(plane()->xOf(m->time) + 2, 21 + 10)), QColor(89, 192, 216), 2));
    EXPECT_TRUE(testsupport::colourNear(pixel(p, QPoint(plane()->xOf(2000) + 2, 21 + 2)), QColor(173, 216, 230), 2));
    EXPECT_TRUE(testsupport::colourNear(pixel(p, QPoint(plane()->xOf(60000) + 2, 42 + 2)), QColor(240, 247, 255), 2));
    EXPECT_TRUE(testsupport::colourNear(pixel(p, QPoint(plane()->xOf(60000) + 2, 2)), QColor(Qt::white), 2));
    // The current key frame carries the current-marker pen.
    EXPECT_EQ(plane()->currentKeyFrame(), c1);
    EXPECT_TRUE(testsupport::colourNear(pixel(p, QPoint(plane()->xOf(c1->time), 42 + 1)), QColor(233, 0, 0), 2));
}

} // namespace

TEST_F(Sim4dTimerLineTest, RowsAddedInAnyOrderShowInTreeOrder)
{
    // Rows added out of depth-first order, one at a time and in a batch,
    // show as the tree lists them; collapsed rows hide their children.
    for (bool batch : {false, true}) {
        SCOPED_TRACE(batch ? "batch" : "one at a time");
        // Both rounds use the same strip, so the first tree has to go before the second is built.
        plane()->clear();
        if (batch)
            plane()->beginBatch();
        Sim4dPlaneItem *a = plane()->addItem(nullptr);
        Sim4dPlaneItem *b = plane()->addItem(nullptr);
        Sim4dPlaneItem *b1 = plane()->addItem(b);
        Sim4dPlaneItem *a1 = plane()->addItem(a);
        Sim4dPlaneItem *a1x = plane()->addItem(a1);
        Sim4dPlaneItem *a2 = plane()->addItem(a);
        // Collapsed between its two children: b1 is there already, while b2 is added to the closed
        // row and must stay hidden too.
        plane()->setItemCollapsed(b, true);
        Sim4dPlaneItem *b2 = plane()->addItem(b);
        Sim4dPlaneItem *first = plane()->addItem(nullptr);
        plane()->addKeyFrame(a2, 300, QDate());
        plane()->addKeyFrame(a2, 100, QDate());
        Sim4dKeyFrameButton *same = plane()->addKeyFrame(a2, 300, QDate());
        if (batch)
            plane()->endBatch();
        // Checked after the batch is closed. Six of the eight rows show, as b hides two, and the
        // height counts just those.
        EXPECT_EQ(plane()->visibleItems(), (std::vector<Sim4dPlaneItem *>{a, a1, a1x, a2, b, first}));
        EXPECT_EQ(plane()->height(), 6 * Sim4dTimerLinePlane::kRowPitch);
        plane()->setItemCollapsed(b, false);
        EXPECT_EQ(plane()->visibleItems(), (std::vector<Sim4dPlaneItem *>{a, a1, a1x, a2, b, b1, b2, first}));
        // Key frames stay in time order, a later one of the same time last.
        ASSERT_EQ(a2->keyFrames.size(), 3u);
        EXPECT_EQ(a2->keyFrames[0]->time, 100u);
        EXPECT_EQ(a2->keyFrames[2], same);
    }
}
