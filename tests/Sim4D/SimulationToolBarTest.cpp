// The play tool bar over the process-wide driver, offscreen.
#include <SimulateDriver.h>
#include <SimulationToolBar.h>
#include <TestPaths.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

class SimulationToolBarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The driver is shared by the whole process and keeps its values between tests, so SetUp
        // stops it first and then sets speed, tick count, interval and position afresh.
        driver = SimulateDriver::instance();
        driver->stop();
        driver->setSpeed(1.0);
        driver->setTickCount(1000);
        driver->setInterval(1000000); // no tick during these tests
        driver->setPosition(0);
    }
    void TearDown() override
    {
        driver->stop();
        // Puts back the tick count a new driver starts with, so the 1000 used here does not reach
        // other users of the shared driver.
        driver->setTickCount(std::numeric_limits<int64_t>::max());
    }
    SimulateDriver *driver = nullptr;
};

// A press doubles or halves the speed, so four presses forward give 2 x 2 x 2 x 2 = 16. The fifth
// reaches the limit of 32 and the sixth changes nothing; backwards the limit is 1/32.
TEST_F(SimulationToolBarTest, SpeedStaysBetweenOneThirtySecondAndThirtyTwo)
{
    struct Case {
        bool faster;
        int presses;
        double speed;
        const char *tip;
    } cases[] = {
        {true, 4, 16, "16x"},
        {true, 5, 32, "32x"},
        {true, 6, 32, "32x"},
        {false, 2, 0.25, "1/4x"},
        {false, 4, 0.0625, "1/16x"},
        {false, 5, 1.0 / 32, "1/32x"},
        {false, 6, 1.0 / 32, "1/32x"},
    };
    for (const auto &c : cases) {
        // A new bar counts from 1 whatever the previous case left in the driver: after the case
        // that ended at 32, two presses back give 1/4 and not 8.
        SimulationToolBar bar;
        for (int i = 0; i < c.presses; ++i)
            (c.faster ? bar.forwardAction() : bar.backAction())->trigger();
        EXPECT_DOUBLE_EQ(bar.speed(), c.speed) << c.presses;
        EXPECT_DOUBLE_EQ(driver->speed(), c.speed) << c.presses;
        // Both buttons carry the same tip, the current speed, whichever one was pressed.
        EXPECT_EQ(bar.forwardAction()->toolTip(), QLatin1String(c.tip));
        EXPECT_EQ(bar.backAction()->toolTip(), QLatin1String(c.tip));
    }
    // Speeds below 1 are written as a fraction of their reciprocal: 1 / 0.25 = 4 gives "1/4x".
    const std::pair<double, const char *> texts[] = {{0.25, "1/4x"}, {8, "8x"}, {1, "1x"}, {0.5, "1/2x"}, {32, "32x"}};
    for (const auto &t : texts)
        EXPECT_EQ(SimulationToolBar::speedText(t.first), QLatin1String(t.second));
}

// Bar and driver each hold a speed. Stop resets the bar's value from 4 to 1 and leaves the
// driver's at 4 until the next play, so the two differ in between.
TEST_F(SimulationToolBarTest, StopResetsTheTipButNotTheDriverSpeed)
{
    SimulationToolBar bar;
    bar.forwardAction()->trigger();
    bar.forwardAction()->trigger();
    EXPECT_DOUBLE_EQ(driver->speed(), 4.0);
    bar.playAction()->trigger();
    EXPECT_EQ(driver->state(), SimulateDriver::Playing);
    bar.stopAction()->trigger();
    EXPECT_EQ(driver->state(), SimulateDriver::Idle);
    EXPECT_EQ(bar.forwardAction()->toolTip(), QStringLiteral("1x"));
    EXPECT_EQ(bar.backAction()->toolTip(), QStringLiteral("1x"));
    EXPECT_DOUBLE_EQ(bar.speed(), 1.0);
    EXPECT_DOUBLE_EQ(driver->speed(), 4.0);
    // The next play hands the tool bar's speed over.
    bar.playAction()->trigger();
    EXPECT_DOUBLE_EQ(driver->speed(), 1.0);
}

TEST_F(SimulationToolBarTest, ButtonsFollowTheDriverState)
{
    // The bar is built once and the steps run in order, each starting from the state the previous
    // one left; reordering the table changes what the steps test.
    SimulationToolBar bar;
    struct Step {
        const char *name;
        // The play action is a toggle, so the same trigger plays, pauses or resumes depending on
        // the state. Its tip names what the next press does: "暂停" while playing, "播放" otherwise.
        std::function<void()> act;
        int state;
        const char *playTip;
        bool stopEnabled;
        bool playChecked;
    } steps[] = {
        {"idle", [] {}, SimulateDriver::Idle, "播放", false, false},
        {"play", [&] { bar.playAction()->trigger(); }, SimulateDriver::Playing, "暂停", true, true},
        {"pause", [&] { bar.playAction()->trigger(); }, SimulateDriver::Paused, "播放", true, false},
        {"resume", [&] { bar.playAction()->trigger(); }, SimulateDriver::Playing, "暂停", true, true},
        // Unchecking at the tick count ends the play.
        {"pause at the end", [&] { driver->setPosition(1000); bar.playAction()->trigger(); }, SimulateDriver::Idle, "播放", false, false},
        {"play again", [&] { bar.playAction()->trigger(); }, SimulateDriver::Playing, "暂停", true, true},
        // A natural end arrives queued and resets the buttons.
        {"driver ends", [&] { driver->setPosition(2000); driver->onTimeout(); QCoreApplication::processEvents(); },
         SimulateDriver::Idle, "播放", false, false},
    };
    for (const Step &s : steps) {
        // In "pause at the end" position 1000 equals the tick count, so the pause becomes a stop.
        // In "driver ends" 2000 lies past it, so the timeout ends the play, and processEvents()
        // delivers the queued signal to the bar before the checks.
        s.act();
        EXPECT_EQ(driver->state(), s.state) << s.name;
        // The tips are not ASCII, so they are decoded as UTF-8; QLatin1String would turn each byte
        // into a character of its own.
        EXPECT_EQ(bar.playAction()->toolTip(), QString::fromUtf8(s.playTip)) << s.name;
        EXPECT_EQ(bar.stopAction()->isEnabled(), s.stopEnabled) << s.name;
        EXPECT_EQ(bar.playAction()->isChecked(), s.playChecked) << s.name;
    }
}

TEST_F(SimulationToolBarTest, CtrlEqualsWorksOnlyWithFocus)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *bar = new SimulationToolBar(&window);
    auto *edit = new QLineEdit(&window);
    layout->addWidget(bar);
    layout->addWidget(edit);
    window.show();
    QApplication::setActiveWindow(&window);
    // Focus and shortcuts depend on an active window, so nothing is typed before this holds.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    edit->setFocus();
    // The key goes to the window and not to the bar, so the focus set before it decides whether
    // the shortcut acts.
    QTest::keyClick(window.windowHandle(), Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(bar->speed(), 1.0);
    bar->setFocus();
    ASSERT_TRUE(bar->hasFocus());
    QTest::keyClick(window.windowHandle(), Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(bar->speed(), 2.0);
    QTest::keyClick(window.windowHandle(), Qt::Key_Minus, Qt::ControlModifier | Qt::ShiftModifier);
    // Two presses back take 2 to 1 and then to 0.5, which shows that Ctrl+Minus works with and
    // without Shift.
    QTest::keyClick(window.windowHandle(), Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(bar->speed(), 0.5);
    // Without Ctrl the key must leave the speed alone even though the bar has the focus.
    QTest::keyClick(window.windowHandle(), Qt::Key_Equal);
    EXPECT_DOUBLE_EQ(bar->speed(), 0.5);
}

// Colour of the middle of an action's icon as its button shows it.
QColor iconCentre(const SimulationToolBar &bar, QAction *action)
{
    auto *button = qobject_cast<QToolButton *>(bar.widgetForAction(action));
    if (!button)
        return QColor();
    // In a 32 x 32 picture pixel (16, 16) lies in the middle, where the play and pause pictures
    // differ.
    const QImage image = button->icon().pixmap(32, 32).toImage();
    return image.isNull() ? QColor() : image.pixelColor(16, 16);
}

TEST_F(SimulationToolBarTest, ScreenshotsIdleAndPlaying)
{
    SimulationToolBar bar;
    bar.show();
    // The play picture is filled in its middle, the pause picture is not.
    EXPECT_GT(iconCentre(bar, bar.playAction()).alpha(), 200);
    EXPECT_TRUE(bar.grab().save(testsupport::artifactPath(QStringLiteral("sim4d-toolbar-idle.png"))));
    auto *stop = qobject_cast<QToolButton *>(bar.widgetForAction(bar.stopAction()));
    // An ASSERT and not an EXPECT, because the pointer is dereferenced right below.
    ASSERT_NE(stop, nullptr);
    EXPECT_FALSE(stop->isEnabled());
    // One trigger has to change both the play button's picture and the stop button's enabled
    // state.
    bar.playAction()->trigger();
    EXPECT_LT(iconCentre(bar, bar.playAction()).alpha(), 50);
    EXPECT_TRUE(stop->isEnabled());
    EXPECT_TRUE(bar.grab().save(testsupport::artifactPath(QStringLiteral("sim4d-toolbar-playing.png"))));
}

} // namespace
