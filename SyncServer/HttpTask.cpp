#include "HttpTask.h"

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
