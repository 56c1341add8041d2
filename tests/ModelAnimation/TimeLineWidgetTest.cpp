/*
 * Exercises the assembled time line widget with synthetic mouse and wheel events, scroll bar moves
 * and pixel samples. The fixture registers the widget as a document observer, so added actions
 * reach its rows by notification, while input goes straight to the ruler or plane and comes back
 * as signals. Layout after new rows is deferred, so tests that look at the plane first deliver the
 * posted events. At the default scale a tick is 5 pixels wide and lasts 1000 ms, which the
 * expected times and sample positions build on.
 */
#include "PictureMatch.h"
#include "ViewTestSupport.h"

#include <CtrlTimerLine.h>
#include <CtrlTimerLinePlane.h>
#include <CtrlTimerLineScale.h>
#include <PlaneItem.h>
#include <TestPaths.h>
#include <TimeLineModel.h>

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QWheelEvent>

#include <memory>

namespace {

// Sends the event synchronously at a fixed height of 5 pixels, so only x matters. A release
// reports no buttons held, as Qt does once the last button is up; a press or move reports the
// given button as held.
void mouse(QWidget *w, QEvent::Type type, int x, Qt::MouseButton button = Qt::LeftButton)
{
    const QPoint pos(x, 5);
    QMouseEvent e(type, pos, w->mapToGlobal(pos), button,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button), Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

bool wheel(QWidget *w, int delta, Qt::KeyboardModifiers modifiers)
{
    QWheelEvent e(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                  Qt::NoScrollPhase, false);
    // Cleared beforehand so that the return value tells whether a receiver accepted the event.
    e.setAccepted(false);
    QApplication::sendEvent(w, &e);
    return e.isAccepted();
}

class TimeLineWidgetTest : public DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        timeLine = std::make_unique<CtrlTimerLine>();
        timeLine->resize(600, 300);
        doc->addObserver(timeLine.get());
    }
    void TearDown() override
    {
        timeLine.reset();
        DocumentFixture::TearDown();
    }
    std::unique_ptr<CtrlTimerLine> timeLine;
};

} // namespace

TEST(TimeLineRuler, LabelsReadMinutesAndSecondsWithHoursFromOneHour)
{
    const struct
    {
        // For example 160000 ms is 160 s, so 02:40; from 3600000 ms on, an hour part without a
        // leading zero is put in front.
        size_t ms;
        const char *text;
    } cases[] = {{0, "00:00"},           {1000, "00:01"},        {160000, "02:40"},   {3599000, "59:59"},
                 {3600000, "1:00:00"}, {3661000, "1:01:01"}, {36000000, "10:00:00"}};
    for (const auto &c : cases)
        EXPECT_EQ(CtrlTimerLineScale::labelText(c.ms), QString::fromLatin1(c.text)) << c.ms;
}

TEST_F(TimeLineWidgetTest, DraggingTheRulerReportsWholeTicksAndMovesBothIndicators)
{
    CtrlTimerLineScale *ruler = timeLine->scale();
    // The signal has two overloads: the one with an extra int reports during the drag, the one
    // with only a time reports on release.
    QSignalSpy moving(timeLine.get(), qOverload<size_t, int>(&CtrlTimerLine::indicatorChanged));
    QSignalSpy released(timeLine.get(), qOverload<size_t>(&CtrlTimerLine::indicatorChanged));
    // Away from the handle (at 0) a press reports at once.
    timeLine->onIndicatorMoved(size_t(60000));
    // Drops whatever setting the start position may have recorded, so the release is counted
    // alone.
    released.clear();
    mouse(ruler, QEvent::MouseButtonPress, 0);
    // With the press at 0 this gives five reports; 4 is still tick 0, 5 and 9 are tick 1, and 10
    // is tick 2. Repeated times are reported again.
    for (int x : {4, 5, 9, 10})
        mouse(ruler, QEvent::MouseMove, x);
    // 12 / 5 is cut to tick 2, hence 2000 ms.
    mouse(ruler, QEvent::MouseButtonRelease, 12);
    std::vector<size_t> times;
    for (const QList<QVariant> &args : moving) {
        times.push_back(args[0].value<size_t>());
        EXPECT_EQ(args[1].toInt(), 2);
    }
    EXPECT_EQ(times, (std::vector<size_t>{0, 0, 1000, 1000, 2000}));
    ASSERT_EQ(released.size(), 1);
    EXPECT_EQ(released[0][0].value<size_t>(), 2000u);
    EXPECT_EQ(ruler->indicator(), 2000u);
    EXPECT_EQ(timeLine->plane()->indicator(), 2000u);

    moving.clear();
    // The indicator at 2000 ms is drawn at x = 10, so 12 falls on its handle.
    mouse(ruler, QEvent::MouseButtonPress, 12);
    EXPECT_TRUE(moving.isEmpty()) << "a press on the handle only starts the drag";
    mouse(ruler, QEvent::MouseButtonRelease, 12);
    mouse(ruler, QEvent::MouseButtonPress, 300, Qt::RightButton);
    EXPECT_TRUE(moving.isEmpty()) << "other buttons do nothing";
}

TEST_F(TimeLineWidgetTest, ScrollingRightAtTheEndGrowsTheContentByOneStep)
{
    timeLine->show();
    QScrollBar *bar = timeLine->horizontalScrollBar();
    const int width = timeLine->contentWidth();
    EXPECT_GE(width, timeLine->width() + 20);
    for (int i = 1; i <= 3; ++i) {
        // Reaching the maximum widens the content by 20 pixels, which raises the maximum in turn,
        // so the next round can trigger growth again.
        bar->setValue(bar->maximum());
        EXPECT_EQ(timeLine->contentWidth(), width + 20 * i);
    }
}

TEST_F(TimeLineWidgetTest, WheelZoomsWithCtrlAndOtherwiseGoesToTheWheelTarget)
{
    QSignalSpy scaling(timeLine.get(), &CtrlTimerLine::sigScalingChanged);
    EXPECT_TRUE(wheel(timeLine->plane(), 120, Qt::ControlModifier));
    EXPECT_TRUE(wheel(timeLine->plane(), -120, Qt::ControlModifier));
    ASSERT_EQ(scaling.size(), 2);
    // The signal carries only the direction of the zoom: 1 for a positive delta, -1 for a negative
    // one.
    EXPECT_EQ(scaling[0][0].toInt(), 1);
    EXPECT_EQ(scaling[1][0].toInt(), -1);
    EXPECT_FALSE(wheel(timeLine->plane(), 120, Qt::NoModifier)) << "without a wheel target nothing happens";

    QScrollBar target(Qt::Vertical);
    target.setRange(0, 100);
    target.setValue(50);
    timeLine->setWheelTarget(&target);
    wheel(timeLine->plane(), -120, Qt::NoModifier);
    // Only the direction is checked, since the distance per notch is left to the scroll bar.
    EXPECT_GT(target.value(), 50);
}

TEST_F(TimeLineWidgetTest, RowsFollowTheTreeScrollPosition)
{
    for (int i = 0; i < 40; ++i)
        addAction(QString::number(i), {0, 1000});
    // The plane is laid out once after a burst of new rows.
    EXPECT_EQ(timeLine->plane()->height(), 1);
    // Runs the deferred layout; until then the plane keeps its height of 1 despite the 40 rows.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(timeLine->plane()->height(), 40 * 18);
    // The second argument counts rows, not pixels, so 3 moves the plane up by 54.
    timeLine->scrollPlane(0, 3);
    EXPECT_EQ(timeLine->plane()->y(), -3 * 18);
    // Scrolling moves the plane widget, not the rows in it, so y = 0 in plane coordinates still
    // means the first row.
    EXPECT_EQ(timeLine->plane()->model()->rowAt(0)->action()->name(), QStringLiteral("0"));
}

TEST_F(TimeLineWidgetTest, FilledTimeLineDrawsRowsSpansMarkersAndTheIndicator)
{
    AniAction *g = addGroup("g");
    addAction("a", {2000, 5000}, g->id());
    addAction("b", {3000, 9000}, g->id());
    AniAction *c = addAction("c", {1000, 4000, 12000});
    timeLine->selectActionRow(c->id(), true);
    // The indicator stands on c's key frame at 4000 while c is selected, which makes that marker
    // the current one.
    timeLine->onIndicatorMoved(size_t(4000), 2);
    timeLine->resize(400, 140);
    timeLine->show();
    QCoreApplication::sendPostedEvents();
    const QImage shot = timeLine->grab().toImage();
    ASSERT_TRUE(shot.save(testsupport::artifactPath("timeline_filled.png")));

    // The plane is grabbed by itself so that sample positions count from its own corner, free of
    // ruler and scroll offsets.
    const QImage rows = timeLine->plane()->grab().toImage();
    // The colours the plane sets, each channel within 2 units.
    auto at = [&](int x, int row, int dy = 2) { return rows.pixelColor(x, row * 18 + dy); };
    // Rows are g, a, b, c from 0 to 3, and x / 5 gives seconds: 32 is 6.4 s, inside the group
    // span.
    EXPECT_TRUE(testsupport::colourNear(at(32, 0), QColor(220, 145, 25), 2)) << "group span between 2 s and 9 s";
    EXPECT_TRUE(testsupport::colourNear(at(12, 1, 14), QColor(173, 216, 230), 2)) << "member span";
    // 41 is 8.2 s, past a's end at 5 s, and off the grid lines, which fall on multiples of 5.
    EXPECT_TRUE(testsupport::colourNear(at(41, 1), QColor(255, 255, 255), 2)) << "after the member's last key frame";
    EXPECT_TRUE(testsupport::colourNear(at(30, 1), QColor(239, 239, 239), 2)) << "grid line every tick";
    EXPECT_TRUE(testsupport::colourNear(at(2, 3), QColor(205, 235, 255), 2)) << "selected row before its span";
    EXPECT_TRUE(testsupport::colourNear(at(20, 3, 8), QColor(233, 0, 0), 2)) << "indicator over the current marker";
    // 60 is c's last key frame at 12 s, away from the indicator at x = 20.
    EXPECT_TRUE(testsupport::colourNear(at(60, 3, 8), QColor(89, 192, 216), 2)) << "inside of a movable marker";
    EXPECT_EQ(timeLine->currentKeyFrameTime(), 4000);
}
