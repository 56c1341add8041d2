/*
 * Drives a play by letting a timer on its own thread report ticks until the position passes the
 * tick count. play() starts that thread on first use and queues the timer start; onTimeout() then
 * either emits sigTick or ends the play. The timer handler does not move the position forward;
 * that takes advance() or setPosition(), and without them a play does not reach its end by itself.
 */
#include "SimulateDriver.h"

#include <QCoreApplication>
#include <QTimer>

#include <cmath>

SimulateDriver::SimulateDriver()
    : m_thread(this)
{
    m_thread.setObjectName(QStringLiteral("SimulateDriver"));
    m_timer = new QTimer;
    m_timer->setTimerType(Qt::PreciseTimer);
    m_timer->moveToThread(&m_thread);
    // The driver belongs to the GUI thread, so a default connection would queue the call there; a
    // direct one keeps onTimeout() on the timer's thread.
    connect(m_timer, &QTimer::timeout, this, &SimulateDriver::onTimeout, Qt::DirectConnection);
    // The timer is stopped on its own thread as that thread ends.
    connect(&m_thread, &QThread::finished, m_timer, &QTimer::stop, Qt::DirectConnection);
}

SimulateDriver::~SimulateDriver()
{
    m_state = Idle;
    m_busy = false;
    if (m_thread.isRunning()) {
        stopTimer();
        m_thread.quit();
        // A tick may be waiting for the GUI thread; deliver it so that the
        // timer's thread can return and end.
        const bool onGui = QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
        while (!m_thread.wait(10)) {
            if (onGui)
                QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        }
    }
    delete m_timer;
}

SimulateDriver *SimulateDriver::instance()
{
    static SimulateDriver driver;
    return &driver;
}

int64_t SimulateDriver::intervalFor(int64_t ticksPerDay)
{
    if (ticksPerDay <= 0)
        return 0;
    // 30 ticks per day give 33.33, cut to 33 ms; above 1000 ticks the result is 0.
    return int64_t(int(1000.0f / float(ticksPerDay)));
}

void SimulateDriver::advance(double step)
{
    // A failed exchange reloads old with the current value, so a concurrent change is not lost.
    double old = m_position.load();
    while (!m_position.compare_exchange_weak(old, old + step)) {
    }
}

bool SimulateDriver::play()
{
    if (m_state != Playing) {
        // sigBegin comes before the count check, so a tick count set by a directly connected
        // receiver is the one tested.
        if (m_position == 0.0)
            emit sigBegin();
        if (m_tickCount == 0)
            return false;
        const double s = step();
        if (!std::isfinite(s) || !(s > 0.0))
            return false;
        if (!m_thread.isRunning())
            m_thread.start(QThread::InheritPriority);
        const int ms = int(qBound<int64_t>(0, m_interval, INT32_MAX));
        QMetaObject::invokeMethod(m_timer, [this, ms] { m_timer->start(ms); }, Qt::QueuedConnection);
    }
    m_state = Playing;
    return true;
}

void SimulateDriver::pause()
{
    if (m_position >= double(m_tickCount)) {
        stop();
        return;
    }
    stopTimer();
    m_state = Paused;
    emit sigPause();
}

void SimulateDriver::stop()
{
    m_busy = false;
    m_state = Idle;
    m_position = 0.0;
    stopTimer();
    emit sigEnd();
}

void SimulateDriver::stopTimer()
{
    if (m_thread.isRunning())
        QMetaObject::invokeMethod(m_timer, &QTimer::stop, Qt::QueuedConnection);
}

void SimulateDriver::onTimeout()
{
    // A timeout queued before a pause or stop reached the timer.
    if (m_state != Playing)
        return;
    if (m_busy)
        return;
    const double p = m_position;
    const int64_t count = m_tickCount;
    // Truncated to 32 bits as the play counts ticks; out-of-range values end it.
    if (count > 0 && p < 2147483648.0 && p > -2147483649.0 && int64_t(int32_t(p)) <= count) {
        emit sigTick();
        return;
    }
    m_busy = false;
    m_state = Idle;
    m_position = 0.0;
    // A QTimer may only be stopped on its own thread, hence the queued route otherwise.
    if (QThread::currentThread() == &m_thread)
        m_timer->stop();
    else
        stopTimer();
    emit sigEnd();
}
