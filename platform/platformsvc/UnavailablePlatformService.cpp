/*
 * Answers a post with an error event that carries the posted event's id, delivered through a
 * zero-delay timer.
 */
#include "UnavailablePlatformService.h"

#include "CommunicationNexus.h"
#include "PlatformEvent.h"

#include <QPointer>
#include <QTimer>

#include <memory>

namespace ZYVPlatformSvcComm {

const wchar_t *const kPlatformServiceUnavailable = L"平台服务不可用，无法更新项目文件。";

void UnavailablePlatformService::post(CCommunicationNexus &nexus, IZYVPlatformEvent *event)
{
    // The id is read now because the posted event is valid only during this call; the lambda's
    // shared pointer keeps the error alive until delivery.
    std::shared_ptr<PlatformEvent> error(
        PlatformEvent::withText(kZYVPlatformErrorEvent, event->GetEventID(), kPlatformServiceUnavailable),
        [](PlatformEvent *e) { e->Release(); });
    QPointer<CCommunicationNexus> target(&nexus);
    QTimer::singleShot(0, &nexus, [target, error]() {
        if (target)
            target->broadcast(error.get());
    });
}

} // namespace ZYVPlatformSvcComm
