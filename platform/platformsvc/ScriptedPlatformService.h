#pragma once
// An in-process platform service whose answers are scripted in advance.
// Each posted event consumes the steps queued so far; they are delivered
// one by one from the event loop. With no steps queued a post gets no
// answer at all.
#include "IPlatformService.h"
#include "PlatformEvent.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ZYVPlatformSvcComm {

class ScriptedPlatformService : public IPlatformService
{
public:
    void addProgress(const std::wstring &step, double fraction);
    // Takes the event; it is released after it has been broadcast.
    void addBroadcast(PlatformEvent *event);

    int postedCount() const { return m_posted; }
    // Called with every posted event while it is valid.
    std::function<void(IZYVPlatformEvent *)> onPost;

    void post(CCommunicationNexus &nexus, IZYVPlatformEvent *event) override;

private:
    struct Step
    {
        std::wstring text;
        double fraction = 0.0;
        std::shared_ptr<PlatformEvent> event;
    };
    std::vector<Step> m_steps;
    int m_posted = 0;
};

} // namespace ZYVPlatformSvcComm
