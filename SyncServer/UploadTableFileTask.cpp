/*
 * Uploads one local file over HTTP and reports the outcome. setRequest() has to come before run(),
 * which adds the file's size to the address and calls upload(). That opens the file, lets the
 * virtual send() start the request, waits in a local event loop and passes a reply without
 * transport error to takeAnswer(), which stores the file id in the entry. Only a stalled transfer
 * is sent again. Failures go out through UploadError, and finished() is emitted last on every
 * path.
 */
#include "UploadTableFileTask.h"

#include "ReplyEnvelope.h"
#include "SyncErrorLog.h"
#include "UploadFileEntry.h"

#include <HttpRequest.h>

#include <QCryptographicHash>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QTimer>
#include <QVariant>

#include <atomic>

namespace {
// One limit for all uploads, atomic because tasks read it on worker threads; 5 * 60 * 1000 is
// 300000 ms, or five minutes.
std::atomic<int> g_answerMs{5 * 60 * 1000};
}

UploadTableFileTask::UploadTableFileTask(UploadFileEntry *entry, QObject *parent) : HttpTask(parent), m_entry(entry)
{
}

UploadTableFileTask::~UploadTableFileTask() = default;

int UploadTableFileTask::answerTimeoutMs()
{
    return g_answerMs;
}

void UploadTableFileTask::setAnswerTimeoutMs(int msecs)
{
    g_answerMs = qMax(1, msecs);
}

// Copies path and address out of the entry, so later changes to the entry are not seen by the
// upload. Without an entry both keep their values.
void UploadTableFileTask::setRequest(const QString &tableName, const QString &authorization, qint64 bytesDone,
                                     qint64 bytesTotal)
{
    m_tableName = tableName;
    m_authorization = authorization;
    m_bytesDone = bytesDone;
    m_bytesTotal = bytesTotal;
    if (m_entry) {
        m_localPath = m_entry->localPath;
        m_url = m_entry->uploadUrl;
    }
}

void UploadTableFileTask::run()
{
    // The store learns the size from the address, which already carries a query.
    const QFileInfo info(m_localPath);
    if (info.isFile()) {
        // An address ending in ?a=1 and a file of 10 bytes give ?a=1&size=10; without a query the
        // size starts one.
        m_url += QLatin1Char(m_url.contains(QLatin1Char('?')) ? '&' : '?');
        m_url += QStringLiteral("size=") + QString::number(info.size());
    }
    upload(QStringLiteral("SyncServer\\UploadTableFileTask"));
}

QNetworkReply *UploadTableFileTask::send(QNetworkAccessManager &manager, QFile &file)
{
    QNetworkRequest request(QUrl(m_url, QUrl::TolerantMode));
    HttpRequest::applyHeaders(request, {{"Content-Type", "application/octet-stream"},
                                        {"Authorization", m_authorization.toLocal8Bit()},
                                        {"endpoint", "PC"}});
    // The manager reads from the file while sending, so upload() keeps it open until the transfer
    // has ended.
    return manager.post(request, &file);
}

bool UploadTableFileTask::takeAnswer(const QByteArray &body, const QString &sourceFile, const QString &address)
{
    SyncErrorLog *log = SyncErrorLog::instance();
    const ReplyEnvelope envelope = ReplyEnvelope::parse(body);
    if (!envelope.valid) {
        emit UploadError(log->addServiceCallError(0, QString(), address, QByteArray(),
                                                  QStringLiteral("The reply is no service answer: %1")
                                                      .arg(QString::fromUtf8(body.left(200))),
                                                  sourceFile, __LINE__));
        return false;
    }
    // This code is reported with a fixed text in place of the reply's own message.
    if (envelope.code == 19063) {
        emit UploadError(log->addServiceCallError(19063, QString(), address, QByteArray(),
                                                  QStringLiteral("the corresponding workspace may have been"),
                                                  sourceFile, __LINE__));
        return false;
    }
    if (envelope.code != 0) {
        emit UploadError(log->addServiceCallError(envelope.code, QString(), address, QByteArray(), envelope.message,
                                                  sourceFile, __LINE__));
        return false;
    }
    // Going through QVariant also accepts an id sent as a number, for which QJsonValue::toString()
    // would give an empty string.
    const QString fileId = envelope.data.toObject().value(QStringLiteral("fileId")).toVariant().toString();
    if (fileId.isEmpty()) {
        // Without an id nothing refers to the upload: it did not happen.
        emit UploadError(log->addServiceCallError(0, QString(), address, QByteArray(),
                                                  QStringLiteral("The reply carries no file id."), sourceFile,
                                                  __LINE__));
        return false;
    }
    if (m_entry) {
        m_entry->fileId = fileId;
        // A hash already in the entry is kept. If the file cannot be read here, the hash stays
        // empty and the upload still counts as done.
        if (m_entry->md5.isEmpty()) {
            QFile file(m_localPath);
            QCryptographicHash hash(QCryptographicHash::Md5);
            if (file.open(QIODevice::ReadOnly) && hash.addData(&file))
                m_entry->md5 = QString::fromLatin1(hash.result().toHex());
        }
    }
    return true;
}

void UploadTableFileTask::upload(const QString &sourceFile)
{
    SyncErrorLog *log = SyncErrorLog::instance();
    QFile file(m_localPath);
    if (!file.open(QIODevice::ReadOnly)) {
        emit UploadError(log->addFileError(
            m_localPath, QStringLiteral("打开文件 %0 失败，访问受限或文件已损坏.").arg(m_localPath), sourceFile,
            __LINE__));
        emit finished();
        return;
    }
    const qint64 size = file.size();
    bool stalled = false;
    bool cancelled = false;
    // Only a stall reaches the next round, through continue; each other outcome leaves the loop by
    // break.
    for (int attempt = 0; attempt < maxAttempts(); ++attempt) {
        // Every attempt sends the whole file from its first byte.
        file.seek(0);
        // Bytes counted in the attempt before must not pass for progress of this one, as the
        // watchdog reads this counter.
        m_bytesDone = 0;
        stalled = false;
        // An empty file has no bytes to wait for, so the wait for the answer begins at once.
        bool bodySent = size == 0;
        bool answerLate = false;

        QNetworkAccessManager manager;
        QTimer answer;
        answer.setSingleShot(true);
        answer.setInterval(answerTimeoutMs());
        QEventLoop loop;
        // Once the body is out, the wait for the answer is no stall.
        StallWatchdog watchdog(loop, [this] { return m_bytesDone; }, [&bodySent] { return bodySent; });
        QNetworkReply *reply = send(manager, file);

        connect(reply, &QNetworkReply::errorOccurred, reply, [&](QNetworkReply::NetworkError code) {
            m_errorCode = code;
            // A cancel is reported once, below, and is no failed upload.
            if (code == QNetworkReply::NoError || cancelled)
                return;
            // The status is 0 when no HTTP response arrived.
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            emit UploadError(log->addUploadFileError(m_localPath,
                                                     m_url + QStringLiteral("(HttpCode:%1)").arg(status), code,
                                                     sourceFile, __LINE__));
        });
        connect(reply, &QNetworkReply::uploadProgress, reply, [&](qint64 sent, qint64 total) {
            if (total <= 0)
                return;
            m_bytesDone = sent;
            m_bytesTotal = total;
            // The check of bodySent lets only the first full report start the timer, so repeated
            // ones cannot extend the wait.
            if (sent == total && !bodySent) {
                bodySent = true;
                answer.start();
            }
            emit ProgressChanged(sent, total);
        });
        const QMetaObject::Connection cancelLink = connect(this, &Task::cancelled, reply, [&] {
            // Set before close(), which can raise errorOccurred at once; the handler above must
            // already see the cancel.
            cancelled = true;
            reply->close();
        });
        // The store's answer is a short envelope: one past the client's cap
        // ends the transfer rather than filling memory.
        bool answerTooLarge = false;
        connect(reply, &QNetworkReply::downloadProgress, reply, [&](qint64 received, qint64 total) {
            if (!answerTooLarge && qMax(received, total) > HttpRequest::kMaxKeptBodyBytes) {
                answerTooLarge = true;
                loop.quit();
            }
        });
        connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        connect(&answer, &QTimer::timeout, &loop, [&] {
            answerLate = true;
            loop.quit();
        });
        watchdog.start();
        if (bodySent)
            answer.start();
        // A reply that has already finished would not quit the loop again, and exec() would wait
        // for nothing.
        if (!reply->isFinished())
            loop.exec();
        // The handler refers to locals of this round and must not outlive them.
        disconnect(cancelLink);
        stalled = watchdog.stalled();

        if (cancelled || answerTooLarge) {
            // Disconnected before abort(), whose error signal would otherwise be reported as a
            // failed upload.
            reply->disconnect();
            reply->abort();
            reply->deleteLater();
            m_errorCode = cancelled ? QNetworkReply::OperationCanceledError : QNetworkReply::UnknownContentError;
            stalled = false;
            break;
        }
        if (stalled || answerLate) {
            reply->disconnect();
            reply->abort();
            reply->deleteLater();
            // The whole body went out, so a late answer ends as a timeout and the file is not sent
            // a second time.
            if (answerLate) {
                m_errorCode = QNetworkReply::TimeoutError;
                stalled = false;
                break;
            }
            continue;
        }
        m_httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        m_errorCode = reply->error();
        if (m_errorCode == QNetworkReply::NoError) {
            m_replyData = reply->readAll();
            // A refused answer is reported in there and leaves m_errorCode at 0, so no network
            // error follows below.
            takeAnswer(m_replyData, sourceFile, m_url);
        }
        reply->disconnect();
        reply->deleteLater();
        break;
    }
    file.close();
    // Still set only when the last permitted attempt stalled too; the other exits have cleared it
    // or never had it set.
    if (stalled)
        m_errorCode = QNetworkReply::TimeoutError;
    if (m_errorCode != 0)
        emit UploadError(log->addNetworkError(m_url, m_errorCode, sourceFile, __LINE__));
    emit finished();
}
