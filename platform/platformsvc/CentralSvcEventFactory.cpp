/*
 * Defines the event names and creates the file-process event, a heap object that carries its own
 * parameter block.
 */
#include "CentralSvcEventFactory.h"

const wchar_t *const kCentralSvcFileProcEvent = L"CentralSvcFileProcEvent";
const wchar_t *const kCentralSvcFileProcStartEvent = L"CentralSvcFileProcStartEvent";
const wchar_t *const kCentralSvcFileProcResponseEvent = L"CentralSvcFileProcResponseEvent";

namespace {

class FileProcessEvent : public ICentralServiceFileProcessEvent
{
public:
    const wchar_t *GetEventName() const override { return kCentralSvcFileProcEvent; }
    // Read live, so the ID follows later changes made through Param().
    quint64 GetEventID() const override { return m_param.projectId; }
    // Points at the same block Param() returns, inside this object, so the pointer dies with
    // Release().
    void *GetEventData() const override { return const_cast<CentralServiceFileProcessParam *>(&m_param); }
    // Relies on the event having been created with new, as the factory below does; the event must
    // not be used afterwards.
    void Release() override { delete this; }
    CentralServiceFileProcessParam &Param() override { return m_param; }
    void SetSwitch(bool on) override { m_switch = on; }
    bool Switch() const override { return m_switch; }

private:
    CentralServiceFileProcessParam m_param;
    bool m_switch = false;
};

} // namespace

namespace ZYVCentralSvcEventFactory {

ICentralServiceFileProcessEvent *CreateCentralServiceFileProcessEvent()
{
    return new FileProcessEvent;
}

} // namespace ZYVCentralSvcEventFactory
