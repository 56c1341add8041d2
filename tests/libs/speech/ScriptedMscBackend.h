#pragma once
// A speech service engine that follows a script and records every call.
#include "MscBackend.h"

#include <chrono>
#include <string>
#include <vector>

namespace testsupport {

class ScriptedMscBackend : public msc::Backend
{
public:
    using Clock = std::chrono::steady_clock;

    struct Chunk
    {
        std::string bytes; // empty: a null chunk
        int status = 2;
        int error = 0;
    };

    // Script
    int loginResult = 0;
    int beginError = 0;
    int putResult = 0;
    int endResult = 0;
    std::vector<Chunk> chunks; // handed out in order; afterwards null with status 2

    // Record
    std::vector<std::string> calls; // "login", "logout", "begin", "put", "get", "end:<hint>"
    bool loginUserNull = false;
    bool loginPasswordNull = false;
    std::string loginParams;
    std::string sessionParams;
    std::string putText;
    bool putParamsNull = false;
    std::vector<Clock::time_point> getTimes;
    Clock::time_point endTime;

    int count(const std::string &call) const;

    int login(const char *user, const char *password, const char *params) override;
    int logout() override;
    const char *sessionBegin(const char *params, int *errorCode) override;
    int textPut(const char *sessionId, const char *text, unsigned int textLength,
                const char *params) override;
    const void *audioGet(const char *sessionId, unsigned int *audioLength, int *status,
                         int *errorCode) override;
    int sessionEnd(const char *sessionId, const char *hints) override;

private:
    std::size_t m_next = 0;
    const std::string m_session = "scripted-session";
};

} // namespace testsupport
