#pragma once
// The server-side export of one table's changed rows: starts the export and
// polls its result address every poll interval while the server answers
// "processing", up to a bounded number of polls. Runs synchronously in the
// thread of its owner; a cancel ends the start request and the polling.
#include "HttpTask.h"
#include "TablePacket.h"

#include <HttpRequest.h>

class DownloadAsynDataTask : public HttpTask
{
    Q_OBJECT

public:
    explicit DownloadAsynDataTask(QObject *parent = nullptr);
    ~DownloadAsynDataTask() override;

    void setRequest(const QString &startUrl, const QString &resultUrl, const QString &authorization,
                    const QString &tenantId, const TableDownloadRequest &request, TablePacket *packet);
    void execute();
    // One answer of the result address; true while the export is processing.
    bool handleStatusReply(const HttpResult &reply);

    // Pace and bound of the polls (2000 ms, 900 polls).
    static int pollIntervalMs();
    static void setPollIntervalMs(int msecs);
    static int maxPolls();
    static void setMaxPolls(int polls);

signals:
    void ProgressChanged(qint64 bytesReceived, qint64 bytesTotal);
    void DownloadError(SyncError *error);

private:
    bool fill(const QByteArray &body);
    void report(SyncError *error);
    HttpResult sendAndWait(HttpCall call);

    QString m_startUrl;
    QString m_resultUrl;
    QString m_authorization;
    QString m_tenantId;
    TableDownloadRequest m_request;
    TablePacket *m_packet = nullptr;
    bool m_cancelled = false;
};
