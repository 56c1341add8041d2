#pragma once
// The regional construction platform and its file service on a loopback
// server, under their own base paths, with their own token checks: the
// project, flow, attachment and model-record routes of the platform, and
// the token, status, upload, take-over and conversion routes of the file
// service with a file store by hash and scripted statuses.
#include "LoopbackHttpServer.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

namespace testsupport {

class RegionalPlatformServer
{
public:
    static constexpr const char *kPlatformToken = "cq-platform-token";
    static constexpr const char *kModelToken = "0a1b2c3d4e5f";
    static constexpr const char *kUser = "zzj-user";
    static constexpr const char *kPassword = "12345678";
    static constexpr const char *kAccessToken = "zzj-access-token";

    explicit RegionalPlatformServer(LoopbackHttpServer &http);

    // No trailing "/", as the configuration holds them.
    QString platformBase() const;
    QString fileServiceBase() const;
    QString tokenUrl() const;

    // The first n project requests are refused (status 500) with the body.
    void refuseProjects(int n, const QByteArray &body)
    {
        m_projectRefusals = n;
        m_refusalBody = body;
    }
    // Status answered for a hash (0 when not set); -1 answers no "item".
    void setStatus(const QString &hash, int status) { m_status[hash] = status; }
    // Status 2 names this stored file.
    void setStoredFile(const QString &hash, const QString &id, const QString &path);
    // Requests of these route names are refused with 500.
    void refuse(const QString &routeName) { m_refused.insert(routeName); }
    // The token route answers without a token.
    void refuseLogin() { m_refused.insert(QStringLiteral("token")); }

    // Requests of one route ("project", "flow", "plan", "danger", "model",
    // "site", "token", "status", "upload", "sync", "convert").
    QList<LoopbackHttpServer::Request> requests(const QString &routeName) const;
    // Files the platform took by attachment upload, and the file service by hash.
    const QHash<QString, QByteArray> &attachments() const { return m_attachments; }
    const QHash<QString, QByteArray> &files() const { return m_files; }

private:
    using Request = LoopbackHttpServer::Request;
    using Reply = LoopbackHttpServer::Reply;
    void add(const QByteArray &method, const QString &path, const QString &name,
             const std::function<Reply(const Request &)> &handler);
    bool bearerOk(const Request &r) const;

    LoopbackHttpServer &m_http;
    QHash<QString, QList<Request>> m_requests;
    QSet<QString> m_refused;
    int m_projectRefusals = 0;
    QByteArray m_refusalBody;
    QHash<QString, int> m_status;
    QHash<QString, QPair<QString, QString>> m_stored;
    QHash<QString, QByteArray> m_attachments;
    QHash<QString, QByteArray> m_files;
};

} // namespace testsupport
