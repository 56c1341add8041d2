// The play clock on its own thread: states, ticks over a blocking queued
// connection, stopping with a tick pending and destruction mid-play.
#include <SimulateDriver.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>

#include <gtest/gtest.h>

namespace {

constexpr int kWait = 20000; // generous bound for anything the other thread does

// Stands in for the 4D window: sets the play up on sigBegin and advances the
// position on every tick, on the GUI thread.
class FakeWindow : public QObject
{
public:
    // The connections made here use this object as receiver or context, so destroying the window
    // cuts them.
    FakeWindow(SimulateDriver &driver, int64_t ticks, int64_t interval = 1)
        : m_driver(driver), m_ticks(ticks), m_interval(interval)
    {
        // play() checks tick count and factor after this handler has run, so the setup has to
        // happen here; PlayRefusesWhatCannotPlay relies on the same order.
        connect(&driver, &SimulateDriver::sigBegin, this, [this] {
            ++begins;
            m_driver.setTickCount(m_ticks);
            m_driver.setInterval(m_interval);
            m_driver.setFactor(1.0);
        });
        // Runs on the driver's thread, before the tick reaches this object.
        connect(&driver, &SimulateDriver::sigTick, this, [this] { ++emitted; }, Qt::DirectConnection);
        // Slots run in connection order, so the counter above is raised before this call blocks
        // the driver's thread until onTick() returns. It needs the two objects on different
        // threads; a blocking queued call within one thread waits for itself.
        connect(&driver, &SimulateDriver::sigTick, this, &FakeWindow::onTick, Qt::BlockingQueuedConnection);
        connect(&driver, &SimulateDriver::sigEnd, this, [this] { ++ends; });
    }

    void onTick()
    {
        // While busy is set a timeout of the driver emits no tick, so ticks do not pile up behind
        // a slow slot.
        m_driver.setBusy(true);
        // The position is stored before the advance, so the first entry is the position the play
        // started from.
        positions.push_back(m_driver.position());
        if (onTickHook)
            onTickHook();
        // The advance comes after the hook, so a pause made in the hook at position 3 still leaves
        // the driver at 4.
        m_driver.advance(m_driver.step());
        m_driver.setBusy(false);
    }

    SimulateDriver &m_driver;
    int64_t m_ticks;
    int64_t m_interval;
    int begins = 0;
    int ends = 0;
    // Atomic because the driver's thread raises it while the GUI thread reads it; positions is
    // touched on the GUI thread alone and needs no such guard.
    std::atomic<int> emitted{0};
    std::vector<double> positions;
    std::function<void()> onTickHook;
};

TEST(SimulateDriverTest, IntervalFromTicksPerDay)
{
    // The interval is 1000 ms divided by the ticks per day and truncated: 1000 / 6 = 166.67 gives
    // 166, 1000 / 7 = 142.86 gives 142. Zero ticks give 0.
    const std::pair<int64_t, int64_t> cases[] = {{6, 166}, {25, 40}, {10, 100}, {7, 142}, {0, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(SimulateDriver::intervalFor(c.first), c.second) << c.first;
    SimulateDriver driver;
    EXPECT_EQ(driver.tickCount(), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(driver.ticksPerDay(), 10);
    EXPECT_EQ(driver.state(), SimulateDriver::Idle);
    EXPECT_DOUBLE_EQ(driver.speed(), 1.0);
}

TEST(SimulateDriverTest, PlaysEveryTickOnceThenEnds)
{
    SimulateDriver driver;
    FakeWindow window(driver, 6);
    QSignalSpy end(&driver, &SimulateDriver::sigEnd);
    ASSERT_TRUE(driver.play());
    // No event has been processed since play(), so sigBegin was handled before play() returned.
    EXPECT_EQ(window.begins, 1);
    EXPECT_EQ(driver.state(), SimulateDriver::Playing);
    // The wait runs the event loop, which is what serves the blocking ticks; a plain sleep here
    // would hold the driver's thread at its first tick.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.ends > 0; }, kWait));
    // Positions 0 to 6 (7 ticks for 6 steps), then the end.
    EXPECT_EQ(window.positions, (std::vector<double>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(driver.state(), SimulateDriver::Idle);
    EXPECT_DOUBLE_EQ(driver.position(), 0.0);
}

TEST(SimulateDriverTest, PauseAtThreeThenPlayResumesWithoutBegin)
{
    SimulateDriver driver;
    FakeWindow window(driver, 8);
    QSignalSpy begin(&driver, &SimulateDriver::sigBegin);
    QSignalSpy pause(&driver, &SimulateDriver::sigPause);
    // Steps of 1.0 from 0 are exact in a double, so comparing with 3.0 is reliable.
    window.onTickHook = [&] {
        if (driver.position() == 3.0)
            driver.pause();
    };
    ASSERT_TRUE(driver.play());
    ASSERT_TRUE(QTest::qWaitFor([&] { return pause.count() == 1; }, kWait));
    EXPECT_EQ(driver.state(), SimulateDriver::Paused);
    // The tick that paused still advances; nothing more arrives.
    QTest::qWait(50);
    EXPECT_DOUBLE_EQ(driver.position(), 4.0);
    // The entries are 0, 1, 2 and 3; the driver stands at 4, which has not been ticked yet.
    EXPECT_EQ(window.positions.size(), 4u);
    window.onTickHook = nullptr;
    ASSERT_TRUE(driver.play());
    EXPECT_EQ(begin.count(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.ends > 0; }, kWait));
    // Position 4 follows 3 directly, so the pause neither repeats nor skips a tick.
    EXPECT_EQ(window.positions, (std::vector<double>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(begin.count(), 1);
}

// ends and pauses are expected signal counts; ends also selects the expected position, since a
// stop goes back to 0 and a pause keeps its place.
struct StateCase {
    const char *name;
    double position;
    int64_t tickCount;
    int expState;
    int ends;
    int pauses;
};

// Pausing at position 5 of 5 counts as the end, although a play still ticks at the last position:
// with 6 ticks, PlaysEveryTickOnceThenEnds sees position 6.
TEST(SimulateDriverTest, PauseAtOrBeyondTheEndIsAStop)
{
    const StateCase cases[] = {
        {"at the end", 5, 5, SimulateDriver::Idle, 1, 0},
        {"beyond", 6.5, 6, SimulateDriver::Idle, 1, 0},
        {"before", 3, 5, SimulateDriver::Paused, 0, 1},
    };
    for (const StateCase &c : cases) {
        SimulateDriver driver;
        QSignalSpy end(&driver, &SimulateDriver::sigEnd);
        QSignalSpy pause(&driver, &SimulateDriver::sigPause);
        driver.setTickCount(c.tickCount);
        driver.setPosition(c.position);
        // No play was started, so position against tick count alone decides between Paused and
        // Idle.
        driver.pause();
        EXPECT_EQ(driver.state(), c.expState) << c.name;
        EXPECT_EQ(end.count(), c.ends) << c.name;
        EXPECT_EQ(pause.count(), c.pauses) << c.name;
        EXPECT_DOUBLE_EQ(driver.position(), c.ends ? 0.0 : c.position) << c.name;
    }
}

TEST(SimulateDriverTest, BusyTimeoutEmitsNothing)
{
    SimulateDriver driver;
    driver.setTickCount(10);
    driver.setInterval(1000000); // the timer itself never fires here
    // A position set beforehand survives play(), which is why 2 is still expected below.
    driver.setPosition(2);
    ASSERT_TRUE(driver.play());
    QSignalSpy tick(&driver, &SimulateDriver::sigTick);
    QSignalSpy end(&driver, &SimulateDriver::sigEnd);
    driver.setBusy(true);
    // Calling the timeout directly runs it on this thread, so the spies hold the result as soon as
    // it returns.
    driver.onTimeout();
    EXPECT_EQ(tick.count(), 0);
    EXPECT_EQ(end.count(), 0);
    EXPECT_DOUBLE_EQ(driver.position(), 2.0);
    driver.setBusy(false);
    driver.onTimeout();
    EXPECT_EQ(tick.count(), 1);
    // Past the tick count the timeout ends the play.
    driver.setPosition(11);
    driver.onTimeout();
    EXPECT_EQ(end.count(), 1);
    EXPECT_EQ(driver.state(), SimulateDriver::Idle);
    EXPECT_DOUBLE_EQ(driver.position(), 0.0);
}

TEST(SimulateDriverTest, PlayRefusesWhatCannotPlay)
{
    struct Case {
        const char *name;
        int64_t ticks;
        double factor;
        double speed;
    } cases[] = {
        {"no ticks", 0, 1.0, 1.0},
        {"zero factor", 6, 0.0, 1.0},
        {"infinite factor", 6, std::numeric_limits<double>::infinity(), 1.0},
        {"nan factor", 6, std::nan(""), 1.0},
        {"negative speed", 6, 1.0, -1.0},
    };
    // The driver gets its tick count and factor during sigBegin and its speed before play(), so
    // both routes to a refusal are covered. A refused play leaves the driver idle with no thread
    // running.
    for (const Case &c : cases) {
        SimulateDriver driver;
        QObject owner;
        QObject::connect(&driver, &SimulateDriver::sigBegin, &owner, [&] {
            driver.setTickCount(c.ticks);
            driver.setFactor(c.factor);
        });
        driver.setSpeed(c.speed);
        EXPECT_FALSE(driver.play()) << c.name;
        EXPECT_EQ(driver.state(), SimulateDriver::Idle) << c.name;
        EXPECT_FALSE(driver.threadRunning()) << c.name;
    }
}

// Spins the GUI thread without serving its events until the driver's thread
// sits in a blocking tick that has not reached the window yet.
bool waitForPendingTick(FakeWindow &window)
{
    QElapsedTimer t;
    t.start();
    // One more tick emitted than handled means a tick is pending: with 3 emitted and 3 handled the
    // loop goes on, the fourth emission makes 4 > 3 and ends it.
    while (size_t(window.emitted.load()) <= window.positions.size()) {
        if (t.elapsed() > kWait)
            return false;
        // Yields instead of processing events, because serving events would deliver the tick and
        // close the gap being waited for.
        QThread::yieldCurrentThread();
    }
    return true;
}

TEST(SimulateDriverTest, StopWithABlockingTickPendingDoesNotDeadlock)
{
    SimulateDriver driver;
    FakeWindow window(driver, 1000000);
    ASSERT_TRUE(driver.play());
    ASSERT_TRUE(waitForPendingTick(window));
    // The driver's thread is blocked on this one, so stop() must return without waiting for it;
    // otherwise both would wait for each other.
    driver.stop(); // the tick is still waiting for this thread
    EXPECT_EQ(driver.state(), SimulateDriver::Idle);
    // Serving events lets the tick return; then nothing more arrives.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.positions.size() >= 1; }, kWait));
    QTest::qWait(50);
    // The count is taken after a pause for late ticks and compared with itself 50 ms later, so it
    // does not matter how many ticks slipped through before.
    const size_t seen = window.positions.size();
    QTest::qWait(50);
    EXPECT_EQ(window.positions.size(), seen);
    // And the driver plays again afterwards.
    ASSERT_TRUE(driver.play());
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.positions.size() > seen; }, kWait));
    driver.stop();
}

TEST(SimulateDriverTest, StopFromInsideTheTickSlot)
{
    SimulateDriver driver;
    FakeWindow window(driver, 1000000);
    window.onTickHook = [&] {
        // The position is stored before the hook runs, so size 2 means the second tick is being
        // handled when stop() is called.
        if (window.positions.size() == 2)
            driver.stop();
    };
    ASSERT_TRUE(driver.play());
    ASSERT_TRUE(QTest::qWaitFor([&] { return driver.state() == SimulateDriver::Idle; }, kWait));
    QTest::qWait(30);
    EXPECT_EQ(window.positions.size(), 2u);
}

TEST(SimulateDriverTest, DestructionWhilePlayingExitsCleanly)
{
    struct Case {
        const char *name;
        bool tickPending;
        bool ownerFirst;
    } cases[] = {
        {"playing", false, false},
        {"tick pending", true, false},
        {"owner destroyed mid-play", true, true},
    };
    for (const Case &c : cases) {
        auto driver = std::make_unique<SimulateDriver>();
        // Declared after the driver, so on an early return from an ASSERT the window is destroyed
        // first.
        auto window = std::make_unique<FakeWindow>(*driver, 1000000);
        ASSERT_TRUE(driver->play()) << c.name;
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->positions.size() >= 3; }, kWait)) << c.name;
        if (c.tickPending) {
            ASSERT_TRUE(waitForPendingTick(*window)) << c.name;
        }
        // Destroying the receiver discards its queued call, which releases the driver's thread
        // from the blocking emission before the driver itself goes.
        if (c.ownerFirst)
            window.reset();
        driver.reset(); // returns: the thread is stopped and joined
        SUCCEED() << c.name;
    }
}

} // namespace
