#include "HttpRequest.h"

#include "Global.h"
#include "ZYVException.h"

#include <QDir>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSaveFile>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <stdexcept>

QNetworkAccessManager *HttpRequest::m_pNetManager = nullptr;

namespace {

int g_timeoutMsecs = 1000000;
const int kMaxRedirects = 5;
const int kLoggedBodyChars = 1024;

bool isLoopback(const QUrl &url)
{
    const QString host = url.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
        && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
        && a.port(a.scheme() == QLatin1String("https") ? 443 : 80)
               == b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

// The authorization value goes only to the configured services, over
// https or to this machine.
bool mayCarryAuthorization(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("https") && !(scheme == QLatin1String("http") && isLoopback(url)))
        return false;
    const Global *g = Singleton<Global>::instance();
    const QString bases[] = {g->productServiceUrl, g->projectService, g->collaborationService,
                             g->lumOraApiService, g->lumOraFileService, g->cloudDomain};
    for (const QString &base : bases) {
        const QUrl baseUrl(base, QUrl::TolerantMode);
        if (!base.isEmpty() && baseUrl.isValid() && sameOrigin(baseUrl, url))
            return true;
    }
    return false;
}

// Error texts name the address; leave out its query and user part.
QString safeErrorText(const QNetworkReply *reply)
{
    QString text = reply->errorString();
    const QUrl url = reply->url();
    const QString bare = url.adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment).toString();
    for (const QString &form : {url.toString(), url.toDisplayString(), QString::fromUtf8(url.toEncoded())})
        text.replace(form, bare);
    return text;
}

void logTransportError(const QNetworkReply *reply, const QByteArray &body)
{
    const QString result = QString::fromUtf8(body.left(kLoggedBodyChars));
    qWarning().noquote() << QStringLiteral("{result:%0}\n{replyError:%1}").arg(result, safeErrorText(reply));
}

enum class Method { Get, Post };

struct Outcome
{
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply{nullptr, [](QNetworkReply *r) {
                                                                        if (r)
                                                                            r->deleteLater();
                                                                    }};
    bool timedOut = false;
    bool refused = false; // a redirect that was not followed
};

QNetworkReply *sendOne(QNetworkAccessManager *manager, Method method, const QUrl &url,
                       const QString &authorization, const QByteArray &contentType, const QByteArray &body)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setRawHeader("Content-Type", contentType);
    if (!authorization.isEmpty() && mayCarryAuthorization(url))
        request.setRawHeader("Authorization", authorization.toLocal8Bit());
    request.setRawHeader("endpoint", "PC");
    return method == Method::Post ? manager->post(request, body) : manager->get(request);
}

// Sends the request and waits for its final reply, following redirects.
Outcome exchange(Method method, const QString &address, const QString &authorization,
                 const QByteArray &contentType, const QByteArray &body)
{
    QNetworkAccessManager *manager = HttpRequest::m_pNetManager;
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.start(g_timeoutMsecs);

    Outcome out;
    QUrl url(address, QUrl::TolerantMode);
    for (int hop = 0;; ++hop) {
        out.reply.reset(sendOne(manager, method, url, authorization, contentType, body));
        QNetworkReply *reply = out.reply.get();
        if (!reply->isFinished()) {
            QEventLoop loop;
            QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
            QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
            if (deadline.isActive())
                loop.exec();
        }
        if (!reply->isFinished()) {
            reply->disconnect();
            reply->abort();
            out.timedOut = true;
            return out;
        }
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
        if (reply->error() != QNetworkReply::NoError || status < 300 || status >= 400 || !target.isValid())
            return out;
        const QUrl next = url.resolved(target);
        const bool downgrade = url.scheme() == QLatin1String("https") && next.scheme() != QLatin1String("https");
        const bool keepsMethod = status == 307 || status == 308;
        if (hop >= kMaxRedirects || downgrade || (method == Method::Post && !keepsMethod)
            || (next.scheme() != QLatin1String("http") && next.scheme() != QLatin1String("https"))) {
            out.refused = true;
            return out;
        }
        url = next;
    }
}

QJsonObject bodyObject(const QByteArray &body)
{
    return QJsonDocument::fromJson(body).object();
}

// Reduces a name from the server to a plain file name; "" when none is left.
QString plainFileName(QString name)
{
    name.remove(QLatin1Char('"'));
    name = name.trimmed();
    const int cut = qMax(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    name = name.mid(cut + 1).trimmed();
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return QString();
    return name;
}

} // namespace

HttpRequest::HttpRequest() : QObject(nullptr) {}

HttpRequest::~HttpRequest() = default;

void HttpRequest::init()
{
    if (m_pNetManager)
        return;
    m_pNetManager = new QNetworkAccessManager;
    // The manager's network thread has to end with the application object,
    // before the program's statics are torn down under it.
    qAddPostRoutine([] {
        delete m_pNetManager;
        m_pNetManager = nullptr;
    });
}

void HttpRequest::setTimeoutInterval(int msecs)
{
    g_timeoutMsecs = msecs;
}

int HttpRequest::timeoutInterval()
{
    return g_timeoutMsecs;
}

QJsonObject HttpRequest::HttpGet(const QString &url)
{
    return HttpGet(url, Singleton<Global>::instance()->token);
}

QJsonObject HttpRequest::HttpGet(const QString &url, const QString &authorization)
{
    init();
    Outcome out = exchange(Method::Get, url, authorization, "application/json", QByteArray());
    if (out.timedOut)
        throw ZYVException(QStringLiteral("网络超时！"), 0);
    QNetworkReply *reply = out.reply.get();
    const QByteArray body = reply->readAll();
    if (reply->error() != QNetworkReply::NoError) {
        logTransportError(reply, body);
        return QJsonObject();
    }
    const QJsonObject object = bodyObject(body);
    const int code = object.value(QStringLiteral("code")).toInt(0);
    if (code != 0) {
        throw ZYVException(QString::number(code) + QStringLiteral(": ")
                               + object.value(QStringLiteral("message")).toString(),
                           0);
    }
    return object;
}

QJsonObject HttpRequest::HttpPost(const QJsonObject &body, const QString &url)
{
    init();
    Outcome out = exchange(Method::Post, url, Singleton<Global>::instance()->token, "application/json",
                           QJsonDocument(body).toJson(QJsonDocument::Indented));
    if (out.timedOut)
        throw std::runtime_error("Network Timeout!");
    QNetworkReply *reply = out.reply.get();
    const QByteArray replyBody = reply->readAll();
    if (reply->error() != QNetworkReply::NoError) {
        logTransportError(reply, replyBody);
        throw ZYVException(safeErrorText(reply), 0);
    }
    return bodyObject(replyBody);
}

QString HttpRequest::httpDownload(const QString &url, const QString &folder)
{
    init();
    Outcome out = exchange(Method::Get, url, Singleton<Global>::instance()->token, "application/octet-stream",
                           QByteArray());
    if (out.timedOut)
        throw ZYVException(QStringLiteral("网络超时！"), 0);
    QNetworkReply *reply = out.reply.get();
    const QString disposition = QString::fromUtf8(reply->rawHeader("Content-Disposition"));
    const QByteArray body = reply->readAll();
    if (reply->error() != QNetworkReply::NoError || out.refused) {
        logTransportError(reply, body);
        return QString();
    }

    const int at = disposition.indexOf(QLatin1String("filename="));
    const QString name = plainFileName(at >= 0 ? disposition.mid(at + 9) : reply->url().fileName());
    if (name.isEmpty() || folder.isEmpty())
        return QString();
    const QDir dir(QDir::fromNativeSeparators(folder));
    const QString path = dir.filePath(name);
    const QFileInfo target(path);
    if (target.isSymLink() || target.isDir()
        || QFileInfo(target.absolutePath()).canonicalFilePath() != QFileInfo(dir.absolutePath()).canonicalFilePath())
        return QString();

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(body) != body.size() || !file.commit())
        return QString();
    return path;
}

QJsonObject HttpRequest::HttpPut(const QString &)
{
    return QJsonObject();
}

QJsonObject HttpRequest::HttpDelete(const QString &)
{
    return QJsonObject();
}

QJsonObject HttpRequest::Request(const QJsonObject &, RequestType, const QString &)
{
    return QJsonObject();
}
