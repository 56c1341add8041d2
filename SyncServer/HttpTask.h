#pragma once
// The common base of the scheduler's HTTP transfers: request address,
// network error code and HTTP status of the last reply, reply body.
#include "SyncError.h"
#include "Task.h"

#include <QByteArray>
#include <QNetworkReply>
#include <QString>
#include <QTimer>

#include <functional>

class QEventLoop;

class HttpTask : public Task
{
    Q_OBJECT

public:
    explicit HttpTask(QObject *parent = nullptr);
    ~HttpTask() override;

    QString url() const { return m_url; }
    int errorCode() const { return m_errorCode; }
    int httpStatus() const { return m_httpStatus; }
    QByteArray replyData() const { return m_replyData; }

    // How long a transfer may go without progress before it counts as
    // stalled (30 s; tests shorten it).
    static int stallIntervalMs();
    static void setStallIntervalMs(int msecs);
    // How many attempts a stalled transfer gets (30).
    static int maxAttempts();
    static void setMaxAttempts(int attempts);

signals:
    void error(QNetworkReply::NetworkError code);

protected:
    QString m_url;
    int m_errorCode = 0;
    int m_httpStatus = 0;
    QByteArray m_replyData;
};

// The stall check of a transfer that runs in a local event loop: once a
// whole stall interval passes without the watched byte count moving while
// the transfer is not complete, it counts as stalled and the loop quits.
class StallWatchdog
{
public:
    StallWatchdog(QEventLoop &loop, std::function<qint64()> bytes, std::function<bool()> complete,
                  qint64 lastSeen = 0);
    StallWatchdog(const StallWatchdog &) = delete;
    StallWatchdog &operator=(const StallWatchdog &) = delete;

    void start() { m_timer.start(); }
    void stop() { m_timer.stop(); }
    bool stalled() const { return m_stalled; }
    // The count starts again (the transfer restarted from byte n).
    void restartFrom(qint64 n) { m_lastSeen = n; }

private:
    QTimer m_timer;
    qint64 m_lastSeen;
    bool m_stalled = false;
};
