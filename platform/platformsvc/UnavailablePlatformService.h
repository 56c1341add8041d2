#pragma once
// The service used when no platform service is installed: every posted
// event is answered, from the event loop, by an error event that says so.
#include "IPlatformService.h"

#include <string>

namespace ZYVPlatformSvcComm {

extern const wchar_t *const kPlatformServiceUnavailable;

class UnavailablePlatformService : public IPlatformService
{
public:
    void post(CCommunicationNexus &nexus, IZYVPlatformEvent *event) override;
};

} // namespace ZYVPlatformSvcComm
