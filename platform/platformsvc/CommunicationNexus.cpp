/*
 * Passes events to the current service and emits whatever that service sends back as Qt signals. A
 * service is in place from construction on, so posting needs no check for a missing one.
 */
#include "CommunicationNexus.h"

#include "UnavailablePlatformService.h"

namespace ZYVPlatformSvcComm {

CCommunicationNexus::CCommunicationNexus() : m_service(std::make_unique<UnavailablePlatformService>()) {}

CCommunicationNexus::~CCommunicationNexus() = default;

void CCommunicationNexus::PostPlatformEvent(IZYVPlatformEvent *event)
{
    if (event)
        m_service->post(*this, event);
}

void CCommunicationNexus::setService(std::unique_ptr<IPlatformService> service)
{
    m_service = service ? std::move(service) : std::make_unique<UnavailablePlatformService>();
}

void CCommunicationNexus::broadcast(IZYVPlatformEvent *event)
{
    emit sigBroadCastMsg(event);
}

void CCommunicationNexus::progress(const wchar_t *step, double fraction)
{
    emit sigProgressMsg(step, fraction);
}

CCommunicationNexus *GetPlatformCommunicationNexus()
{
    // Created once and never deleted, so no static destructor ends it while the process exits.
    static CCommunicationNexus *nexus = new CCommunicationNexus;
    return nexus;
}

} // namespace ZYVPlatformSvcComm
