#pragma once
// Speech service calls: login, text-to-speech sessions, text put and audio get.
// Every call is serialised by one process-wide lock.
#include "MscExport.h"

#ifdef __cplusplus
extern "C" {
#endif

// Synthesis status reported by QTTSAudioGet.
enum MscSynthStatus {
    MscSynthContinue = 1, // more audio follows
    MscSynthComplete = 2  // all audio delivered
};

// Error codes; 0 is success.
enum MscErrorCode {
    MscOk = 0,
    MscErrorNotLoggedIn = 30001,
    MscErrorInvalidParams = 30002,
    MscErrorInvalidAppId = 30003,
    MscErrorEngineStart = 30004,
    MscErrorUnknownVoice = 30005,
    MscErrorUnsupportedEncoding = 30006,
    MscErrorInvalidSession = 30007,
    MscErrorEmptyText = 30008,
    MscErrorInvalidText = 30009,
    MscErrorSynthesis = 30010,
    MscErrorNoText = 30011,
    MscErrorNullArgument = 30012
};

// params: "key = value" pairs separated by commas ("appid =<id>, work_dir = .").
MSC_EXPORT int MSPLogin(const char *user, const char *password, const char *params);
MSC_EXPORT int MSPLogout(void);

// Returns the session id, or null with *errorCode set.
MSC_EXPORT const char *QTTSSessionBegin(const char *params, int *errorCode);
MSC_EXPORT int QTTSTextPut(const char *sessionId, const char *text, unsigned int textLength,
                           const char *params);
// Returns the next chunk of 16-bit mono PCM (valid until the next call for the
// session) or null; *status is MscSynthContinue or MscSynthComplete.
MSC_EXPORT const void *QTTSAudioGet(const char *sessionId, unsigned int *audioLength,
                                    int *status, int *errorCode);
MSC_EXPORT int QTTSSessionEnd(const char *sessionId, const char *hints);

#ifdef __cplusplus
}
#endif
