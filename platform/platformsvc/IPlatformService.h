#pragma once
// What answers the events posted to the nexus. Answers arrive later,
// through the nexus' broadcast and progress signals.
class IZYVPlatformEvent;

namespace ZYVPlatformSvcComm {

class CCommunicationNexus;

class IPlatformService
{
public:
    virtual ~IPlatformService() = default;
    // The event belongs to the caller and stays valid only during the call.
    virtual void post(CCommunicationNexus &nexus, IZYVPlatformEvent *event) = 0;
};

} // namespace ZYVPlatformSvcComm
