/*
 * Advances a play position from a repeating timer and reports each change of state by signal. The
 * timer's active flag is the playing state: play, pause and stop do nothing when it already
 * matches the request or the clock is disabled. Each timeout goes through tick, which picks the
 * elapsed-time or the fixed-step rule.
 */
#include "PlaybackClock.h"

#include <QElapsedTimer>

#include <algorithm>

namespace {

constexpr int kMinimumStep = 1;
constexpr int kDefaultStep = 20;
constexpr int kMaximumStep = 300;
constexpr float kFixedStepAtSpeedOne = 30.0f;

int64_t steadyMs()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

} // namespace

PlaybackClock::PlaybackClock(TickRule rule, QObject *parent) : QObject(parent), m_rule(rule)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(kInterval);
    connect(&m_timer, &QTimer::timeout, this, &PlaybackClock::tick, Qt::DirectConnection);
}

PlaybackClock::~PlaybackClock() = default;

void PlaybackClock::setClock(Clock clock)
{
    m_clock = std::move(clock);
    // Readings of two clocks cannot be compared, so the reference time is taken anew from the
    // clock just installed.
    m_lastTick = now();
    m_remainder = 0;
}

int64_t PlaybackClock::now() const
{
    return m_clock ? m_clock() : steadyMs();
}

void PlaybackClock::play()
{
    if (!m_enabled || m_timer.isActive())
        return;
    m_stopped = false;
    m_lastTick = now();
    m_remainder = 0;
    emit sigBegin();
    m_timer.start();
}

void PlaybackClock::pause()
{
    if (!m_enabled || !m_timer.isActive())
        return;
    m_stopped = true;
    m_timer.stop();
    emit sigPause();
}

void PlaybackClock::stop()
{
    if (!m_enabled || !m_timer.isActive())
        return;
    m_position = 0;
    m_stopped = true;
    m_timer.stop();
    emit sigEnd();
}

void PlaybackClock::setSpeed(double factor)
{
    // Factor 1 gives 20, 0.01 truncates to 0 and is raised to 1, and 100 is cut from 2000 to 300.
    m_step = std::clamp(int(kDefaultStep * factor), kMinimumStep, kMaximumStep);
}

void PlaybackClock::accelerate()
{
    m_step = std::min(m_step + 20, kMaximumStep);
}

void PlaybackClock::decelerate()
{
    // Small steps shrink more gently: 40 goes to 20, then 15, 10, 5 and finally 1.
    m_step = std::max(m_step - (m_step < 40 ? 5 : 20), kMinimumStep);
}

void PlaybackClock::setPosition(int position)
{
    m_position = position;
    m_remainder = 0;
}

void PlaybackClock::tick()
{
    if (m_rule == TickRule::FollowElapsedTime)
        tickElapsed();
    else
        tickFixed();
}

void PlaybackClock::end()
{
    m_stopped = true;
    m_timer.stop();
    emit sigEnd();
}

void PlaybackClock::tickElapsed()
{
    // Receivers see the position before this tick's step.
    emit sigTick();
    if (!m_timer.isActive())
        return; // a receiver paused or stopped the clock
    const int64_t t = now();
    // A clock that went backwards counts as no time passed.
    const int64_t elapsed = std::max<int64_t>(0, t - m_lastTick);
    m_lastTick = t;
    // With a step of 25 and 33 ms elapsed, 825 / 20 moves the position by 41 ms and carries 5 into
    // the next tick.
    const int64_t travelled = int64_t(m_step) * elapsed + m_remainder;
    const int64_t whole = travelled / kInterval;
    m_remainder = travelled % kInterval;
    if (m_reverse) {
        const int64_t p = int64_t(m_position) - whole;
        if (p <= 0) {
            m_position = 0;
            m_remainder = 0;
            end();
            return;
        }
        m_position = int(p);
    } else {
        m_position = int(std::min<int64_t>(int64_t(m_position) + whole, INT32_MAX));
    }
}

void PlaybackClock::tickFixed()
{
    const float step = m_tickSpeed * kFixedStepAtSpeedOne;
    // At speed 2 a tick moves 60 ms, so position 100 becomes 160, or 40 in reverse.
    m_position = int(m_reverse ? float(m_position) - step : float(m_position) + step);
    if (m_position <= 0)
        end();
    emit sigTick();
}
