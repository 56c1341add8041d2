/*
 * Plays two web services on one loopback server by registering a handler per route in the
 * constructor. Each request passes through a common wrapper that records it under its route name
 * and applies scripted refusals, then reaches the handler, which checks credentials where the
 * route has them and answers from the hash tables. Tests script statuses and refusals through the
 * setters and afterwards read back the recorded requests and received files.
 */
#include "RegionalPlatformServer.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>

namespace testsupport {

namespace {

LoopbackHttpServer::Reply jsonReply(const QJsonObject &object, int status = 200)
{
    return LoopbackHttpServer::json(QJsonDocument(object).toJson(QJsonDocument::Compact), status);
}

// Bad credentials and malformed uploads get the same status 500 as scripted refusals; only the
// body text tells them apart.
LoopbackHttpServer::Reply refused(const QByteArray &text = "refused")
{
    LoopbackHttpServer::Reply reply;
    reply.status = 500;
    reply.body = text;
    return reply;
}

// The first part with the name wins, and a missing part reads the same as an empty one.
QByteArray field(const QList<LoopbackHttpServer::Part> &parts, const QString &name)
{
    for (const auto &p : parts) {
        if (p.name == name)
            return p.data;
    }
    return QByteArray();
}

} // namespace

// The registered handlers keep a pointer to this object, so it must stay alive as long as the
// server may still answer requests.
RegionalPlatformServer::RegionalPlatformServer(LoopbackHttpServer &http)
    : m_http(http)
{
    const QString cq = QStringLiteral("/cq");
    const QString zzj = QStringLiteral("/zzj");
    auto tokenInQuery = [](const Request &r) { return r.queryValue(QStringLiteral("token")) == QLatin1String(kPlatformToken); };

    add("POST", cq + QStringLiteral("/CqZyv/projectSaveorUpdate.do"), QStringLiteral("project"), [=](const Request &r) {
        if (!tokenInQuery(r))
            return refused("bad token");
        // Only requests with a valid token use up a refusal: after refuseProjects(2, body), two
        // such requests get 500 with that body and the third gets code 0.
        if (m_projectRefusals > 0) {
            --m_projectRefusals;
            Reply reply = refused(m_refusalBody);
            return reply;
        }
        return jsonReply({{QStringLiteral("code"), 0}});
    });
    // This route checks no token, unlike the other platform routes.
    add("POST", cq + QStringLiteral("/CqZyv/flowSaveOrUpdate.do"), QStringLiteral("flow"),
        [](const Request &) { return jsonReply({{QStringLiteral("code"), 0}}); });
    // Shared by the plan and danger routes, which therefore fill one table keyed by file name: a
    // second upload of the same name replaces the first. The file must be the first part of the
    // form.
    auto attachment = [=](const Request &r) {
        if (!tokenInQuery(r))
            return refused("bad token");
        const auto parts = LoopbackHttpServer::readMultipart(r);
        if (parts.isEmpty() || parts.first().name != QLatin1String("attachmentFile"))
            return refused("no file");
        m_attachments.insert(parts.first().fileName, parts.first().data);
        return jsonReply({{QStringLiteral("code"), 0}});
    };
    add("POST", cq + QStringLiteral("/ConstructionAcceptance/zyvContructionPlanAttachmentFileUpload.do"),
        QStringLiteral("plan"), attachment);
    add("POST", cq + QStringLiteral("/ConstructionAcceptance/zyvDangerLargeProjectAttachmentFileUpload.do"),
        QStringLiteral("danger"), attachment);
    // The token travels inside the JSON body here, not in the query. A body that does not parse
    // gives an empty object and so ends as a bad token.
    auto modelRecord = [](const Request &r) {
        const QJsonObject body = QJsonDocument::fromJson(r.body).object();
        if (body.value(QStringLiteral("token")).toString() != QLatin1String(kModelToken))
            return refused("bad token");
        return jsonReply({{QStringLiteral("code"), 0}});
    };
    add("POST", cq + QStringLiteral("/ConstructionAcceptance/zyvModelFileInfoUpload.do"), QStringLiteral("model"),
        modelRecord);
    add("POST", cq + QStringLiteral("/ConstructionAcceptance/zyvSiteLayoutUpload.do"), QStringLiteral("site"),
        modelRecord);

    add("POST", zzj + QStringLiteral("/connect/token"), QStringLiteral("token"), [](const Request &r) {
        const auto parts = LoopbackHttpServer::readMultipart(r);
        // The form must carry the MD5 of the password as upper-case hex; the comparison is byte
        // for byte, so lower-case digits are refused.
        const QByteArray digest = QCryptographicHash::hash(kPassword, QCryptographicHash::Md5).toHex().toUpper();
        if (field(parts, QStringLiteral("username")) != kUser || field(parts, QStringLiteral("password")) != digest)
            return refused("bad account");
        return jsonReply({{QStringLiteral("item"),
                           QJsonObject{{QStringLiteral("accessToken"), QLatin1String(kAccessToken)},
                                       {QStringLiteral("refreshToken"), QStringLiteral("r")}}}});
    });
    add("GET", zzj + QStringLiteral("/api/v1/FlowJs/UploadFileStatus"), QStringLiteral("status"), [=](const Request &r) {
        if (!bearerOk(r))
            return refused("unauthorized");
        const QString hash = r.queryValue(QStringLiteral("hash"));
        // A hash without a scripted status counts as 0, and any negative status gives a reply
        // without "item".
        const int status = m_status.value(hash, 0);
        if (status < 0)
            return jsonReply({{QStringLiteral("message"), QStringLiteral("?")}});
        QJsonObject item{{QStringLiteral("status"), status}};
        // The file is named only when both hold: setStoredFile provides status and entry together,
        // while setStatus(hash, 2) alone answers status 2 without "file".
        if (status == 2 && m_stored.contains(hash))
            item.insert(QStringLiteral("file"), QJsonObject{{QStringLiteral("id"), m_stored[hash].first},
                                                             {QStringLiteral("path"), m_stored[hash].second}});
        return jsonReply({{QStringLiteral("item"), item}});
    });
    add("POST", zzj + QStringLiteral("/api/v1/FlowJs/Upload"), QStringLiteral("upload"), [=](const Request &r) {
        if (!bearerOk(r))
            return refused("unauthorized");
        const auto parts = LoopbackHttpServer::readMultipart(r);
        if (parts.isEmpty() || parts.first().name != QLatin1String("Chunk"))
            return refused("no chunk");
        const QString hash = QString::fromUtf8(field(parts, QStringLiteral("FileHash")));
        // The hash is checked against the first part alone, so a file has to arrive whole in one
        // chunk. toHex gives lower-case digits, and FileHash must match them exactly.
        if (QCryptographicHash::hash(parts.first().data, QCryptographicHash::Md5).toHex() != hash.toLatin1())
            return refused("hash differs");
        // Storing the bytes leaves the scripted status alone: a later status request for this hash
        // still answers 0 unless a test has set another.
        m_files.insert(hash, parts.first().data);
        return jsonReply({{QStringLiteral("item"), QJsonObject{{QStringLiteral("id"), QStringLiteral("f-") + hash},
                                                               {QStringLiteral("path"), QStringLiteral("/store/") + hash}}}});
    });
    // Any hash is accepted, whether uploaded before or not. The "s-" and "/sync/" prefixes set
    // these answers apart from the upload route's "f-" and "/store/".
    add("POST", zzj + QStringLiteral("/api/v1/FlowJs/Synchronous"), QStringLiteral("sync"), [=](const Request &r) {
        if (!bearerOk(r))
            return refused("unauthorized");
        const QString hash = QString::fromUtf8(field(LoopbackHttpServer::readMultipart(r), QStringLiteral("Hash")));
        return jsonReply({{QStringLiteral("item"), QJsonObject{{QStringLiteral("id"), QStringLiteral("s-") + hash},
                                                               {QStringLiteral("path"), QStringLiteral("/sync/") + hash}}}});
    });
    add("POST", zzj + QStringLiteral("/api/v1/FileConvert/convert-model"), QStringLiteral("convert"),
        [=](const Request &r) {
            if (!bearerOk(r))
                return refused("unauthorized");
            return jsonReply({{QStringLiteral("code"), 0}});
        });
}

void RegionalPlatformServer::add(const QByteArray &method, const QString &path, const QString &name,
                                 const std::function<Reply(const Request &)> &handler)
{
    m_http.route(method, path, [this, name, handler](const Request &r) {
        // Recording comes first, so requests() also lists those that are refused. The refusal set
        // is read on each request, which lets refuse() take effect after the routes are
        // registered.
        m_requests[name].append(r);
        if (m_refused.contains(name))
            return refused();
        return handler(r);
    });
}

bool RegionalPlatformServer::bearerOk(const Request &r) const
{
    return r.header("Authorization") == QByteArray("Bearer ") + kAccessToken;
}

QString RegionalPlatformServer::platformBase() const
{
    // The routes begin with "/cq" and "/zzj", so the slash before the name has to come from the
    // end of baseUrl().
    return m_http.baseUrl() + QStringLiteral("cq");
}

QString RegionalPlatformServer::fileServiceBase() const
{
    return m_http.baseUrl() + QStringLiteral("zzj");
}

QString RegionalPlatformServer::tokenUrl() const
{
    return fileServiceBase() + QStringLiteral("/connect/token");
}

void RegionalPlatformServer::setStoredFile(const QString &hash, const QString &id, const QString &path)
{
    m_status[hash] = 2;
    m_stored[hash] = qMakePair(id, path);
}

QList<LoopbackHttpServer::Request> RegionalPlatformServer::requests(const QString &routeName) const
{
    return m_requests.value(routeName);
}

} // namespace testsupport
