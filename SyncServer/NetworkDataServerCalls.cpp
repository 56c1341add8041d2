// Single-request calls of the product and collaboration services: name
// checks, upload addresses, members, imports, submissions, form login.
#include "ClientHelpers.h"
#include "NetworkDataServer.h"
#include "ReplyEnvelope.h"

#include <Global.h>
#include <HttpRequest.h>
#include <IdHelpers.h>
#include <KRVCommon.h>
#include <MirelProject.h>
#include <ProductConfig.h>

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QUuid>

namespace {

// Goes into the error records that readEnvelope() makes here, together with a __LINE__ of this
// file. A record that carries this name may therefore come from one of the methods below.
const char kSource[] = "SyncServer\\NetworkDataServer";

const Global *context()
{
    return Singleton<Global>::instance();
}

// Asked anew for each call, so bases replaced through setServiceBases() count from the next
// request on. The base ends in "/", which is why the URL patterns below put no slash after it.
QString mirelBase()
{
    return NetworkDataServer::mirelServiceUrl();
}

QString collaborationBase()
{
    return NetworkDataServer::collaborationServiceUrl();
}

QString projectText()
{
    return MirelProject::instance()->projectIdText();
}

QString orgText()
{
    return QString::number(context()->orgId);
}

} // namespace

// False means either that the name is free or that the request failed, so a caller that must tell
// the two apart has to look at lastError() as well.
bool NetworkDataServer::checkAttachmentNameExist(const QString &filePath, quint64 parentId)
{
    // The two-argument arg() fills both markers in one pass, the lowest number first. A percent
    // sign inside the base or the id is therefore not taken for another marker.
    const QString url = ClientHelpers::withQuery(QStringLiteral("%0projects/%1/attchments/checkNameExist").arg(mirelBase(), projectText()),
                                  {{QStringLiteral("parentId"), QString::number(parentId)},
                                   {QStringLiteral("name"), extractFileName(filePath)}});
    QJsonValue data;
    if (!getEnvelope(url, &data, true, __LINE__))
        return false;
    return data.isBool() && data.toBool();
}

// The result has three kinds: 0 with exists set, a positive network error code, or
// serviceRefused(). Network error codes are never negative, so -1 cannot be mistaken for one.
int NetworkDataServer::checkNodeModelNameExist(quint64 catalogId, const QString &name, bool &exists)
{
    const QString url = ClientHelpers::withQuery(QStringLiteral("%0projects/%1/nodeModel/file/checkNameExist").arg(mirelBase(), projectText()),
                                  {{QStringLiteral("product"), QStringLiteral("ZYV_MIREL_BOARD")},
                                   {QStringLiteral("name"), name},
                                   {QStringLiteral("catalogId"), QString::number(catalogId)}});
    QByteArray reply;
    const int code = get(reply, url, 0, true);
    if (code != 0)
        return code;
    QJsonValue data;
    if (!readEnvelope(reply, url, &data, kSource, __LINE__))
        return serviceRefused();
    exists = data.isBool() && data.toBool();
    return 0;
}

// On entry fullPath must hold just the leading part of the cloud path, because the id and
// extension are appended to it. A second call with the same entry would append them again. After a
// failure the entry keeps its new id and longer path.
bool NetworkDataServer::requestUploadUrl(UploadFileEntry &entry)
{
    entry.id = GlobalUtils::newId64();
    entry.size = QFileInfo(entry.localPath).size();
    const QString fileName = QFileInfo(entry.localPath).fileName();
    // The extension starts at the first dot, so compound ones survive: with id 42, "plan.v2.pdf"
    // has its dot at 4 and adds "42.v2.pdf". A name without a dot, or with its first dot at the
    // end like "notes.", adds just "42".
    const int dot = fileName.indexOf(QLatin1Char('.'));
    entry.fullPath += QString::number(entry.id);
    if (dot >= 0 && dot + 1 < fileName.size())
        entry.fullPath += QLatin1Char('.') + fileName.mid(dot + 1);
    // Only this path word depends on the kind of project; the id that follows it is the project's
    // in both cases.
    const QString level = MirelProject::instance()->isEnterprise() ? QStringLiteral("departments")
                                                                   : QStringLiteral("projects");
    const QString url = ClientHelpers::withQuery(QStringLiteral("%1%2/%3/file/getUploadUrlByFullpath").arg(mirelBase(), level, projectText()),
                                  {{QStringLiteral("fullpath"), entry.fullPath},
                                   {QStringLiteral("size"), QString::number(entry.size)},
                                   {QStringLiteral("tenantId"), context()->tenantID},
                                   {QStringLiteral("productCode"), QStringLiteral("zyv-mirel-board")},
                                   {QStringLiteral("product"), QStringLiteral("ZYV_MIREL_BOARD")},
                                   {QStringLiteral("fullName"), extractFileName(entry.fullPath)}});
    QByteArray reply;
    if (get(reply, url, 0, true) != 0)
        return false;
    // Parsed directly instead of through readEnvelope(), because a reply with code 0 but no
    // address also has to end as an error. The service's own message is used only when a valid
    // envelope carries a non-zero code; otherwise the fixed text stands in.
    const ReplyEnvelope envelope = ReplyEnvelope::parse(reply);
    entry.uploadUrl = envelope.data.isString() ? envelope.data.toString() : QString();
    if (entry.uploadUrl.isEmpty()) {
        serviceError(envelope.code, url,
                     envelope.valid && envelope.code != 0 ? envelope.message : QStringLiteral("获取Wendra上传码为空！"),
                     __LINE__);
        return false;
    }
    return true;
}

// Null or absent data counts as success and leaves members as the caller passed it, while data of
// another non-array type empties it.
bool NetworkDataServer::orgMembers(QJsonArray &members)
{
    const QString url = QStringLiteral("%0users/orgs/%1/list?product=ZYV_MIREL_BOARD").arg(mirelBase(), orgText());
    QJsonValue data;
    if (!getEnvelope(url, &data, false, __LINE__))
        return false;
    if (!data.isNull() && !data.isUndefined())
        members = data.toArray();
    return true;
}

// The first poll goes out at once and each later one waits first, so 900 polls at 2 s make 899
// pauses. One failed request or refused reply ends the wait, unlike in waitSubmitStatus().
bool NetworkDataServer::waitForCsvImport()
{
    const QString url = QStringLiteral("%0departments/%1/commonApi/csv/file/import/status").arg(mirelBase(), orgText());
    for (int poll = 0; poll < maxPolls(); ++poll) {
        if (poll > 0)
            waitPoll();
        QJsonValue data;
        if (!getEnvelope(url, &data, false, __LINE__))
            return false;
        // Anything but a JSON true, including a missing value, means the import is still running.
        if (data.isBool() && data.toBool())
            return true;
    }
    serviceError(0, url, QStringLiteral("The import did not end in time."), __LINE__);
    return false;
}

bool NetworkDataServer::createTimerTask(QJsonArray &data)
{
    const QString url = QStringLiteral("%0projects/%1/create/timerTask?type=1").arg(mirelBase(), projectText());
    QByteArray reply;
    if (put(reply, url, QByteArray()) != 0) {
        // This record replaces the one from the failed request as the last error, so that the
        // caller sees the text of the reply.
        serviceError(0, url, QString::fromUtf8(reply), __LINE__);
        return false;
    }
    QJsonValue value;
    if (!readEnvelope(reply, url, &value, kSource, __LINE__))
        return false;
    data = value.toArray();
    return true;
}

// Returns nothing and sets no last error itself: a caller notices a failed login only by its
// tokens being unchanged.
void NetworkDataServer::formLogin(const QString &url, const QString &userName, const QString &password,
                                  QString &accessToken, QString &refreshToken)
{
    // The password may travel only encrypted (or not leave this computer).
    const QUrl target(url, QUrl::TolerantMode);
    const QString host = target.host();
    const bool loopback = host == QLatin1String("127.0.0.1") || host == QLatin1String("::1")
                          || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0;
    if (target.scheme() != QLatin1String("https") && !(target.scheme() == QLatin1String("http") && loopback))
        return;
    // A fresh UUID for each login keeps the boundary from turning up inside a name or password. In
    // the body each delimiter is the boundary with "--" before it, and the last one also has "--"
    // after it.
    const QByteArray boundary = "----QuillonForm" + QUuid::createUuid().toByteArray(QUuid::Id128);
    QByteArray body;
    const QPair<const char *, QString> parts[] = {{"username", userName}, {"password", password}};
    for (const auto &part : parts) {
        body += "--" + boundary + "\r\n";
        body += "Content-Type: application/x-www-form-urlencoded\r\n";
        body += QByteArray("Content-Disposition: form-data; name=") + part.first + "\r\n\r\n";
        body += part.second.toUtf8() + "\r\n";
    }
    body += "--" + boundary + "--\r\n";
    // A manager of its own keeps the login's cookies and connections apart from those of the
    // client's other requests. It must outlive the send below, as the call holds only its address.
    QNetworkAccessManager manager;
    HttpCall call;
    call.method = "POST";
    call.url = url;
    call.body = body;
    call.manager = &manager;
    applyDeadlines(call);
    call.headers = {{"Content-Type", "multipart/form-data; boundary=" + boundary}};
    const HttpResult result = HttpRequest::send(call);
    if (!result.ok())
        return;
    // A body that is no JSON, or has no "item" object, ends up as an empty object here, so neither
    // token is touched.
    const QJsonObject item = QJsonDocument::fromJson(result.body).object().value(QStringLiteral("item")).toObject();
    if (item.contains(QStringLiteral("accessToken")))
        accessToken = item.value(QStringLiteral("accessToken")).toString();
    if (item.contains(QStringLiteral("refreshToken")))
        refreshToken = item.value(QStringLiteral("refreshToken")).toString();
}

// The ids in the reply are what waitSubmitStatus() polls with; taskIds is replaced only after a
// successful reply.
bool NetworkDataServer::uploadCommonData(const QByteArray &body, QJsonArray &taskIds)
{
    const QString url = QStringLiteral("%0orgs/%1/datas/common/upload").arg(collaborationBase(), orgText());
    QByteArray reply;
    if (postWithTenant(reply, url, body, 0) != 0) {
        serviceError(0, url, QString::fromUtf8(reply), __LINE__);
        return false;
    }
    QJsonValue data;
    if (!readEnvelope(reply, url, &data, kSource, __LINE__))
        return false;
    taskIds = data.toArray();
    return true;
}

// A failed poll is recorded and tried again, so the last error may be set even though a later poll
// succeeds: go by the return value. Results are appended, without clearing the list, and only once
// all tasks are done.
bool NetworkDataServer::waitSubmitStatus(const QJsonArray &taskIds, QList<SubmitResult> &results)
{
    const QString url = QStringLiteral("%0orgs/%1/datas/submitstatus/get").arg(collaborationBase(), orgText());
    const QByteArray body = QJsonDocument(taskIds).toJson(QJsonDocument::Compact);
    QJsonArray states;
    bool done = false;
    for (int poll = 0; poll < maxPolls() && !done; ++poll) {
        if (poll > 0)
            waitPoll();
        QByteArray reply;
        if (post(reply, url, body, 0) != 0) {
            serviceError(0, url, QString::fromUtf8(reply), __LINE__);
            continue;
        }
        QJsonValue data;
        if (!readEnvelope(reply, url, &data, kSource, __LINE__))
            continue;
        states = data.toArray();
        int open = taskIds.size();
        // A reply that does not list as many states as tasks asked for cannot prove that all are
        // done, so it only uses up a poll. An empty task list matches an empty reply and succeeds
        // after one request with no results.
        if (states.size() != taskIds.size())
            continue;
        for (const QJsonValue &state : states) {
            // Status 1 closes a task and 2 fails the whole wait with the task's result text as the
            // message. Other values, and a missing one read as 0, keep it open: states 1, 1, 0
            // leave open at 1, so another poll follows.
            const int status = state.toObject().value(QStringLiteral("status")).toInt();
            if (status == 1) {
                --open;
            } else if (status == 2) {
                serviceError(0, url, state.toObject().value(QStringLiteral("result")).toVariant().toString(), __LINE__);
                return false;
            }
        }
        done = open == 0;
    }
    if (!done) {
        // The last record of a failed poll stays the last error.
        if (!m_lastError)
            serviceError(0, url, QStringLiteral("The submission did not end in time."), __LINE__);
        return false;
    }
    for (const QJsonValue &state : states) {
        const QJsonObject object = state.toObject();
        // The "result" of a finished task is a string that itself holds JSON, hence the second
        // parse. If it does not parse, the entry gets an empty table name and revision 0.
        const QJsonObject result
            = QJsonDocument::fromJson(object.value(QStringLiteral("result")).toString().toUtf8()).object();
        SubmitResult entry;
        entry.taskId = object.value(QStringLiteral("taskId")).toVariant().toString();
        entry.tableName = result.value(QStringLiteral("tableName")).toString();
        // Going through QVariant accepts the revision both as a JSON number and as digits in a
        // string.
        entry.revision = result.value(QStringLiteral("revision")).toVariant().toLongLong();
        results.append(entry);
    }
    return true;
}

// The body goes out as octet-stream (mode 1). Code 0 alone is not enough: "data" must also be
// true, so a refusal may be recorded with code 0 and the fixed text.
bool NetworkDataServer::importFile(const QByteArray &body)
{
    const QString url = QStringLiteral("%0departments/%1/commonApi/file/import").arg(mirelBase(), orgText());
    QByteArray reply;
    if (postWithTenant(reply, url, body, 1) != 0) {
        serviceError(0, url, QString::fromUtf8(reply), __LINE__);
        return false;
    }
    const ReplyEnvelope envelope = ReplyEnvelope::parse(reply);
    if (!envelope.success() || !(envelope.data.isBool() && envelope.data.toBool())) {
        serviceError(envelope.code, url,
                     envelope.message.isEmpty() ? QStringLiteral("The import was not accepted.") : envelope.message,
                     __LINE__);
        return false;
    }
    return true;
}

// With VersionType 1 no request is made and the call counts as a success. Otherwise each failure
// message starts with the method name and the URL, followed by the reply body or the service's
// message.
bool NetworkDataServer::UpdateProductionPlan()
{
    if (ProductConfig::instance()->VersionType == 1)
        return true;
    const QString url = QStringLiteral("%0projects/%1/integration/product/refresh").arg(mirelBase(), projectText());
    const QString lead = QStringLiteral("NetworkDataServer::UpdateProductionPlan\n") + url + QLatin1Char('\n');
    QByteArray reply;
    const int code = get(reply, url, 0, true);
    if (code != 0) {
        serviceError(code, url, lead + QString::fromUtf8(reply), __LINE__);
        return false;
    }
    const ReplyEnvelope envelope = ReplyEnvelope::parse(reply);
    if (!envelope.success()) {
        serviceError(envelope.code, url,
                     lead + (envelope.valid ? envelope.message : QStringLiteral("The reply is no service answer.")),
                     __LINE__);
        return false;
    }
    return true;
}
