#pragma once
// The speech service on espeak-ng: synthesis in retrieval mode, audio
// resampled to the session's rate and handed out as one chunk.
#include "MscBackend.h"
#include "SessionSettings.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace msc {

class MSC_EXPORT EspeakBackend : public Backend
{
public:
    // dataPath: folder of the espeak-ng data; empty for the installed data.
    explicit EspeakBackend(std::string dataPath = std::string());
    ~EspeakBackend() override;

    int login(const char *user, const char *password, const char *params) override;
    int logout() override;
    const char *sessionBegin(const char *params, int *errorCode) override;
    int textPut(const char *sessionId, const char *text, unsigned int textLength,
                const char *params) override;
    const void *audioGet(const char *sessionId, unsigned int *audioLength, int *status,
                         int *errorCode) override;
    int sessionEnd(const char *sessionId, const char *hints) override;

private:
    struct Session
    {
        SessionSettings settings;
        std::vector<int16_t> audio;
        bool textPut = false;
        bool delivered = false;
    };

    Session *findSession(const char *sessionId);
    int synthesize(Session &session, const std::string &utf8);

    std::string m_dataPath;
    int m_logins = 0;
    unsigned m_nextSession = 1;
    std::map<std::string, Session> m_sessions;
};

} // namespace msc
