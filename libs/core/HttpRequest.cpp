#include "HttpRequest.h"

#include "Global.h"
#include "ZYVException.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QHostAddress>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QTextCodec>
#include <QTimer>

#include <cstdio>
#include <limits>
#include <memory>
#include <stdexcept>

QNetworkAccessManager *HttpRequest::m_pNetManager = nullptr;

namespace {

int g_timeoutMsecs = 1000000;
const int kMaxRedirects = 5;
const int kLoggedBodyChars = 1024;
const int kKeptOtherBodyBytes = 64 * 1024;
const int kStopPollMs = 20;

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

void logTransportError(const HttpResult &result)
{
    const QString text = QString::fromUtf8(result.body.left(kLoggedBodyChars));
    qWarning().noquote() << QStringLiteral("{result:%0}\n{replyError:%1}").arg(text, result.errorString);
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

bool isCredentialKey(const QString &key)
{
    static const QRegularExpression pattern(
        QStringLiteral("token|sign|^sig$|secret|passw|pwd|auth|credential|key|session|ticket"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern.match(key).hasMatch();
}

// Splits one Content-Disposition parameter list, honouring quoted strings.
QList<QPair<QString, QByteArray>> dispositionParameters(const QByteArray &header)
{
    QList<QPair<QString, QByteArray>> params;
    int i = header.indexOf(';');
    while (i >= 0 && i < header.size()) {
        ++i; // past ';'
        while (i < header.size() && (header[i] == ' ' || header[i] == '\t'))
            ++i;
        const int eq = header.indexOf('=', i);
        const int semi = header.indexOf(';', i);
        if (eq < 0 || (semi >= 0 && semi < eq)) {
            i = semi;
            continue;
        }
        const QString name = QString::fromLatin1(header.mid(i, eq - i)).trimmed().toLower();
        i = eq + 1;
        while (i < header.size() && (header[i] == ' ' || header[i] == '\t'))
            ++i;
        QByteArray value;
        if (i < header.size() && header[i] == '"') {
            ++i;
            while (i < header.size() && header[i] != '"') {
                if (header[i] == '\\' && i + 1 < header.size())
                    ++i;
                value += header[i];
                ++i;
            }
            i = header.indexOf(';', i);
        } else {
            const int end = header.indexOf(';', i);
            value = header.mid(i, end < 0 ? -1 : end - i).trimmed();
            i = end;
        }
        params.append(qMakePair(name, value));
    }
    return params;
}

} // namespace

QByteArray HttpResult::header(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return QByteArray();
}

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

bool HttpRequest::mayCarryAuthorization(const QUrl &url, const QList<QUrl> &authorizedOrigins)
{
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("https") && !(scheme == QLatin1String("http") && isLoopback(url)))
        return false;
    for (const QUrl &origin : authorizedOrigins) {
        if (origin.isValid() && !origin.host().isEmpty() && sameOrigin(origin, url))
            return true;
    }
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

void HttpRequest::applyHeaders(QNetworkRequest &request, const HttpHeaders &headers,
                               const QList<QUrl> &authorizedOrigins)
{
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    const bool authorized = mayCarryAuthorization(request.url(), authorizedOrigins);
    for (const auto &header : headers) {
        if (header.first.compare("Authorization", Qt::CaseInsensitive) == 0 && !authorized)
            continue;
        request.setRawHeader(header.first, header.second);
    }
}

QUrl HttpRequest::followableRedirect(const QNetworkReply *reply, const QUrl &url, const QByteArray &method,
                                     bool *refused)
{
    if (refused)
        *refused = false;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    if (reply->error() != QNetworkReply::NoError || status < 300 || status >= 400 || !target.isValid())
        return QUrl();
    const QUrl next = url.resolved(target);
    const bool downgrade = url.scheme() == QLatin1String("https") && next.scheme() != QLatin1String("https");
    const bool keepsMethod = status == 307 || status == 308;
    if (downgrade || (method != "GET" && !keepsMethod)
        || (next.scheme() != QLatin1String("http") && next.scheme() != QLatin1String("https"))) {
        if (refused)
            *refused = true;
        return QUrl();
    }
    return next;
}

QString HttpRequest::redactedUrl(const QString &url)
{
    // A reply code some callers append stays readable.
    static const QRegularExpression codeSuffix(QStringLiteral("\\(HttpCode:-?\\d+\\)$"));
    QString text = url;
    QString suffix;
    const QRegularExpressionMatch m = codeSuffix.match(text);
    if (m.hasMatch()) {
        suffix = m.captured(0);
        text.chop(suffix.size());
    }
    // User information: "scheme://user:password@host".
    const int schemeEnd = text.indexOf(QLatin1String("://"));
    if (schemeEnd > 0) {
        const int authorityStart = schemeEnd + 3;
        int authorityEnd = text.length();
        for (const QChar c : {QLatin1Char('/'), QLatin1Char('?'), QLatin1Char('#')}) {
            const int at = text.indexOf(c, authorityStart);
            if (at >= 0)
                authorityEnd = qMin(authorityEnd, at);
        }
        const int at = text.lastIndexOf(QLatin1Char('@'), authorityEnd - 1);
        if (at >= authorityStart)
            text.replace(authorityStart, at - authorityStart, QStringLiteral("***"));
    }
    const int query = text.indexOf(QLatin1Char('?'));
    if (query >= 0) {
        int fragment = text.indexOf(QLatin1Char('#'), query);
        if (fragment < 0)
            fragment = text.length();
        QStringList items = text.mid(query + 1, fragment - query - 1).split(QLatin1Char('&'));
        for (QString &item : items) {
            const int eq = item.indexOf(QLatin1Char('='));
            const QString key = QUrl::fromPercentEncoding(item.left(eq < 0 ? item.size() : eq).toUtf8());
            if (eq >= 0 && isCredentialKey(key))
                item = item.left(eq + 1) + QStringLiteral("***");
        }
        text = text.left(query + 1) + items.join(QLatin1Char('&')) + text.mid(fragment);
    }
    return text + suffix;
}

QString HttpRequest::redactedText(const QString &text)
{
    static const QRegularExpression address(QStringLiteral("[A-Za-z][A-Za-z0-9+.-]*://[^\\s<>\"]+"));
    QString out;
    int last = 0;
    QRegularExpressionMatchIterator it = address.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += text.midRef(last, m.capturedStart() - last);
        out += redactedUrl(m.captured(0));
        last = m.capturedEnd();
    }
    out += text.midRef(last);
    return out;
}

QString HttpRequest::contentDispositionFileName(const QByteArray &header)
{
    QString plain;
    QString extended;
    for (const auto &param : dispositionParameters(header)) {
        if (param.first == QLatin1String("filename*") && extended.isEmpty()) {
            // charset'language'percent-encoded
            const QList<QByteArray> parts = param.second.split('\'');
            if (parts.size() != 3)
                continue;
            const QByteArray bytes = QByteArray::fromPercentEncoding(parts.at(2));
            const QByteArray charset = parts.at(0).trimmed().toLower();
            if (charset == "utf-8") {
                extended = QString::fromUtf8(bytes);
            } else if (charset == "iso-8859-1") {
                extended = QString::fromLatin1(bytes);
            } else if (QTextCodec *codec = QTextCodec::codecForName(charset)) {
                extended = codec->toUnicode(bytes);
            }
        } else if (param.first == QLatin1String("filename") && plain.isNull()) {
            plain = QString::fromUtf8(param.second);
            if (plain.isNull())
                plain = QLatin1String(""); // present but empty: no name
        }
    }
    return extended.isEmpty() ? plain : extended;
}

HttpResult HttpRequest::send(const HttpCall &call)
{
    init();
    QNetworkAccessManager *manager = call.manager ? call.manager : m_pNetManager;
    const int total = call.timeoutMs < 0 ? g_timeoutMsecs : call.timeoutMs;
    QElapsedTimer clock;
    clock.start();
    QTimer deadline;
    deadline.setSingleShot(true);
    if (total > 0)
        deadline.start(total);
    // Bytes sent and received so far, over all hops.
    qint64 moved = 0;
    // Whether the deadline, grown by the bytes moved, has passed.
    auto deadlinePassed = [&] {
        if (call.minBytesPerSecond <= 0)
            return true;
        const qint64 allowed = total + moved * 1000 / call.minBytesPerSecond;
        const qint64 left = allowed - clock.elapsed();
        if (left <= 0)
            return true;
        deadline.start(int(qMin<qint64>(left, std::numeric_limits<int>::max())));
        return false;
    };

    HttpResult result;
    QUrl url(call.url, QUrl::TolerantMode);
    auto stopped = [&] { return call.stop && call.stop->load(); };
    auto cancelledResult = [&] {
        result.cancelled = true;
        result.error = QNetworkReply::OperationCanceledError;
        result.url = url;
        result.errorString = redactedText(QStringLiteral("Operation cancelled: %1").arg(url.toString()));
        return result;
    };
    if (stopped())
        return cancelledResult();
    const qint64 cap = call.maxBodyBytes >= 0 ? call.maxBodyBytes
                       : call.sink           ? kMaxSunkBodyBytes
                                             : kMaxKeptBodyBytes;
    for (int hop = 0;; ++hop) {
        QNetworkRequest request(url);
        applyHeaders(request, call.headers, call.authorizedOrigins);
        if (call.idleTimeoutMs > 0)
            request.setTransferTimeout(call.idleTimeoutMs);
        QNetworkReply *raw = nullptr;
        if (call.method == "GET")
            raw = manager->get(request);
        else if (call.method == "POST" && call.multipart)
            raw = manager->post(request, call.multipart);
        else if (call.method == "POST")
            raw = manager->post(request, call.body);
        else if (call.method == "PUT" && call.multipart)
            raw = manager->put(request, call.multipart);
        else if (call.method == "PUT")
            raw = manager->put(request, call.body);
        else if (call.method == "DELETE")
            raw = manager->deleteResource(request);
        else
            raw = manager->sendCustomRequest(request, call.method, call.body);
        // The handlers below use this call's locals: none may run once it ends.
        // A reply that reads a form goes at once, so the caller may drop the
        // form when the call returns.
        auto dropNow = [](QNetworkReply *r) {
            r->disconnect();
            delete r;
        };
        auto dropLater = [](QNetworkReply *r) {
            r->disconnect();
            r->deleteLater();
        };
        std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(
            raw, call.multipart ? static_cast<void (*)(QNetworkReply *)>(dropNow)
                                : static_cast<void (*)(QNetworkReply *)>(dropLater));
        // Whether the reply was ended here; any other cancel is the idle
        // time-out of the request.
        bool abortedHere = false;
        // A body on its way to the sink is held only a little at a time.
        if (call.sink)
            reply->setReadBufferSize(qint64(1) << 20);
        // Ends the transfer once the body is known to pass the cap.
        auto overCap = [&](qint64 bytes) {
            if (cap <= 0 || bytes <= cap)
                return false;
            if (!result.tooLarge) {
                result.tooLarge = true;
                abortedHere = true;
                reply->abort();
            }
            return true;
        };
        if (cap > 0) {
            QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, reply.get(), [&] {
                bool announced = false;
                const qint64 length = reply->rawHeader("Content-Length").toLongLong(&announced);
                if (announced)
                    overCap(length);
            });
        }
        qint64 sentHere = 0;
        qint64 receivedHere = 0;
        QObject::connect(reply.get(), &QNetworkReply::uploadProgress, reply.get(), [&](qint64 sent, qint64 of) {
            moved += qMax<qint64>(0, sent - sentHere);
            sentHere = qMax(sentHere, sent);
            if (call.progress && sent > 0)
                call.progress(sent, of > 0 ? of : -1);
        });
        QObject::connect(reply.get(), &QNetworkReply::downloadProgress, reply.get(),
                         [&](qint64 received, qint64 of) {
                             moved += qMax<qint64>(0, received - receivedHere);
                             receivedHere = qMax(receivedHere, received);
                             if (overCap(received))
                                 return;
                             if (call.progress && received > 0)
                                 call.progress(received, of > 0 ? of : -1);
                         });
        qint64 sunk = 0;

        // Bodies of successful final replies go to the sink as they arrive.
        // Of any other reply the start is kept (the sink's read buffer
        // would stop the transfer otherwise).
        QByteArray otherBody;
        auto toSink = [&]() {
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (result.sinkFailed || result.tooLarge)
                return;
            const QByteArray chunk = reply->readAll();
            if (status < 200 || status >= 300) {
                otherBody += chunk.left(qMax(0, kKeptOtherBodyBytes - otherBody.size()));
                return;
            }
            sunk += chunk.size();
            if (overCap(sunk))
                return;
            if (!chunk.isEmpty() && call.sink->write(chunk) != chunk.size()) {
                result.sinkFailed = true;
                abortedHere = true;
                reply->abort();
            }
        };
        if (call.sink)
            QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(), toSink);
        if (!reply->isFinished()) {
            QEventLoop loop;
            QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
            QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
                if (deadlinePassed())
                    loop.quit();
            });
            // The stop flag is watched so that a stop does not wait for the peer.
            QTimer stopPoll;
            if (call.stop) {
                QObject::connect(&stopPoll, &QTimer::timeout, &loop, [&] {
                    if (stopped() && !result.cancelled) {
                        result.cancelled = true;
                        abortedHere = true;
                        reply->abort();
                    }
                });
                stopPoll.start(kStopPollMs);
            }
            if (total <= 0 || deadline.isActive())
                loop.exec();
        }
        if (result.cancelled || stopped()) {
            reply->disconnect();
            reply->abort();
            return cancelledResult();
        }
        const bool idleTimeOut = reply->isFinished() && !abortedHere && call.idleTimeoutMs > 0
                                 && reply->error() == QNetworkReply::OperationCanceledError;
        if (!reply->isFinished() || idleTimeOut) {
            reply->disconnect();
            reply->abort();
            result.timedOut = true;
            result.error = QNetworkReply::TimeoutError;
            result.url = url;
            result.errorString = redactedText(QStringLiteral("Operation timed out: %1").arg(url.toString()));
            return result;
        }
        if (result.tooLarge) {
            result.error = QNetworkReply::UnknownContentError;
            result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            result.url = url;
            result.headers = reply->rawHeaderPairs();
            result.errorString = redactedText(
                QStringLiteral("The reply of %1 is larger than %2 bytes").arg(url.toString()).arg(cap));
            return result;
        }
        if (call.sink && !result.sinkFailed && reply->error() == QNetworkReply::NoError)
            toSink();
        bool refused = false;
        QUrl next = hop < kMaxRedirects ? followableRedirect(reply.get(), url, call.method, &refused) : QUrl();
        if (next.isValid() && call.multipart) {
            // The form's parts were read once; it cannot be sent again.
            next = QUrl();
            refused = true;
        }
        const bool isRedirect =
            reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl().isValid()
            && reply->error() == QNetworkReply::NoError;
        if (next.isValid()) {
            url = next;
            continue;
        }
        result.error = reply->error();
        result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        result.url = url;
        result.headers = reply->rawHeaderPairs();
        result.redirectRefused = isRedirect && (refused || hop >= kMaxRedirects);
        if (result.redirectRefused)
            result.errorString = redactedText(QStringLiteral("Redirect not followed: %1").arg(url.toString()));
        if (!call.sink)
            result.body = reply->readAll();
        else if (result.error != QNetworkReply::NoError)
            result.body = otherBody + reply->readAll().left(qMax(0, kKeptOtherBodyBytes - otherBody.size()));
        if (!result.redirectRefused)
            result.errorString = redactedText(reply->errorString());
        if (result.sinkFailed)
            result.errorString = QStringLiteral("The downloaded data could not be written.");
        return result;
    }
}

QJsonObject HttpRequest::HttpGet(const QString &url)
{
    return HttpGet(url, Singleton<Global>::instance()->accessToken());
}

QJsonObject HttpRequest::HttpGet(const QString &url, const QString &authorization)
{
    return jsonCall("GET", url, QByteArray(), authorization);
}

QJsonObject HttpRequest::jsonCall(const QByteArray &method, const QString &url, const QByteArray &body,
                                  const QString &authorization)
{
    HttpCall call;
    call.method = method;
    call.url = url;
    call.body = body;
    call.headers = {{"Content-Type", "application/json"}};
    if (!authorization.isEmpty())
        call.headers.append(qMakePair(QByteArray("Authorization"), authorization.toLocal8Bit()));
    call.headers.append(qMakePair(QByteArray("endpoint"), QByteArray("PC")));
    const HttpResult out = send(call);
    if (out.timedOut)
        throw ZYVException(QStringLiteral("网络超时！"), 0);
    if (!out.ok()) {
        logTransportError(out);
        return QJsonObject();
    }
    const QJsonObject object = bodyObject(out.body);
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
    HttpCall call;
    call.method = "POST";
    call.url = url;
    call.headers = {{"Content-Type", "application/json"},
                    {"Authorization", Singleton<Global>::instance()->accessToken().toLocal8Bit()},
                    {"endpoint", "PC"}};
    call.body = QJsonDocument(body).toJson(QJsonDocument::Indented);
    const HttpResult out = send(call);
    if (out.timedOut)
        throw std::runtime_error("Network Timeout!");
    if (!out.ok()) {
        logTransportError(out);
        throw ZYVException(out.errorString, 0);
    }
    return bodyObject(out.body);
}

QString HttpRequest::httpDownload(const QString &url, const QString &folder)
{
    if (folder.isEmpty())
        return QString();
    const QDir dir(QDir::fromNativeSeparators(folder));
    if (!dir.exists())
        return QString();
    // The body goes straight into a file beside the target; it becomes the
    // target only once it has arrived whole.
    QTemporaryFile partial(dir.filePath(QStringLiteral(".download-XXXXXX")));
    if (!partial.open())
        return QString();

    HttpCall call;
    call.url = url;
    call.headers = {{"Content-Type", "application/octet-stream"},
                    {"Authorization", Singleton<Global>::instance()->accessToken().toLocal8Bit()},
                    {"endpoint", "PC"}};
    call.sink = &partial;
    const HttpResult out = send(call);
    if (out.timedOut)
        throw ZYVException(QStringLiteral("网络超时！"), 0);
    if (!out.ok()) {
        logTransportError(out);
        return QString();
    }
    // A body shorter than announced is a broken transfer, not a file.
    bool announced = false;
    const qint64 length = out.header("Content-Length").toLongLong(&announced);
    if (!partial.flush() || (announced && partial.size() != length))
        return QString();

    const QByteArray disposition = out.header("Content-Disposition");
    const QString given = contentDispositionFileName(disposition);
    const QString name = plainFileName(disposition.isEmpty() || given.isNull() ? out.url.fileName() : given);
    if (name.isEmpty())
        return QString();
    const QString path = dir.filePath(name);
    const QFileInfo target(path);
    if (target.isSymLink() || target.isDir()
        || QFileInfo(target.absolutePath()).canonicalFilePath() != QFileInfo(dir.absolutePath()).canonicalFilePath())
        return QString();
    partial.close();
    if (std::rename(QFile::encodeName(partial.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        return QString();
    partial.setAutoRemove(false);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    return path;
}

QJsonObject HttpRequest::HttpPut(const QString &url)
{
    return jsonCall("PUT", url, QByteArray(), Singleton<Global>::instance()->accessToken());
}

QJsonObject HttpRequest::HttpDelete(const QString &url)
{
    return jsonCall("DELETE", url, QByteArray(), Singleton<Global>::instance()->accessToken());
}

QJsonObject HttpRequest::Request(const QJsonObject &body, RequestType type, const QString &url)
{
    static const char *const methods[] = {"GET", "POST", "PUT", "DELETE"};
    const bool withBody = type == RequestPost || type == RequestPut;
    return jsonCall(methods[type], url, withBody ? QJsonDocument(body).toJson(QJsonDocument::Compact) : QByteArray(),
                    Singleton<Global>::instance()->accessToken());
}
