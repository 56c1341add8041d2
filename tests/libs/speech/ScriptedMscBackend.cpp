/*
 * Plays a speech engine from preset results and chunks, so a test can decide each outcome and
 * afterwards read what the caller did. Every engine call first adds its name to calls, even when
 * it then fails, so the list gives the true order. sessionBegin hands out the id that textPut and
 * audioGet check.
 */
#include "ScriptedMscBackend.h"

#include <algorithm>

namespace testsupport {

// Matches whole entries, so a sessionEnd is found only with its hint, as in "end:" plus the hint
// text.
int ScriptedMscBackend::count(const std::string &call) const
{
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

int ScriptedMscBackend::login(const char *user, const char *password, const char *params)
{
    calls.push_back("login");
    loginUserNull = user == nullptr;
    loginPasswordNull = password == nullptr;
    loginParams = params ? params : "";
    return loginResult;
}

int ScriptedMscBackend::logout()
{
    calls.push_back("logout");
    return 0;
}

const char *ScriptedMscBackend::sessionBegin(const char *params, int *errorCode)
{
    calls.push_back("begin");
    sessionParams = params ? params : "";
    *errorCode = beginError;
    return beginError == 0 ? m_session.c_str() : nullptr;
}

int ScriptedMscBackend::textPut(const char *sessionId, const char *text, unsigned int textLength,
                                const char *params)
{
    calls.push_back("put");
    if (sessionId != m_session)
        return -1;
    // Copies by length, so the text needs no terminating zero.
    putText.assign(text, textLength);
    putParamsNull = params == nullptr;
    return putResult;
}

const void *ScriptedMscBackend::audioGet(const char *sessionId, unsigned int *audioLength,
                                         int *status, int *errorCode)
{
    calls.push_back("get");
    // Taken before the checks, so refused and empty calls are timed too.
    getTimes.push_back(Clock::now());
    if (sessionId != m_session) {
        *errorCode = -1;
        return nullptr;
    }
    if (m_next >= chunks.size()) {
        *audioLength = 0;
        *status = 2;
        *errorCode = 0;
        return nullptr;
    }
    // m_next is not reset by sessionBegin, so a second session carries on with the remaining
    // chunks.
    const Chunk &c = chunks[m_next++];
    *audioLength = static_cast<unsigned int>(c.bytes.size());
    *status = c.status;
    *errorCode = c.error;
    // The pointer leads into chunks, so the script must not be changed while the caller still uses
    // the audio.
    return c.bytes.empty() ? nullptr : c.bytes.data();
}

int ScriptedMscBackend::sessionEnd(const char *, const char *hints)
{
    calls.push_back(std::string("end:") + (hints ? hints : ""));
    endTime = Clock::now();
    return endResult;
}

} // namespace testsupport
