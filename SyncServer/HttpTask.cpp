/*
 * Keeps the process-wide stall interval and attempt limit of HTTP transfers, and implements the
 * watchdog that quits a stalled transfer's event loop.
 */
#include "HttpTask.h"

#include <QEventLoop>

#include <atomic>

namespace {
std::atomic<int> g_stallMs{30000};
std::atomic<int> g_attempts{30};
} // namespace

HttpTask::HttpTask(QObject *parent) : Task(parent)
{
    qRegisterMetaType<SyncError *>("SyncError*");
}

HttpTask::~HttpTask() = default;

int HttpTask::stallIntervalMs()
{
    return g_stallMs;
}

void HttpTask::setStallIntervalMs(int msecs)
{
    // At least 1 ms, since a QTimer with interval 0 fires on every pass of the event loop.
    g_stallMs = qMax(1, msecs);
}

int HttpTask::maxAttempts()
{
    return g_attempts;
}

void HttpTask::setMaxAttempts(int attempts)
{
    g_attempts = qMax(1, attempts);
}

StallWatchdog::StallWatchdog(QEventLoop &loop, std::function<qint64()> bytes, std::function<bool()> complete,
                             qint64 lastSeen)
    : m_lastSeen(lastSeen)
{
    // Read once here, so a later change reaches only watchdogs built afterwards.
    m_timer.setInterval(HttpTask::stallIntervalMs());
    QObject::connect(&m_timer, &QTimer::timeout, &loop,
                     [this, &loop, bytes = std::move(bytes), complete = std::move(complete)] {
                         const qint64 now = bytes();
                         // Ticks that see 0, 500 and 500 bytes report a stall on the third. Nearly
                         // two intervals can therefore pass after the last byte.
                         if (now == m_lastSeen && !complete()) {
                             m_stalled = true;
                             m_timer.stop();
                             loop.quit();
                         }
                         m_lastSeen = now;
                     });
}
