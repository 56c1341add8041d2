#pragma once
// The common base of the scheduler's HTTP transfers: request address,
// network error code and HTTP status of the last reply, reply body.
#include "SyncError.h"
#include "Task.h"

#include <QByteArray>
#include <QNetworkReply>
#include <QString>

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
