#pragma once
// Uploads one local file to the document store as the streamed body of one
// POST on a worker thread, and records the id the store gives it. A
// transfer that sends nothing for a stall interval is restarted from the
// file's first byte, up to the attempt limit; once the whole body is sent
// the answer is awaited for a bounded time.
#include "HttpTask.h"

#include <QString>

class QFile;
class QNetworkAccessManager;
struct UploadFileEntry;

class UploadTableFileTask : public HttpTask
{
    Q_OBJECT

public:
    explicit UploadTableFileTask(UploadFileEntry *entry, QObject *parent = nullptr);
    ~UploadTableFileTask() override;

    // Callers pass bytes done 0 and bytes total -1.
    void setRequest(const QString &tableName, const QString &authorization, qint64 bytesDone, qint64 bytesTotal);

    QString tableName() const { return m_tableName; }
    QString localPath() const { return m_localPath; }
    qint64 bytesDone() const { return m_bytesDone; }
    qint64 bytesTotal() const { return m_bytesTotal; }
    UploadFileEntry *entry() const { return m_entry; }

    void run() override;

    // How long the answer may take once the whole body is sent (5 min).
    static int answerTimeoutMs();
    static void setAnswerTimeoutMs(int msecs);

signals:
    void ProgressChanged(qint64 bytesSent, qint64 bytesTotal);
    void UploadError(SyncError *error);

protected:
    // The whole upload, with reports under the given source file.
    void upload(const QString &sourceFile);
    // Starts one attempt: the request on the open file (at its first byte).
    virtual QNetworkReply *send(QNetworkAccessManager &manager, QFile &file);
    // Reads the store's answer into the entry; false after reporting.
    bool takeAnswer(const QByteArray &body, const QString &sourceFile, const QString &address);

    QString m_authorization;
    QString m_localPath;
    QString m_tableName;
    qint64 m_bytesDone = 0;
    qint64 m_bytesTotal = -1;
    UploadFileEntry *m_entry = nullptr;
};
