#pragma once
// Kernova's side of the platform service: posts an event, waits for the
// answer in a local event loop and turns the answer into the current
// project's change delta. The wait is bounded.
#include "ProjectTypes.h"

#include <QObject>
#include <QString>

namespace ZYVPlatformSvcComm {
class CCommunicationNexus;
}

class PlatformEventNexus : public QObject
{
    Q_OBJECT
public:
    static PlatformEventNexus *instance();

    // True unless an error event came or no answer came within the limit.
    bool PostEventAndWait(IZYVPlatformEvent *event, ProgressCallback callback);
    QString GetErrorMsg() const { return m_strError; }

    // Longest wait for an answer, in milliseconds (10 minutes by default).
    static void setWaitLimit(int msecs);
    static int waitLimit();

signals:
    void SigUpdateFinish(bool ok);
    void SigErrorMsg(const QString &message);

public slots:
    void SlotPlatformEvent(IZYVPlatformEvent *event);

private:
    PlatformEventNexus();

    ZYVPlatformSvcComm::CCommunicationNexus *m_pNexus;
    bool m_bResult = true;
    QString m_strError;
};

// Passes the platform's progress messages on to a progress callback.
class PlatformEventProgress : public QObject
{
    Q_OBJECT
public:
    explicit PlatformEventProgress(ProgressCallback callback) : m_callback(callback) {}

public slots:
    void SlotProgressMsg(const wchar_t *step, double fraction);

private:
    ProgressCallback m_callback;
};
