/*
 * Sends the blocking HTTP requests of the synchronisation and runs its queued transfer tasks. Each
 * verb method only chooses headers and body; send makes the call, logs a failure and returns 0 or
 * a QNetworkReply error code. That code covers the transport alone, while readEnvelope judges the
 * service's own answer. Tasks go through queueTask to the scheduler and report back through slots
 * that release them, and waitForTasks clears what never ran. Both ways share m_lastError: a
 * request's failure overwrites it, a task's failure only fills it when empty.
 */
#include "NetworkDataServer.h"

#include "DownloadTableDataTask.h"
#include "LumoraSettings.h"
#include "DownloadTableFileTask.h"
#include "ReplyEnvelope.h"
#include "SyncErrorLog.h"
#include "TaskScheduler.h"
#include "UploadTableFileTask.h"

#include <Global.h>
#include <HttpRequest.h>
#include <ProductConfig.h>
#include <TransferProgress.h>
#include <ZYVProgressBar.h>

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include <QSaveFile>

#include <atomic>
#include <memory>

namespace {

const char kSource[] = "SyncServer\\NetworkDataServer";
std::atomic<int> g_transferTimeoutMs{60000};
std::atomic<int> g_requestDeadlineMs{2 * 60 * 1000};
std::atomic<qint64> g_minBytesPerSecond{16 * 1024};
std::atomic<int> g_pollIntervalMs{2000};
// 900 polls with a 2000 ms pause each come to 30 minutes of pauses.
std::atomic<int> g_maxPolls{900};

// Other modes give an empty type, and send then leaves the header out; postContentType falls back
// to JSON instead.
QByteArray getContentType(int mode)
{
    return mode == 0 ? QByteArray("application/json")
                     : mode == 1 ? QByteArray("application/octet-stream") : QByteArray();
}

QByteArray postContentType(int mode)
{
    return mode == 1 ? QByteArray("application/octet-stream") : QByteArray("application/json");
}

const Global *context()
{
    return Singleton<Global>::instance();
}

} // namespace

NetworkDataServer::NetworkDataServer(QObject *parent) : QObject(parent)
{
    m_manager = new QNetworkAccessManager(this);
    qRegisterMetaType<SyncError *>("SyncError*");
    m_scheduler = new TaskScheduler(-1, nullptr);
}

NetworkDataServer::~NetworkDataServer()
{
    // Runs before QObject deletes the children, so the network manager still exists while the
    // scheduler goes.
    delete m_scheduler;
}

int NetworkDataServer::transferTimeoutMs()
{
    return g_transferTimeoutMs;
}

void NetworkDataServer::setTransferTimeoutMs(int msecs)
{
    g_transferTimeoutMs = qMax(1, msecs);
}

int NetworkDataServer::requestDeadlineMs()
{
    return g_requestDeadlineMs;
}

void NetworkDataServer::setRequestDeadlineMs(int msecs)
{
    g_requestDeadlineMs = qMax(1, msecs);
}

qint64 NetworkDataServer::minBytesPerSecond()
{
    return g_minBytesPerSecond;
}

void NetworkDataServer::setMinBytesPerSecond(qint64 bytes)
{
    g_minBytesPerSecond = qMax<qint64>(1, bytes);
}

void NetworkDataServer::applyDeadlines(HttpCall &call)
{
    call.timeoutMs = requestDeadlineMs();
    call.idleTimeoutMs = transferTimeoutMs();
    call.minBytesPerSecond = minBytesPerSecond();
}

namespace {
QString g_mirelBase;
QString g_collaborationBase;
} // namespace

QString NetworkDataServer::mirelServiceUrl()
{
    return g_mirelBase.isEmpty() ? ProductConfig::instance()->mirelServiceUrl() : g_mirelBase;
}

QString NetworkDataServer::collaborationServiceUrl()
{
    return g_collaborationBase.isEmpty() ? ProductConfig::instance()->collaborationServiceUrl() : g_collaborationBase;
}

void NetworkDataServer::setServiceBases(const QString &mirel, const QString &collaboration)
{
    g_mirelBase = mirel;
    g_collaborationBase = collaboration;
}

int NetworkDataServer::pollIntervalMs()
{
    return g_pollIntervalMs;
}

void NetworkDataServer::setPollIntervalMs(int msecs)
{
    // Zero is allowed: waitPoll then only gives the event loop a turn.
    g_pollIntervalMs = qMax(0, msecs);
}

int NetworkDataServer::maxPolls()
{
    return g_maxPolls;
}

void NetworkDataServer::setMaxPolls(int polls)
{
    g_maxPolls = qMax(1, polls);
}

// The nested event loop keeps the window and other events alive during the pause, so slots of this
// object can run before it returns.
void NetworkDataServer::waitPoll()
{
    QEventLoop loop;
    QTimer::singleShot(pollIntervalMs(), &loop, &QEventLoop::quit);
    loop.exec();
}

// line is the caller's, so the log names the place of the request and not this helper.
SyncError *NetworkDataServer::serviceError(int code, const QString &url, const QString &message, int line)
{
    m_lastError = SyncErrorLog::instance()->addServiceCallError(code, QString(), url, QByteArray(), message, kSource,
                                                                line);
    return m_lastError;
}

void NetworkDataServer::progressStep(const QString &description, int maximum)
{
    ZYVProgressBar *bar = Global::s_pProgressBar.get();
    if (!bar)
        return;
    if (!description.isEmpty())
        bar->SetDescription(description.toStdWString().c_str());
    if (maximum > 0)
        bar->SetMaximum(maximum);
    bar->GotoNextPos();
}

void NetworkDataServer::waitSeconds(int seconds)
{
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
}

// Returns 0 when the transport worked, whatever the service answered; otherwise a nonzero code
// with m_lastError set. reply gets the result's body in both cases, so a failed call can still
// show what the peer said.
int NetworkDataServer::send(QByteArray &reply, const QByteArray &method, const QString &url,
                            const QList<QPair<QByteArray, QByteArray>> &headers, const QByteArray &body, int line,
                            QIODevice *sink)
{
    HttpCall call;
    call.method = method;
    call.url = url;
    call.body = body;
    call.manager = m_manager;
    call.sink = sink;
    applyDeadlines(call);
    call.authorizedOrigins = LumoraSettings::current().authorizedOrigins();
    // Empty values (no tenant) are left out rather than sent blank.
    for (const auto &header : headers) {
        if (!header.second.isEmpty())
            call.headers.append(header);
    }
    // A file can take long: the progress window shows it and can end it.
    std::unique_ptr<TransferProgress> watch(sink ? new TransferProgress(call) : nullptr);
    const HttpResult result = HttpRequest::send(call);
    watch.reset();
    reply = result.body;
    // A timeout counts before a refused redirect, and both replace the transport's own code. A
    // failed sink counts only when nothing else went wrong, so a failed write never returns 0.
    int code = result.error;
    if (result.timedOut)
        code = QNetworkReply::TimeoutError;
    else if (result.redirectRefused)
        code = QNetworkReply::InsecureRedirectError;
    else if (result.sinkFailed && code == 0)
        code = QNetworkReply::UnknownContentError;
    if (code != 0) {
        // No credential goes into the record: only the address (redacted
        // by the log), the transport's text and what the peer answered.
        m_lastError = SyncErrorLog::instance()->addServiceCallError(0, result.errorString, url, QByteArray(),
                                                                    QString::fromUtf8(reply), kSource, line);
    }
    return code;
}

namespace {

// The tenant header may be empty here; send filters it. Without authorization the token header is
// missing altogether.
QList<QPair<QByteArray, QByteArray>> getHeaders(int mode, bool withAuthorization)
{
    const Global *g = context();
    QList<QPair<QByteArray, QByteArray>> headers;
    headers.append(qMakePair(QByteArray("Content-Type"), QByteArray(getContentType(mode))));
    if (withAuthorization)
        headers.append(qMakePair(QByteArray("Authorization"), QByteArray(g->accessToken().toLocal8Bit())));
    headers.append(qMakePair(QByteArray("endpoint"), QByteArray("PC")));
    headers.append(qMakePair(QByteArray("CLIENTVERSION"), QByteArray("V1")));
    headers.append(qMakePair(QByteArray("x-tenant-id"), QByteArray(g->tenantID.toLocal8Bit())));
    return headers;
}

} // namespace

int NetworkDataServer::get(QByteArray &reply, const QString &url, int mode, bool withAuthorization)
{
    return send(reply, "GET", url, getHeaders(mode, withAuthorization), QByteArray(), __LINE__);
}

// QSaveFile writes beside the target and replaces it only on commit, so a failed download leaves
// an existing file at path as it was.
int NetworkDataServer::getToFile(const QString &url, const QString &path, int mode, bool withAuthorization)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        m_lastError = SyncErrorLog::instance()->addServiceCallError(
            0, QStringLiteral("创建文件失败：") + path, url, QByteArray(), QString(), kSource, __LINE__);
        return QNetworkReply::UnknownContentError;
    }
    QByteArray reply;
    const int code = send(reply, "GET", url, getHeaders(mode, withAuthorization), QByteArray(), __LINE__, &file);
    if (code != 0) {
        file.cancelWriting();
        return code;
    }
    // A write problem can show up only here, after a good transfer; the caller still gets a
    // nonzero code.
    if (!file.commit()) {
        m_lastError = SyncErrorLog::instance()->addServiceCallError(
            0, QStringLiteral("创建文件失败：") + path, url, QByteArray(), QString(), kSource, __LINE__);
        return QNetworkReply::UnknownContentError;
    }
    return 0;
}

int NetworkDataServer::getWithProjectId(QByteArray &reply, const QString &url, const QString &authorization,
                                        const QString &projectId, int mode)
{
    return send(reply, "GET", url,
                {{"Content-Type", getContentType(mode)},
                 {"Authorization", authorization.toLocal8Bit()},
                 {"ProjectId", projectId.toLocal8Bit()}},
                QByteArray(), __LINE__);
}

int NetworkDataServer::post(QByteArray &reply, const QString &url, const QByteArray &body, int mode)
{
    return send(reply, "POST", url,
                {{"Content-Type", postContentType(mode)},
                 {"Authorization", context()->accessToken().toLocal8Bit()},
                 {"endpoint", "PC"}},
                body, __LINE__);
}

// Differs from post by the tenant header; with an empty tenant, send drops it and both requests
// are the same.
int NetworkDataServer::postWithTenant(QByteArray &reply, const QString &url, const QByteArray &body, int mode)
{
    const Global *g = context();
    return send(reply, "POST", url,
                {{"Content-Type", postContentType(mode)},
                 {"Authorization", g->accessToken().toLocal8Bit()},
                 {"endpoint", "PC"},
                 {"x-tenant-id", g->tenantID.toLocal8Bit()}},
                body, __LINE__);
}

int NetworkDataServer::put(QByteArray &reply, const QString &url, const QByteArray &body)
{
    return send(reply, "PUT", url,
                {{"Content-Type", "application/json"},
                 {"Authorization", context()->accessToken().toLocal8Bit()},
                 {"endpoint", "PC"}},
                body, __LINE__);
}

int NetworkDataServer::deleteResource(QByteArray &reply, const QString &url)
{
    return send(reply, "DELETE", url, {{"Authorization", context()->accessToken().toLocal8Bit()}}, QByteArray(), __LINE__);
}

// data may be null when only success matters, and it is written on success alone. On failure the
// log entry names the sourceFile and line passed in.
bool NetworkDataServer::readEnvelope(const QByteArray &reply, const QString &url, QJsonValue *data,
                                     const QString &sourceFile, int line)
{
    const ReplyEnvelope envelope = ReplyEnvelope::parse(reply);
    if (envelope.success()) {
        if (data)
            *data = envelope.data;
        return true;
    }
    // A readable answer brings the service's message. Anything else, such as an HTML page from a
    // proxy, is quoted by its first 200 bytes to keep the entry short.
    const QString message = envelope.valid ? envelope.message
                                           : QStringLiteral("The reply is no service answer: %1")
                                                 .arg(QString::fromUtf8(reply.left(200)));
    m_lastError = SyncErrorLog::instance()->addServiceCallError(envelope.code, QString(), url, QByteArray(),
                                                                message, sourceFile, line);
    return false;
}

bool NetworkDataServer::getEnvelope(const QString &url, QJsonValue *data, bool recordTransportFailure, int line)
{
    QByteArray reply;
    const int code = get(reply, url, 0, true);
    if (code != 0) {
        // send has logged this failure once; the flag adds an entry with the caller's line, which
        // then becomes m_lastError.
        if (recordTransportFailure)
            serviceError(code, url, QString::fromUtf8(reply), line);
        return false;
    }
    return readEnvelope(reply, url, data, kSource, line);
}

// Cancels the queue so that waiting tasks do not start. Tasks already running may fail afterwards,
// but their errors do not replace one already kept.
void NetworkDataServer::keepFirstError(SyncError *error)
{
    m_scheduler->cancel();
    if (!m_lastError)
        m_lastError = error;
}

void NetworkDataServer::queueTask(HttpTask *task)
{
    if (auto *data = qobject_cast<DownloadTableDataTask *>(task)) {
        connect(data, &DownloadTableDataTask::ProgressChanged, this, &NetworkDataServer::OnDownloadDataProgressChanged);
        connect(data, &Task::finished, this, &NetworkDataServer::OnDownloadDataFinished);
        connect(data, &DownloadTableDataTask::DownloadError, this, &NetworkDataServer::OnDownloadDataError);
    } else if (auto *file = qobject_cast<DownloadTableFileTask *>(task)) {
        connect(file, &DownloadTableFileTask::ProgressChanged, this, &NetworkDataServer::OnDownloadFileProgressChanged);
        connect(file, &Task::finished, this, &NetworkDataServer::OnDownloadFileFinished);
        connect(file, &DownloadTableFileTask::DownloadError, this, &NetworkDataServer::OnDownloadFileError);
    } else if (auto *upload = qobject_cast<UploadTableFileTask *>(task)) {
        connect(upload, &UploadTableFileTask::ProgressChanged, this, &NetworkDataServer::OnUploadFileProgressChanged);
        connect(upload, &Task::finished, this, &NetworkDataServer::OnUploadFileFinished);
        connect(upload, &UploadTableFileTask::UploadError, this, &NetworkDataServer::OnUploadFileError);
    }
    // Connected and listed before the scheduler gets it, because the task may start and finish at
    // once; otherwise its signals or its forget could be missed.
    m_queued.append(task);
    m_scheduler->addTask(task);
}

void NetworkDataServer::waitForTasks()
{
    m_scheduler->wait();
    // What is left never ran: a cancel took it out of the queue.
    const QList<HttpTask *> dropped = m_queued;
    // The list is emptied before the deletes, so it holds no pointer to a freed task.
    m_queued.clear();
    for (HttpTask *task : dropped) {
        if (!heldByOperation(task))
            delete task;
    }
}

// Compares the pointer only and never reads the task. Removing one that is not listed does
// nothing.
void NetworkDataServer::forget(QObject *task)
{
    m_queued.removeOne(static_cast<HttpTask *>(task));
}

// Asked before an upload is deleted, both after its run and when it never ran; tasks of the
// download kinds are never held.
bool NetworkDataServer::heldByOperation(const HttpTask *task)
{
    const auto *upload = qobject_cast<const UploadTableFileTask *>(task);
    return upload
        && (upload->tableName() == QLatin1String("quillon_video")
            || upload->tableName() == QLatin1String("node_model_file"));
}

void NetworkDataServer::OnDownloadDataProgressChanged(qint64 bytesReceived, qint64 bytesTotal)
{
    // Outside a signal sender() is null, the cast fails and nothing is emitted.
    if (auto *task = qobject_cast<DownloadTableDataTask *>(sender()))
        emit DownloadDataProgressChanged(task->tableName(), bytesReceived, bytesTotal);
}

// A good task raises DownloadDataSuccess and then DownloadDataFinished, a failed one only the
// latter. The task is released after both, since its name is still needed.
void NetworkDataServer::OnDownloadDataFinished()
{
    auto *task = qobject_cast<DownloadTableDataTask *>(sender());
    if (!task)
        return;
    if (task->errorCode() == 0)
        emit DownloadDataSuccess(task->tableName());
    emit DownloadDataFinished(task->tableName());
    forget(task);
    // The task may still be emitting the signal that led here, so its deletion waits until control
    // is back in the event loop.
    task->deleteLater();
}

void NetworkDataServer::OnDownloadDataError(SyncError *error)
{
    auto *task = qobject_cast<DownloadTableDataTask *>(sender());
    if (!task)
        return;
    // Kept before the signal goes out, so listeners find m_lastError set. They get this task's
    // error, which may be a later one than the kept.
    keepFirstError(error);
    emit DownloadDataError(task->tableName(), error);
}

void NetworkDataServer::OnDownloadFileProgressChanged(qint64, qint64) {}

// Unlike a data download, a file raises no signal here; it is only taken off the list and
// released.
void NetworkDataServer::OnDownloadFileFinished()
{
    if (auto *task = qobject_cast<DownloadTableFileTask *>(sender())) {
        forget(task);
        task->deleteLater();
    }
}

// A file's error is reported through m_lastError alone, without a signal.
void NetworkDataServer::OnDownloadFileError(SyncError *error)
{
    if (qobject_cast<DownloadTableFileTask *>(sender()))
        keepFirstError(error);
}

void NetworkDataServer::OnUploadFileProgressChanged(qint64, qint64) {}

void NetworkDataServer::OnUploadFileFinished()
{
    auto *task = qobject_cast<UploadTableFileTask *>(sender());
    if (!task)
        return;
    // Runs for held uploads too, so waitForTasks no longer knows them and their owner may delete
    // them.
    forget(task);
    // These two are held by the operation that queued them.
    if (!heldByOperation(task))
        task->deleteLater();
}

// The queue cancelled here holds downloads as well, since every kind shares one scheduler.
void NetworkDataServer::OnUploadFileError(SyncError *error)
{
    if (qobject_cast<UploadTableFileTask *>(sender()))
        keepFirstError(error);
}
