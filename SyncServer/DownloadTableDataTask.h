#pragma once
// Downloads the changed rows of one table through the server's export,
// run by an inner export task; a cancel reaches that task.
#include "HttpTask.h"
#include "TablePacket.h"

class DownloadTableDataTask : public HttpTask
{
    Q_OBJECT

public:
    explicit DownloadTableDataTask(QObject *parent = nullptr);
    ~DownloadTableDataTask() override;

    void setRequest(const QString &url, const QString &authorization, const QString &tenantId,
                    const TableDownloadRequest &request, TablePacket *packet, const QString &projectIdText);

    QString tableName() const { return m_request.tableName; }
    TablePacket *packet() const { return m_packet; }

    void run() override;

signals:
    void ProgressChanged(qint64 bytesReceived, qint64 bytesTotal);
    void DownloadError(SyncError *error);

private:
    QString m_projectIdText;
    QString m_authorization;
    QString m_tenantId;
    TableDownloadRequest m_request;
    TablePacket *m_packet = nullptr;
};
