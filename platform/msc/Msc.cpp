/*
 * Forwards the C speech calls to one process-wide Backend while holding a single lock, so the
 * backend needs no locking against these calls. The lock is held for the whole call, so a long
 * synthesis makes calls from other threads wait. An EspeakBackend is created on first use unless
 * setBackend has supplied another.
 */
#include "Msc.h"

#include "EspeakBackend.h"
#include "MscBackend.h"

#include <mutex>

namespace msc {

Backend::~Backend() = default;

namespace {

std::mutex &serviceLock()
{
    static std::mutex lock;
    return lock;
}

std::shared_ptr<Backend> &currentBackend()
{
    static std::shared_ptr<Backend> backend;
    return backend;
}

// Caller holds serviceLock().
Backend &backend()
{
    std::shared_ptr<Backend> &current = currentBackend();
    // Also reached after setBackend was given null: the next call then builds a new EspeakBackend,
    // which starts without logins or sessions.
    if (!current)
        current = std::make_shared<EspeakBackend>();
    return *current;
}

} // namespace

void setBackend(std::shared_ptr<Backend> replacement)
{
    // Waits for a running call to end, so a backend is not swapped out in the middle of its work.
    // Logins and sessions are not carried over.
    std::lock_guard<std::mutex> guard(serviceLock());
    currentBackend() = std::move(replacement);
}

} // namespace msc

using msc::backend;
using msc::serviceLock;

int MSPLogin(const char *user, const char *password, const char *params)
{
    std::lock_guard<std::mutex> guard(serviceLock());
    return backend().login(user, password, params);
}

int MSPLogout(void)
{
    std::lock_guard<std::mutex> guard(serviceLock());
    return backend().logout();
}

const char *QTTSSessionBegin(const char *params, int *errorCode)
{
    std::lock_guard<std::mutex> guard(serviceLock());
    return backend().sessionBegin(params, errorCode);
}

int QTTSTextPut(const char *sessionId, const char *text, unsigned int textLength, const char *params)
{
    std::lock_guard<std::mutex> guard(serviceLock());
    return backend().textPut(sessionId, text, textLength, params);
}

const void *QTTSAudioGet(const char *sessionId, unsigned int *audioLength, int *status, int *errorCode)
{
    std::lock_guard<std::mutex> guard(serviceLock());
    return backend().audioGet(sessionId, audioLength, status, errorCode);
}

int QTTSSessionEnd(const char *sessionId, const char *hints)
{
    std::lock_guard<std::mutex> guard(serviceLock());
    return backend().sessionEnd(sessionId, hints);
}
