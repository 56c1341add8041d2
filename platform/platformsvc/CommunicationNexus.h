#pragma once
// The process's one link to the platform service.
#include "IPlatformService.h"
#include "IZYVPlatformEvent.h"

#include <QObject>

#include <memory>

namespace ZYVPlatformSvcComm {

class CCommunicationNexus : public QObject
{
    Q_OBJECT
public:
    CCommunicationNexus();
    ~CCommunicationNexus() override;

    // Hands the event to the service; the answer comes by sigBroadCastMsg.
    void PostPlatformEvent(IZYVPlatformEvent *event);

    // Replaces the service (the nexus owns it); null restores the default
    // one, which answers every event with an error "not available".
    void setService(std::unique_ptr<IPlatformService> service);
    IPlatformService *service() const { return m_service.get(); }

    // Used by services to deliver their answers.
    void broadcast(IZYVPlatformEvent *event);
    void progress(const wchar_t *step, double fraction);

signals:
    void sigBroadCastMsg(IZYVPlatformEvent *event);
    void sigProgressMsg(const wchar_t *step, double fraction);

private:
    std::unique_ptr<IPlatformService> m_service;
};

// The same nexus for the whole process, created on first use.
CCommunicationNexus *GetPlatformCommunicationNexus();

} // namespace ZYVPlatformSvcComm
