/*
 * Turns an asynchronous exchange with the platform service into a call that returns a result.
 * PostEventAndWait posts the event and runs a local loop; SlotPlatformEvent handles the
 * broadcasts, and its signals reach the waiting call, which records an error or ends the loop. The
 * result and error text live in the one shared object, so read GetErrorMsg before the next call
 * clears it.
 */
#include "PlatformEventNexus.h"

#include "Global.h"
#include "Project.h"

#include <CentralServiceEvents.h>
#include <CommunicationNexus.h>
#include <PlatformEvent.h>
#include <QEventLoop>
#include <QTimer>

#include <cwchar>

namespace {

int g_waitLimitMsecs = 10 * 60 * 1000;
const char kNoAnswer[] = "平台服务没有响应，项目文件未能更新。";

bool named(IZYVPlatformEvent *event, const wchar_t *name)
{
    return std::wcscmp(event->GetEventName(), name) == 0;
}

} // namespace

PlatformEventNexus::PlatformEventNexus() : m_pNexus(ZYVPlatformSvcComm::GetPlatformCommunicationNexus())
{
    connect(m_pNexus, &ZYVPlatformSvcComm::CCommunicationNexus::sigBroadCastMsg, this,
            &PlatformEventNexus::SlotPlatformEvent);
}

PlatformEventNexus *PlatformEventNexus::instance()
{
    static PlatformEventNexus *nexus = new PlatformEventNexus;
    return nexus;
}

void PlatformEventNexus::setWaitLimit(int msecs)
{
    g_waitLimitMsecs = msecs;
}

int PlatformEventNexus::waitLimit()
{
    return g_waitLimitMsecs;
}

bool PlatformEventNexus::PostEventAndWait(IZYVPlatformEvent *event, ProgressCallback callback)
{
    m_bResult = true;
    m_strError.clear();

    PlatformEventProgress relay(callback);
    connect(m_pNexus, &ZYVPlatformSvcComm::CCommunicationNexus::sigProgressMsg, &relay,
            &PlatformEventProgress::SlotProgressMsg);

    QEventLoop loop;
    // If the answer arrives while PostPlatformEvent is still running, quit has no effect on a loop
    // not yet started. This flag then keeps the loop from being entered and waiting out the limit.
    bool finished = false;
    connect(this, &PlatformEventNexus::SigUpdateFinish, &loop, [&]() {
        finished = true;
        loop.quit();
    });
    // Only records the failure; the wait ends with SigUpdateFinish, whose bool is not used here.
    connect(this, &PlatformEventNexus::SigErrorMsg, &loop, [this](const QString &message) {
        m_bResult = false;
        m_strError = message;
    });
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);

    m_pNexus->PostPlatformEvent(event);
    if (!finished) {
        // Bounds the whole wait, since progress messages do not restart it.
        limit.start(g_waitLimitMsecs);
        loop.exec();
    }
    if (!finished) {
        m_bResult = false;
        m_strError = QString::fromUtf8(kNoAnswer);
    }
    return m_bResult;
}

void PlatformEventNexus::SlotPlatformEvent(IZYVPlatformEvent *event)
{
    if (!event)
        return;
    if (named(event, kCentralSvcFileProcResponseEvent)) {
        // An answer for another project is dropped and the wait goes on.
        if (event->GetEventID() != Singleton<Global>::instance()->projectId)
            return;
        const auto *tables = static_cast<const TableDeltaInfo *>(event->GetEventData());
        if (tables && Project::instance()) {
            TableDeltaInfo &delta = Project::instance()->getChangedDelta();
            for (auto it = tables->constBegin(); it != tables->constEnd(); ++it) {
                // Entries already in the delta win: with A present, an answer holding A and B adds
                // only B.
                if (!delta.contains(it.key()))
                    delta.insert(it.key(), it.value());
            }
        }
        // Emitted even without tables or a project, as the waiting call would otherwise run to its
        // limit.
        emit SigUpdateFinish(true);
    } else if (named(event, kZYVPlatformErrorEvent)) {
        const auto *text = static_cast<const wchar_t *>(event->GetEventData());
        emit SigErrorMsg(text ? QString::fromWCharArray(text) : QString());
        emit SigUpdateFinish(false);
    }
}

void PlatformEventProgress::SlotProgressMsg(const wchar_t *step, double fraction)
{
    if (m_callback)
        m_callback(step, fraction);
}
