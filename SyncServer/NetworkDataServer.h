#pragma once
// The blocking REST client of the cloud services. Each primitive sends one
// request with its own fixed header set, waits for the reply in a local
// event loop (events keep being processed) and turns a failure into a sync
// error, which becomes the client's last error. Transfers of many files run
// as tasks on the client's own task scheduler; the first failing task
// cancels the rest and its error stays the last error.
//
// Requests follow the program's HTTP rules (HttpRequest): the authorization
// goes only to configured service hosts, redirects are followed only where
// safe, and the peer may not stay silent longer than the transfer time-out.
#include "SyncError.h"

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>

class HttpTask;
class QNetworkAccessManager;
class TaskScheduler;

class NetworkDataServer : public QObject
{
    Q_OBJECT

public:
    explicit NetworkDataServer(QObject *parent = nullptr);
    ~NetworkDataServer() override;

    SyncError *lastError() const { return m_lastError; }
    void setLastError(SyncError *error) { m_lastError = error; }

    // Waits in a local event loop for the given seconds.
    void waitSeconds(int seconds);

    // Request primitives: the reply's QNetworkReply::NetworkError (0 = none);
    // the whole reply body lands in `reply` in every case.
    // get mode 0: JSON, 1: octet-stream, other: no Content-Type.
    int get(QByteArray &reply, const QString &url, int mode = 0, bool withAuthorization = true);
    int getWithProjectId(QByteArray &reply, const QString &url, const QString &authorization,
                         const QString &projectId, int mode = 0);
    // post mode 1: octet-stream, other: JSON.
    int post(QByteArray &reply, const QString &url, const QByteArray &body, int mode = 0);
    int postWithTenant(QByteArray &reply, const QString &url, const QByteArray &body, int mode = 0);
    int put(QByteArray &reply, const QString &url, const QByteArray &body);
    int deleteResource(QByteArray &reply, const QString &url);

    // Reads a reply envelope of an operation: true with its "data" when the
    // code is 0. A non-zero code, a body that is no JSON object and a
    // missing or non-numeric code are service-call errors (recorded, and the
    // last error).
    bool readEnvelope(const QByteArray &reply, const QString &url, QJsonValue *data, const QString &sourceFile,
                      int line);

    // Longest silence of a peer before a request fails (60 s).
    static int transferTimeoutMs();
    static void setTransferTimeoutMs(int msecs);

signals:
    void DownloadDataProgressChanged(QString tableName, qint64 bytesReceived, qint64 bytesTotal);
    void DownloadDataFinished(QString tableName);
    void DownloadDataSuccess(QString tableName);
    void DownloadDataError(QString tableName, SyncError *error);

protected slots:
    void OnDownloadDataProgressChanged(qint64 bytesReceived, qint64 bytesTotal);
    void OnDownloadDataFinished();
    void OnDownloadDataError(SyncError *error);
    void OnDownloadFileProgressChanged(qint64 bytesReceived, qint64 bytesTotal);
    void OnDownloadFileFinished();
    void OnDownloadFileError(SyncError *error);
    void OnUploadFileProgressChanged(qint64 bytesSent, qint64 bytesTotal);
    void OnUploadFileFinished();
    void OnUploadFileError(SyncError *error);

protected:
    TaskScheduler *taskScheduler() const { return m_scheduler; }
    // Connects the task's notices to the slots of its kind and queues it.
    void queueTask(HttpTask *task);
    // Waits until every queued task has ended; the tasks a cancel dropped
    // from the queue are deleted then.
    void waitForTasks();

private:
    int send(QByteArray &reply, const QByteArray &method, const QString &url, const QList<QPair<QByteArray, QByteArray>> &headers,
             const QByteArray &body, int line);
    void keepFirstError(SyncError *error);
    void forget(QObject *task);
    static bool heldByOperation(const HttpTask *task);

    QNetworkAccessManager *m_manager = nullptr;
    TaskScheduler *m_scheduler = nullptr;
    SyncError *m_lastError = nullptr;
    QList<HttpTask *> m_queued; // queued and not yet finished
};
