/*
 * Checks how AniDriver turns elapsed clock time into a play position. The position tests swap the
 * driver's clock for a counter they move by hand and call tick() themselves, so an expected
 * position is plain arithmetic: elapsed milliseconds times step, divided by 20. Time counts from
 * play(), which therefore comes before the first tickAfter(). Two tests look at the step size
 * alone, and the last one lets the event loop deliver the ticks.
 */
#include "AniDriver.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <random>

namespace {

// A driver on a clock the test moves by hand.
struct DriverOnClock
{
    AniDriver driver;
    int64_t clock = 5000;
    DriverOnClock()
    {
        // The lambda reads clock through this, so the object has to stay at the address where it
        // was built.
        driver.setClock([this] { return clock; });
    }
    void tickAfter(int64_t ms)
    {
        clock += ms;
        driver.tick();
    }
};

TEST(AniDriverTest, SpeedFactorsGiveClampedTruncatedSteps)
{
    // The step is factor * 20, truncated and held within 1 to 300: 0.04 gives 0.8, truncated to 0
    // and raised to 1, while 20.0 gives 400 and is cut to 300.
    const struct { double factor; int step; } cases[] = {
        {0.2, 4}, {0.5, 10}, {1.0, 20}, {1.5, 30}, {2.0, 40}, {4.0, 80}, {6.0, 120}, {8.0, 160},
        {0.04, 1}, {0.0, 1}, {-3.0, 1}, {15.0, 300}, {20.0, 300},
    };
    for (const auto &c : cases) {
        AniDriver d;
        d.setSpeed(c.factor);
        EXPECT_EQ(d.step(), c.step) << "factor " << c.factor;
    }
}

TEST(AniDriverTest, AccelerateAndDecelerateStayInsideTheirBounds)
{
    // Faster adds 20 up to 300. Slower takes off 20 from 40 upwards but 5 below that, so 40 goes
    // to 20 and 39 to 34; 5 would reach 0 and is held at 1.
    const struct { int from; bool faster; int to; } cases[] = {
        {290, true, 300}, {300, true, 300}, {20, true, 40}, {279, true, 299},
        {40, false, 20}, {39, false, 34}, {5, false, 1}, {6, false, 1}, {1, false, 1}, {300, false, 280},
    };
    for (const auto &c : cases) {
        AniDriver d;
        // Reach the starting step through the public operations only.
        d.setSpeed(c.from / 20.0);
        ASSERT_EQ(d.step(), c.from);
        if (c.faster)
            d.accelerate();
        else
            d.decelerate();
        EXPECT_EQ(d.step(), c.to) << "from " << c.from << (c.faster ? " faster" : " slower");
    }
}

TEST(AniDriverTest, TickSignalSeesThePositionBeforeTheStep)
{
    DriverOnClock f;
    f.driver.setPosition(1000);
    std::vector<int> seen;
    QObject::connect(&f.driver, &AniDriver::sigTick, [&] { seen.push_back(f.driver.position()); });
    f.driver.play();
    f.tickAfter(20);
    EXPECT_EQ(seen, std::vector<int>({1000}));
    EXPECT_EQ(f.driver.position(), 1020);
    f.driver.pause();
}

TEST(AniDriverTest, ThousandUnevenTicksLandOnTheElapsedTime)
{
    // Step 33 leaves fractions: 61 ms give 61 * 33 / 20 = 100.65. Dropping the .65 at each tick
    // would make the position lag behind the elapsed time.
    for (int step : {1, 20, 33, 300}) {
        DriverOnClock f;
        f.driver.setPosition(250);
        AniDriver::instance(); // the process-wide one is independent of this one
        f.driver.setSpeed(step / 20.0);
        ASSERT_EQ(f.driver.step(), step);
        f.driver.play();
        // The seed depends only on the step, so a failing run repeats. The interval can be 0, a
        // tick at which no time has passed.
        std::mt19937 random(1234u + unsigned(step));
        std::uniform_int_distribution<int> interval(0, 61);
        int64_t elapsed = 0;
        for (int i = 0; i < 1000; ++i) {
            const int ms = interval(random);
            elapsed += ms;
            f.tickAfter(ms);
            // Exact at every tick: whole milliseconds of play, the part left
            // over carried to the next tick.
            ASSERT_EQ(f.driver.position(), 250 + int(elapsed * step / 20)) << "step " << step << " tick " << i;
        }
        f.driver.pause();
    }
}

TEST(AniDriverTest, StepChangeCountsFromTheNextTick)
{
    DriverOnClock f;
    f.driver.play();
    f.tickAfter(40); // 40 ms at step 20
    EXPECT_EQ(f.driver.position(), 40);
    f.driver.setSpeed(2.0);
    f.tickAfter(20); // 20 ms at step 40
    // The first 40 stay as played and the new step applies to the new time only: 40 + 20 * 40 / 20
    // = 80.
    EXPECT_EQ(f.driver.position(), 80);
    f.driver.setPosition(500);
    f.tickAfter(30);
    EXPECT_EQ(f.driver.position(), 560);
    f.driver.stop();
}

TEST(AniDriverTest, BackwardPlayEndsAtZero)
{
    DriverOnClock f;
    f.driver.setPosition(30);
    f.driver.setReverse(true);
    QSignalSpy ends(&f.driver, &AniDriver::sigEnd);
    f.driver.play();
    f.tickAfter(20);
    EXPECT_EQ(f.driver.position(), 10);
    EXPECT_TRUE(f.driver.isPlaying());
    // This tick would lead to -10. The position stops at 0 instead and play ends by itself, with
    // one sigEnd.
    f.tickAfter(20);
    EXPECT_EQ(f.driver.position(), 0);
    EXPECT_FALSE(f.driver.isPlaying());
    EXPECT_TRUE(f.driver.isStopped());
    EXPECT_EQ(ends.count(), 1);
}

TEST(AniDriverTest, PausedTimeDoesNotCount)
{
    DriverOnClock f;
    f.driver.play();
    f.tickAfter(100);
    f.driver.pause();
    // Ten seconds pass while paused. The second play() has to measure from its own moment, or they
    // would be added to the position.
    f.clock += 10000;
    f.driver.play();
    f.tickAfter(20);
    EXPECT_EQ(f.driver.position(), 120);
    f.driver.stop();
    EXPECT_EQ(f.driver.position(), 0);
}

TEST(AniDriverTest, ReceiverThatPausesKeepsThePosition)
{
    DriverOnClock f;
    f.driver.setPosition(700);
    // The slot pauses the driver in the middle of a tick, so the tick must not add its 20
    // afterwards.
    QObject::connect(&f.driver, &AniDriver::sigTick, [&] { f.driver.pause(); });
    f.driver.play();
    f.tickAfter(20);
    EXPECT_EQ(f.driver.position(), 700);
    EXPECT_FALSE(f.driver.isPlaying());
}

TEST(AniDriverTest, StateChangesOnlyWhereTheyApply)
{
    DriverOnClock f;
    QSignalSpy begins(&f.driver, &AniDriver::sigBegin), ends(&f.driver, &AniDriver::sigEnd),
        pauses(&f.driver, &AniDriver::sigPause);
    f.driver.setPosition(400);
    f.driver.stop(); // idle: nothing, not even the position
    f.driver.pause();
    EXPECT_EQ(f.driver.position(), 400);
    EXPECT_EQ(ends.count() + pauses.count(), 0);

    f.driver.setEnabled(false);
    f.driver.play();
    EXPECT_FALSE(f.driver.isPlaying());
    EXPECT_EQ(begins.count(), 0);

    f.driver.setEnabled(true);
    f.driver.play();
    f.driver.play();
    EXPECT_EQ(begins.count(), 1);
    EXPECT_FALSE(f.driver.isStopped());
    // Disabling does not end a running play; it makes stop() do nothing until the driver is
    // enabled again.
    f.driver.setEnabled(false);
    f.driver.stop();
    EXPECT_TRUE(f.driver.isPlaying());
    f.driver.setEnabled(true);
    f.driver.stop();
    EXPECT_EQ(f.driver.position(), 0);
    EXPECT_EQ(ends.count(), 1);
}

TEST(AniDriverTest, RealTimerTicksOnTheEventLoop)
{
    AniDriver d;
    int ticks = 0;
    QObject::connect(&d, &AniDriver::sigTick, [&] {
        if (++ticks == 3)
            d.pause();
    });
    // wait() runs the event loop, without which the timer could not fire, and gives up after 5
    // seconds.
    QSignalSpy paused(&d, &AniDriver::sigPause);
    d.play();
    ASSERT_TRUE(paused.wait(5000));
    EXPECT_EQ(ticks, 3);
    EXPECT_GT(d.position(), 0);
}

} // namespace
