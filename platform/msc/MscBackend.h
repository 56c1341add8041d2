#pragma once
// The engine behind the speech service calls. The default is espeak-ng;
// another engine can be installed, e.g. a scripted one in tests.
#include "MscExport.h"

#include <memory>

namespace msc {

class MSC_EXPORT Backend
{
public:
    virtual ~Backend();
    virtual int login(const char *user, const char *password, const char *params) = 0;
    virtual int logout() = 0;
    virtual const char *sessionBegin(const char *params, int *errorCode) = 0;
    virtual int textPut(const char *sessionId, const char *text, unsigned int textLength,
                        const char *params) = 0;
    virtual const void *audioGet(const char *sessionId, unsigned int *audioLength, int *status,
                                 int *errorCode) = 0;
    virtual int sessionEnd(const char *sessionId, const char *hints) = 0;
};

// Replaces the engine behind the calls; null restores the espeak-ng engine.
// Calls run under the service lock, so an engine needs no lock of its own.
MSC_EXPORT void setBackend(std::shared_ptr<Backend> backend);

} // namespace msc
