/*
 * Asks the server to export one table and puts the finished rows into the caller's packet. The
 * start reply either settles the matter at once or says "processing", in which case the result
 * address is polled until handleStatusReply() returns false, a cancel arrives or the polls run
 * out. Both kinds of request go through sendAndWait(), which ties the task's cancel to the running
 * call. Failures leave as DownloadError signals, and execute() emits finished on each way out,
 * after any error. setRequest() has to come before execute().
 */
#include "DownloadAsynDataTask.h"

#include "ReplyEnvelope.h"
#include "SyncErrorLog.h"

#include <HttpRequest.h>

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QTimer>
#include <QUrlQuery>
#include <QVariant>

#include <atomic>
#include <memory>
#include <sstream>

namespace {

const char kSource[] = "SyncServer\\DownloadAsynDataTask";
// Shared by all tasks of the process and atomic, so a setter may be called while another thread
// polls; the loop reads both values anew in each round.
std::atomic<int> g_pollMs{2000};
std::atomic<int> g_maxPolls{900};

Json::Value toJsonCpp(const QJsonObject &object)
{
    // Qt's JSON and JsonCpp share no types, so the object is written out as text and parsed again.
    Json::Value value;
    Json::CharReaderBuilder builder;
    std::istringstream in(QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString());
    std::string errors;
    if (!Json::parseFromStream(builder, in, &value, &errors))
        return Json::Value();
    return value;
}

} // namespace

DownloadAsynDataTask::DownloadAsynDataTask(QObject *parent) : HttpTask(parent) {}

DownloadAsynDataTask::~DownloadAsynDataTask() = default;

int DownloadAsynDataTask::pollIntervalMs()
{
    return g_pollMs;
}

void DownloadAsynDataTask::setPollIntervalMs(int msecs)
{
    g_pollMs = qMax(1, msecs);
}

int DownloadAsynDataTask::maxPolls()
{
    return g_maxPolls;
}

void DownloadAsynDataTask::setMaxPolls(int polls)
{
    // The floor of 1 means that at least one poll is sent before the time-out is reported.
    g_maxPolls = qMax(1, polls);
}

void DownloadAsynDataTask::setRequest(const QString &startUrl, const QString &resultUrl,
                                      const QString &authorization, const QString &tenantId,
                                      const TableDownloadRequest &request, TablePacket *packet)
{
    m_startUrl = startUrl;
    m_resultUrl = resultUrl;
    m_authorization = authorization;
    m_tenantId = tenantId;
    m_request = request;
    // Only the pointer is kept: the packet has to outlive execute(), which writes to it.
    m_packet = packet;
}

void DownloadAsynDataTask::report(SyncError *error)
{
    emit DownloadError(error);
}

bool DownloadAsynDataTask::fill(const QByteArray &body)
{
    // Takes the raw body and parses it again; callers have already checked the envelope and the
    // "success" status.
    const QJsonObject data = QJsonDocument::fromJson(body).object().value(QStringLiteral("data")).toObject();
    // Without a packet the rows are dropped, and this still counts as filled.
    if (!m_packet)
        return true;
    m_packet->tableName = m_request.tableName;
    m_packet->data = toJsonCpp(data);
    // Going through text also accepts a revision sent as a quoted string; a missing one becomes 0.
    m_packet->tableRevision = data.value(QStringLiteral("tableRevision")).toVariant().toString().toLongLong();
    return true;
}

// Sends one request of the export and waits for its reply under the
// program's HTTP rules and caps; a cancel of the task ends it.
HttpResult DownloadAsynDataTask::sendAndWait(HttpCall call)
{
    // Starts from the task's own flag, so a cancel noted before this call stops it too. It is
    // atomic because the handler runs in whichever thread emits the cancel while the call reads
    // the flag.
    std::atomic<bool> stop{m_cancelled};
    const QMetaObject::Connection cancelLink = connect(this, &Task::cancelled, this, [&stop] { stop = true; },
                                                       Qt::DirectConnection);
    // No deadline: the task's cancel and the bound on its polls end it.
    call.timeoutMs = 0;
    // Limits how long the transfer may stay silent, since the total time is left open.
    call.idleTimeoutMs = stallIntervalMs();
    call.stop = &stop;
    call.progress = [this](qint64 received, qint64 total) {
        // Replies of unknown length give no progress notices.
        if (total > 0)
            emit ProgressChanged(received, total);
    };
    const HttpResult result = HttpRequest::send(call);
    // The handler refers to the local stop flag, so the link has to go before this function
    // returns.
    disconnect(cancelLink);
    if (result.cancelled)
        m_cancelled = true;
    return result;
}

void DownloadAsynDataTask::execute()
{
    m_cancelled = false;
    // A direct connection sets the flag at the moment of the cancel; a queued one would wait until
    // this object's thread next handles events.
    connect(this, &Task::cancelled, this, [this] { m_cancelled = true; }, Qt::DirectConnection);
    SyncErrorLog *log = SyncErrorLog::instance();
    QJsonObject ask;
    ask.insert(QStringLiteral("tableName"), m_request.tableName);
    // JSON numbers travel as doubles here, so revisions are exact up to 2^53.
    ask.insert(QStringLiteral("tableRevision"), static_cast<double>(m_request.tableRevision));
    ask.insert(QStringLiteral("maxRecordRevision"), static_cast<double>(m_request.maxRecordRevision));
    const QByteArray sent = QJsonDocument(ask).toJson(QJsonDocument::Indented);

    const HttpHeaders headers = {{"Content-Type", "application/json"},
                                 {"Authorization", m_authorization.toLocal8Bit()},
                                 {"x-tenant-id", m_tenantId.toLocal8Bit()},
                                 {"endpoint", "PC"}};
    // m_url names the address of the current phase; the cancel report at the end uses it.
    m_url = m_startUrl;
    QNetworkAccessManager manager;
    HttpCall start;
    start.method = "POST";
    start.url = m_startUrl;
    start.headers = headers;
    start.body = sent;
    // The start request and the polls are handed the same manager, so Qt can reuse its connection
    // between them.
    start.manager = &manager;
    const HttpResult started = sendAndWait(start);
    const QByteArray body = started.body;
    if (!started.ok()) {
        // A time-out is recorded under Qt's own code for it, so the log need not know about the
        // timedOut flag.
        report(log->addNetworkError(m_startUrl, started.timedOut ? int(QNetworkReply::TimeoutError) : started.error,
                                    kSource, __LINE__));
        // Returning here also skips the cancel report at the end, so a failed start is reported
        // once.
        emit finished();
        return;
    }
    const ReplyEnvelope envelope = ReplyEnvelope::parse(body);
    if (!envelope.valid || envelope.code != 0) {
        // A body that is no envelope has no message of its own, so its first 200 bytes are quoted
        // instead.
        const QString message = envelope.valid ? envelope.message
                                               : QStringLiteral("The reply is no service answer: %1")
                                                     .arg(QString::fromUtf8(body.left(200)));
        report(log->addServiceCallError(envelope.code, QString(), m_startUrl, sent, message, kSource, __LINE__));
        emit finished();
        return;
    }
    const QJsonObject data = envelope.data.toObject();
    const QString status = data.value(QStringLiteral("status")).toString();
    if (status == QLatin1String("success")) {
        fill(body);
    } else if (status == QLatin1String("failure")) {
        report(log->addServiceCallError(0, QString(), m_startUrl, sent,
                                        data.value(QStringLiteral("errorMessage")).toString(), kSource, __LINE__));
    } else if (status == QLatin1String("overtime")) {
        report(log->addServiceCallError(0, QString(), m_startUrl, sent, tr("Time out, please try again."), kSource,
                                        __LINE__));
    } else if (status == QLatin1String("processing")) {
        // From here on a cancel is reported against the result address, without the query.
        m_url = m_resultUrl;
        QUrl pollUrl(m_resultUrl, QUrl::TolerantMode);
        QUrlQuery query(pollUrl);
        // The variant step takes a task id sent as a number or as a string. It is encoded first so
        // that reserved characters in it stay part of the value.
        query.addQueryItem(QStringLiteral("taskId"),
                           QString::fromUtf8(QUrl::toPercentEncoding(
                               data.value(QStringLiteral("taskId")).toVariant().toString())));
        pollUrl.setQuery(query);
        HttpCall poll;
        poll.url = pollUrl.toString(QUrl::FullyEncoded);
        poll.headers = headers;
        poll.manager = &manager;
        bool processing = true;
        for (int polls = 0; processing && !m_cancelled; ++polls) {
            // The first poll goes out at once; the pause comes before each later one. With 900
            // polls at 2000 ms there are 899 pauses, about 30 minutes plus the time of the
            // replies, and the round after the last poll reports the time-out.
            if (polls > 0) {
                if (polls >= maxPolls()) {
                    report(log->addServiceCallError(0, QString(), m_resultUrl, QByteArray(),
                                                    tr("Time out, please try again."), kSource, __LINE__));
                    break;
                }
                QEventLoop pause;
                QTimer::singleShot(pollIntervalMs(), &pause, &QEventLoop::quit);
                // Ends the pause early, so a cancel need not wait out the interval.
                connect(this, &Task::cancelled, &pause, &QEventLoop::quit);
                pause.exec();
                if (m_cancelled)
                    break;
            }
            const HttpResult reply = sendAndWait(poll);
            // After a cancel the reply is not examined, so it adds no error beside the cancel
            // report below.
            processing = !m_cancelled && handleStatusReply(reply);
        }
    }
    if (m_cancelled)
        report(log->addNetworkError(m_url, QNetworkReply::OperationCanceledError, kSource, __LINE__));
    emit finished();
}

// Reports its own errors, so false tells the caller to stop polling, not whether the export
// succeeded.
bool DownloadAsynDataTask::handleStatusReply(const HttpResult &reply)
{
    SyncErrorLog *log = SyncErrorLog::instance();
    const QString url = reply.url.toString();
    const QByteArray &body = reply.body;
    if (!reply.ok()) {
        const int code = reply.timedOut ? int(QNetworkReply::TimeoutError) : reply.error;
        report(log->addServiceCallError(code, QString(), url, QByteArray(), QString::fromUtf8(body),
                                        kSource, __LINE__));
        return false;
    }
    const ReplyEnvelope envelope = ReplyEnvelope::parse(body);
    if (!envelope.valid || envelope.code != 0) {
        report(log->addServiceCallError(0, QString(), url, QByteArray(), QString::fromUtf8(body), kSource,
                                        __LINE__));
        return false;
    }
    const QJsonObject data = envelope.data.toObject();
    const QString status = data.value(QStringLiteral("status")).toString();
    if (status == QLatin1String("success")) {
        // The rows come with the status reply itself; no further request fetches them.
        fill(body);
        return false;
    }
    if (status == QLatin1String("failure")) {
        report(log->addServiceCallError(0, QString(), url, QByteArray(),
                                        data.value(QStringLiteral("errorMessage")).toString(), kSource, __LINE__));
        return false;
    }
    if (status == QLatin1String("processing"))
        return true;
    if (status == QLatin1String("overtime")) {
        report(log->addServiceCallError(0, QString(), url, QByteArray(), QString::fromUtf8(body), kSource,
                                        __LINE__));
    }
    return false;
}
