#pragma once
// Downloads one file into a local path on a worker thread. The data goes
// from the reply straight into the file. A transfer that writes nothing for
// a stall interval is abandoned and resumed with a Range request, and so is
// one the peer cut short, up to the attempt limit. A peer that answers a
// resumed request with the whole file (200) has the file rewritten from its
// start. A cancel closes the reply and deletes the file. As on every call of
// the program's HTTP path, a file larger than the largest body written to a
// file, or a peer slower on average than the deadline's rate allows, ends the
// download as an error.
#include "HttpTask.h"

#include <QElapsedTimer>

class QFile;
class QNetworkAccessManager;

class DownloadTableFileTask : public HttpTask
{
    Q_OBJECT

public:
    explicit DownloadTableFileTask(bool withHeaders, QObject *parent = nullptr);
    ~DownloadTableFileTask() override;

    // Callers pass offset 0 and total -1.
    void setRequest(const QString &url, const QString &authorization, const QString &path, const QString &name,
                    qint64 offset, qint64 total);
    // The whole download, attempts included, may take deadlineMs plus one
    // second for every minBytesPerSecond bytes written; 0: no deadline.
    void setDeadline(int deadlineMs, qint64 minBytesPerSecond);

    // Largest file taken, in bytes (HttpRequest::kMaxSunkBodyBytes; tests
    // lower it).
    static qint64 maxFileBytes();
    static void setMaxFileBytes(qint64 bytes);

    enum class Result { NotRun, Success, Error, Cancelled };
    // How the last run ended.
    Result result() const { return m_result; }

    QString name() const { return m_name; }
    QString path() const { return m_path; }
    qint64 offset() const { return m_offset; }
    qint64 total() const { return m_total; }

    void run() override;

signals:
    void ProgressChanged(qint64 bytesReceived, qint64 bytesTotal);
    void DownloadError(SyncError *error);

private:
    enum class Outcome { Done, Stalled, CutShort, Redirected, Failed };
    Outcome attempt(QNetworkAccessManager &manager, QFile &file, QString &address);
    void report(SyncError *error);

    QString m_authorization;
    QString m_name;
    qint64 m_offset = 0;
    qint64 m_total = -1;
    QString m_path;
    bool m_withHeaders = false;
    bool m_cancelled = false;
    QElapsedTimer m_clock; // since the download started
    int m_deadlineMs = 0;
    qint64 m_minBytesPerSecond = 0;
    Result m_result = Result::NotRun;
};
