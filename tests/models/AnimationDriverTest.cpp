/*
 * Checks the animation driver through its shared instance, through ticks called by hand and
 * through its running timer. Each tick moves the position by 30 times the speed, cut to a whole
 * number, and falling below zero on the way back ends playback.
 */
#include "AnimationDriver.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

TEST(AnimationDriver, OneProcessWideDriverWithItsDefaults)
{
    AnimationDriver *d = AnimationDriver::instance();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d, AnimationDriver::instance());
    EXPECT_EQ(d->timer().interval(), 20);
    EXPECT_EQ(d->timer().timerType(), Qt::PreciseTimer);
    EXPECT_EQ(d->tickRule(), PlaybackClock::TickRule::FixedStepPerTick);
    EXPECT_EQ(d->tickSpeed(), 2.0f);
}

TEST(AnimationDriver, TicksMoveThePositionAndStopAtZero)
{
    AnimationDriver d;
    QSignalSpy ticks(&d, &AnimationDriver::sigTick), ends(&d, &AnimationDriver::sigEnd);
    d.play();
    struct Step
    {
        bool reverse;
        float speed;
        int position;
        bool ended;
    };
    // Reversing keeps the position reached: 135 - 60 = 75, then 15, then -45. The last value is
    // below zero and is not clamped.
    const Step steps[] = {
        {false, 2.0f, 60, false},  {false, 2.0f, 120, false}, {false, 0.51f, 135, false}, // 15.3 truncated
        {true, 2.0f, 75, false},   {true, 2.0f, 15, false},   {true, 2.0f, -45, true},
    };
    int tickCount = 0;
    for (const Step &s : steps) {
        d.setReverse(s.reverse);
        d.setTickSpeed(s.speed);
        d.tick();
        EXPECT_EQ(d.position(), s.position);
        EXPECT_EQ(ticks.count(), ++tickCount);
        EXPECT_EQ(ends.count(), s.ended ? 1 : 0);
    }
    EXPECT_TRUE(d.isStopped());
    EXPECT_FALSE(d.isPlaying());
}

TEST(AnimationDriver, RunningTimerTicksEveryTwentyMilliseconds)
{
    AnimationDriver d;
    QSignalSpy ticks(&d, &AnimationDriver::sigTick);
    d.play();
    ASSERT_TRUE(ticks.wait(2000));
    EXPECT_GE(d.position(), 60);
    // Several ticks may have run by now, but each adds 60 at the default speed.
    EXPECT_EQ(d.position() % 60, 0);
    d.pause();
}

} // namespace
