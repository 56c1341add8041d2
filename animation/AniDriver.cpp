#include "AniDriver.h"

#include <QElapsedTimer>

#include <algorithm>

namespace {

int64_t steadyMs()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

} // namespace

AniDriver::AniDriver()
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(kInterval);
    connect(&m_timer, &QTimer::timeout, this, &AniDriver::tick, Qt::DirectConnection);
}

AniDriver::~AniDriver() = default;

AniDriver &AniDriver::instance()
{
    static AniDriver driver;
    return driver;
}

void AniDriver::setClock(Clock clock)
{
    m_clock = std::move(clock);
    m_lastTick = now();
    m_remainder = 0;
}

int64_t AniDriver::now() const
{
    return m_clock ? m_clock() : steadyMs();
}

void AniDriver::play()
{
    if (!m_enabled || m_timer.isActive())
        return;
    m_stopped = false;
    m_lastTick = now();
    m_remainder = 0;
    emit sigBegin();
    m_timer.start();
}

void AniDriver::pause()
{
    if (!m_enabled || !m_timer.isActive())
        return;
    m_stopped = true;
    m_timer.stop();
    emit sigPause();
}

void AniDriver::stop()
{
    if (!m_enabled || !m_timer.isActive())
        return;
    m_position = 0;
    m_stopped = true;
    m_timer.stop();
    emit sigEnd();
}

void AniDriver::setSpeed(double factor)
{
    int step = int(m_defaultStep * factor);
    if (step < m_minimumStep)
        step = m_minimumStep;
    if (step > m_maximumStep)
        step = m_maximumStep;
    m_step = step;
}

void AniDriver::accelerate()
{
    m_step += 20;
    if (m_step >= m_maximumStep)
        m_step = m_maximumStep;
}

void AniDriver::decelerate()
{
    m_step -= m_step < 40 ? 5 : 20;
    if (m_step <= m_minimumStep)
        m_step = m_minimumStep;
}

void AniDriver::setPosition(int position)
{
    m_position = position;
    m_remainder = 0;
}

void AniDriver::tick()
{
    // Receivers see the position before this tick's step.
    emit sigTick();
    if (!m_timer.isActive())
        return; // a receiver paused or stopped the driver
    const int64_t t = now();
    // A clock that went backwards counts as no time passed.
    const int64_t elapsed = std::max<int64_t>(0, t - m_lastTick);
    m_lastTick = t;
    const int64_t travelled = int64_t(m_step) * elapsed + m_remainder;
    const int64_t whole = travelled / kInterval;
    m_remainder = travelled % kInterval;
    if (m_reverse) {
        const int64_t p = int64_t(m_position) - whole;
        if (p <= 0) {
            m_position = 0;
            m_remainder = 0;
            m_stopped = true;
            m_timer.stop();
            emit sigEnd();
            return;
        }
        m_position = int(p);
    } else {
        m_position = int(std::min<int64_t>(int64_t(m_position) + whole, INT32_MAX));
    }
}
