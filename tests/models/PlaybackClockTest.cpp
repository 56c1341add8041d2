#include "PlaybackClock.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <vector>

namespace {

using Rule = PlaybackClock::TickRule;

const char *ruleName(Rule rule)
{
    return rule == Rule::FollowElapsedTime ? "elapsed" : "fixed";
}

// One clock per rule, fed the same ticks: what the receivers of a tick see
// and where the position lands afterwards.
TEST(PlaybackClock, BothRulesTickTheSameClock)
{
    struct Case
    {
        Rule rule;
        int start;
        bool reverse;
        std::vector<int> msBetweenTicks;
        std::vector<int> seen;  // position a sigTick receiver reads
        std::vector<int> after; // position after the tick
        bool ended;
    };
    const Case cases[] = {
        // Play ms per real ms at step 20: the time that passed, seen next tick.
        {Rule::FollowElapsedTime, 100, false, {20, 40, 0, 7}, {100, 120, 160, 160}, {120, 160, 160, 167}, false},
        // 60 ms per tick at speed 2, whatever the time; seen at once.
        {Rule::FixedStepPerTick, 100, false, {20, 40, 0, 7}, {160, 220, 280, 340}, {160, 220, 280, 340}, false},
        // Backward: the elapsed rule ends at 0, the fixed rule where it lands.
        {Rule::FollowElapsedTime, 50, true, {20, 40}, {50, 30}, {30, 0}, true},
        {Rule::FixedStepPerTick, 50, true, {20, 40}, {-10}, {-10}, true},
        {Rule::FixedStepPerTick, 130, true, {20, 40}, {70, 10}, {70, 10}, false},
    };
    for (const Case &c : cases) {
        PlaybackClock clock(c.rule);
        int64_t now = 1000;
        clock.setClock([&now] { return now; });
        clock.setPosition(c.start);
        clock.setReverse(c.reverse);
        std::vector<int> seen, after;
        QObject::connect(&clock, &PlaybackClock::sigTick, [&] { seen.push_back(clock.position()); });
        QSignalSpy ends(&clock, &PlaybackClock::sigEnd);
        clock.play();
        for (int ms : c.msBetweenTicks) {
            if (!clock.isPlaying())
                break;
            now += ms;
            clock.tick();
            after.push_back(clock.position());
        }
        EXPECT_EQ(seen, c.seen) << ruleName(c.rule) << " from " << c.start;
        EXPECT_EQ(after, c.after) << ruleName(c.rule) << " from " << c.start;
        EXPECT_EQ(ends.count(), c.ended ? 1 : 0) << ruleName(c.rule) << " from " << c.start;
        EXPECT_EQ(clock.isPlaying(), !c.ended) << ruleName(c.rule) << " from " << c.start;
        EXPECT_EQ(clock.isStopped(), c.ended) << ruleName(c.rule) << " from " << c.start;
    }
}

// Play, pause, stop and the enabled switch do not depend on the rule.
TEST(PlaybackClock, StateChangesAreTheSameUnderBothRules)
{
    for (Rule rule : {Rule::FollowElapsedTime, Rule::FixedStepPerTick}) {
        SCOPED_TRACE(ruleName(rule));
        PlaybackClock clock(rule);
        QSignalSpy begins(&clock, &PlaybackClock::sigBegin), ends(&clock, &PlaybackClock::sigEnd),
            pauses(&clock, &PlaybackClock::sigPause);
        EXPECT_EQ(clock.timer().interval(), PlaybackClock::kInterval);
        EXPECT_EQ(clock.tickRule(), rule);

        clock.setEnabled(false);
        clock.play();
        EXPECT_FALSE(clock.isPlaying());
        clock.setEnabled(true);
        clock.setPosition(400);
        clock.play();
        clock.play();
        EXPECT_TRUE(clock.isPlaying());
        EXPECT_FALSE(clock.isStopped());
        clock.pause();
        EXPECT_FALSE(clock.isPlaying());
        EXPECT_TRUE(clock.isStopped());
        EXPECT_EQ(clock.position(), 400);
        clock.pause();
        clock.stop(); // idle: nothing
        EXPECT_EQ(clock.position(), 400);
        clock.play();
        clock.stop();
        EXPECT_EQ(clock.position(), 0);
        EXPECT_EQ(begins.count(), 2);
        EXPECT_EQ(pauses.count(), 1);
        EXPECT_EQ(ends.count(), 1);
    }
}

} // namespace
