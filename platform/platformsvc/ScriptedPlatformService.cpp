/*
 * Queues prepared answers and, on a post, schedules them on timers that call back into the nexus.
 */
#include "ScriptedPlatformService.h"

#include "CommunicationNexus.h"

#include <QPointer>
#include <QTimer>

namespace ZYVPlatformSvcComm {

void ScriptedPlatformService::addProgress(const std::wstring &step, double fraction)
{
    m_steps.push_back({step, fraction, nullptr});
}

void ScriptedPlatformService::addBroadcast(PlatformEvent *event)
{
    m_steps.push_back({std::wstring(), 0.0, std::shared_ptr<PlatformEvent>(event, [](PlatformEvent *e) { e->Release(); })});
}

void ScriptedPlatformService::post(CCommunicationNexus &nexus, IZYVPlatformEvent *event)
{
    ++m_posted;
    if (onPost)
        onPost(event);
    // Taken after onPost, so the callback can still queue steps for this event; steps added later
    // wait for the next post.
    const std::vector<Step> steps = std::move(m_steps);
    m_steps.clear();
    QPointer<CCommunicationNexus> target(&nexus);
    int delay = 0;
    for (const Step &step : steps) {
        // Three steps get delays of 0, 1 and 2 ms and so fall due in queue order.
        QTimer::singleShot(delay++, &nexus, [target, step]() {
            if (!target)
                return;
            if (step.event)
                target->broadcast(step.event.get());
            else
                target->progress(step.text.c_str(), step.fraction);
        });
    }
}

} // namespace ZYVPlatformSvcComm
