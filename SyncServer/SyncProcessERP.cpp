/*
 * Runs the request cycle that the table classes specialise through virtual methods. An update goes
 * from download() over send() and parseReply() to applyData(); a commit goes from
 * collectUploadRows() to upload(), which calls postRow() for each body. The steps share
 * m_lastError, which is cleared at the start of a run and set by the step that fails. m_packed
 * carries the change-log rows from collecting to the end of the upload, so collecting has to come
 * first.
 */
#include "SyncProcessERP.h"

#include "LumoraSettings.h"
#include "MergeERPTable.h"
#include "NetworkDataServer.h"
#include "SyncErrorLog.h"
#include "UploadSyncERPTable.h"

#include <Global.h>
#include <HttpRequest.h>
#include <MirelProject.h>
#include <QVTModel.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <json/reader.h>
#include <json/writer.h>

namespace {

// Source label given to the error log. The line arguments passed with it are fixed numbers, such
// as 176 for a GET and 199 for a POST, and do not follow this file's lines.
const char kSource[] = "SyncServer\\Enterprise\\SyncProcessERP";

// A peer's text as it may go into the log: the token never does.
QString withoutToken(QString text)
{
    // The scheme prefix is cut off so that both forms are caught: for "Bearer abc" the search is
    // for "abc", which also masks a reply that repeats the bare token.
    QString token = Singleton<Global>::instance()->accessToken();
    if (token.startsWith(QLatin1String("Bearer ")))
        token = token.mid(7);
    // Replacing an empty string would insert the stars between all characters, so the text stays
    // as it is when there is no token.
    if (!token.isEmpty())
        text.replace(token, QStringLiteral("***"));
    return text;
}

} // namespace

// The network manager is a child of this object and is freed with it.
SyncProcessERP::SyncProcessERP(const QString &tableName, QObject *parent)
    : QObject(parent), m_networkManager(new QNetworkAccessManager(this)), m_tableName(tableName)
{
}

SyncProcessERP::~SyncProcessERP() = default;

// The base address must end with a slash, as the patterns put no separator after %1:
// "%1orgs/%2/quillon" with project 42 becomes the base followed by "orgs/42/quillon".
QString SyncProcessERP::serviceAddress(const QString &pattern)
{
    return pattern.arg(NetworkDataServer::mirelServiceUrl()).arg(Singleton<Global>::instance()->projectId);
}

// An empty address makes upload() return true before it posts or removes anything, so a
// download-only table need not override this.
QString SyncProcessERP::uploadUrl() const
{
    return QString();
}

// applyData() receives only the "data" member of the answer, and is not called after a failed
// download.
bool SyncProcessERP::update()
{
    Json::Value data;
    if (!download(data))
        return false;
    return applyData(data);
}

// The error is reset here because upload(), which also does it, is skipped when there are no rows.
// This method owns the collected bodies and deletes them whether or not the upload succeeded.
bool SyncProcessERP::commit()
{
    m_lastError = nullptr;
    QList<Json::Value *> rows;
    collectUploadRows(rows);
    const bool ok = rows.isEmpty() ? true : upload(rows);
    qDeleteAll(rows);
    return ok;
}

bool SyncProcessERP::applyData(const Json::Value &data)
{
    m_lastError = nullptr;
    SyncUpdateMerge::MergeERPTable merger(m_tableName, nullptr);
    if (!merger.mergeData(data)) {
        m_lastError = merger.lastError();
        return false;
    }
    return true;
}

// An override that builds its own bodies has to call setPackedLogRows() too, otherwise its
// change-log rows are not removed after the upload.
void SyncProcessERP::collectUploadRows(QList<Json::Value *> &rows)
{
    SyncUploadPackage::UploadSyncERPTable package(m_tableName, 100);
    package.package(rows);
    setPackedLogRows(package.packedLogRows());
}

// Takes a snapshot of action and field list beside each row, so that upload() can tell whether the
// row has changed since. Clearing first drops what a failed commit left behind.
void SyncProcessERP::setPackedLogRows(const QVTRecordList &rows)
{
    m_packed.clear();
    for (const QVTRecord &row : rows)
        m_packed.append({row, row.asInteger(QStringLiteral("action")), row.asString(QStringLiteral("feild_list"))});
}

bool SyncProcessERP::download(Json::Value &data)
{
    m_lastError = nullptr;
    const QString url = downloadUrl();
    QByteArray reply;
    if (httpGet(url, reply) != 0)
        return false;
    return parseReply(reply, data);
}

// Writes to data only after all checks have passed, so the caller's value is untouched on failure.
bool SyncProcessERP::parseReply(const QByteArray &reply, Json::Value &data)
{
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value answer;
    std::string errors;
    if (!reader->parse(reply.constData(), reply.constData() + reply.size(), &answer, &errors) || !answer.isObject()) {
        m_lastError = SyncErrorLog::instance()->addFileError(QString(), QStringLiteral("解析返回数据失败！"), kSource, 78);
        return false;
    }
    // The code may come as a number or as text: 500 and "500" both fail, and a missing code counts
    // as 0.
    const Json::Value &code = answer["code"];
    const int number = code.isIntegral() ? code.asInt()
                       : code.isString() ? QString::fromStdString(code.asString()).toInt()
                                         : 0;
    if (number != 0) {
        m_lastError = SyncErrorLog::instance()->addServiceCallError(
            number, QString(), m_currentUrl, QByteArray(), withoutToken(QString::fromStdString(answer["message"].asString())),
            kSource, 78);
        return false;
    }
    // {"code":0} fails here, while {"code":0,"data":[]} passes as a truly empty listing.
    if (!answer.isMember("data")) {
        // No listing is not an empty listing: nothing may be deleted for it.
        m_lastError = SyncErrorLog::instance()->addServiceCallError(0, QString(), m_currentUrl, QByteArray(),
                                                                    QStringLiteral("The answer has no data."),
                                                                    kSource, 78);
        return false;
    }
    data = answer["data"];
    return true;
}

// If the third body is refused, the first two have already been accepted, yet no change-log row is
// removed; the next commit therefore sends them again.
bool SyncProcessERP::upload(const QList<Json::Value *> &rows)
{
    m_lastError = nullptr;
    const QString url = uploadUrl();
    if (url.isEmpty() || rows.isEmpty())
        return true;
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "   ";
    for (const Json::Value *row : rows) {
        const QByteArray body = QByteArray::fromStdString(Json::writeString(writer, *row));
        if (!postRow(url, body))
            return false;
    }
    // Only what was sent goes: a row changed since it was packed stays.
    QVTRecordList sent = QVTRecordList::create();
    // A row is removed only if it is still in its table with the same action and field list. One
    // whose field list has grown since packing stays for the next commit.
    for (const PackedRow &packed : m_packed) {
        if (packed.row.isInTable() && packed.row.asInteger(QStringLiteral("action")) == packed.action
            && packed.row.asString(QStringLiteral("feild_list")) == packed.fields)
            sent.add(packed.row);
    }
    m_packed.clear();
    if (!sent.isEmpty())
        MirelProject::instance()->mainModel().batchRemoveRecord(sent);
    return true;
}

// Unlike a download, an accepted post needs no "data": {"code":0} is enough.
bool SyncProcessERP::postRow(const QString &url, const QByteArray &body)
{
    QByteArray reply;
    if (httpPostJson(url, body, reply) != 0)
        return false;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value answer;
    std::string errors;
    const bool parsed = reader->parse(reply.constData(), reply.constData() + reply.size(), &answer, &errors)
                        && answer.isObject();
    // The member is read only from an object, because a lookup by key is an error on an array or a
    // plain value.
    const Json::Value &code = parsed ? answer["code"] : Json::Value::nullSingleton();
    // An answer that is no JSON object is no acceptance either.
    const int number = !parsed ? -1
                       : code.isIntegral() ? code.asInt()
                       : code.isString()   ? QString::fromStdString(code.asString()).toInt()
                                           : 0;
    if (number != 0) {
        // Without a JSON object there is no "message", so the first 200 bytes of the raw reply are
        // logged instead.
        const QString message = withoutToken(parsed ? QString::fromStdString(answer["message"].asString())
                                                    : QString::fromUtf8(reply.left(200)));
        m_lastError =
            SyncErrorLog::instance()->addServiceCallError(number, QString(), url, QByteArray(), message, kSource, 154);
        return false;
    }
    return true;
}

int SyncProcessERP::httpGet(const QString &url, QByteArray &reply)
{
    return send("GET", url, QByteArray(), reply, 176);
}

int SyncProcessERP::httpPostJson(const QString &url, const QByteArray &body, QByteArray &reply)
{
    return send("POST", url, body, reply, 199);
}

// Returns 0 on success, otherwise a network error code with m_lastError already set, so callers
// just return false.
int SyncProcessERP::send(const QByteArray &method, const QString &url, const QByteArray &body, QByteArray &reply,
                         int line)
{
    // Kept for parseReply(), which is given only the reply but names the address in its errors.
    m_currentUrl = url;
    const Global *g = Singleton<Global>::instance();
    HttpCall call;
    call.method = method;
    call.url = url;
    call.body = body;
    call.manager = m_networkManager;
    NetworkDataServer::applyDeadlines(call);
    call.authorizedOrigins = LumoraSettings::current().authorizedOrigins();
    call.authorizedOrigins.append(QUrl(NetworkDataServer::mirelServiceUrl(), QUrl::TolerantMode));
    if (method == "POST")
        call.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    // The token is sent exactly as stored, with no scheme added here. An empty token or tenant
    // leaves its header out altogether.
    const QByteArray token = g->accessToken().toLocal8Bit();
    const QByteArray tenant = g->tenantID.toLocal8Bit();
    if (!token.isEmpty())
        call.headers.append(qMakePair(QByteArray("Authorization"), token));
    if (!tenant.isEmpty())
        call.headers.append(qMakePair(QByteArray("x-tenant-id"), tenant));
    const HttpResult result = HttpRequest::send(call);
    // Filled before the error check, so the body of a failed request reaches both the log and the
    // caller.
    reply = result.body;
    int code = result.error;
    // A timeout or refused redirect replaces the client's own code, so either one counts as a
    // failure even if that code is 0. The timeout wins when both are set.
    if (result.timedOut)
        code = QNetworkReply::TimeoutError;
    else if (result.redirectRefused)
        code = QNetworkReply::InsecureRedirectError;
    if (code != 0)
        m_lastError = SyncErrorLog::instance()->addServiceCallError(code, QString(), url, QByteArray(),
                                                                    withoutToken(QString::fromUtf8(reply)), kSource, line);
    return code;
}
