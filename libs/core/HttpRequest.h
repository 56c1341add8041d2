#pragma once
// Blocking HTTP client for the JSON services: each call sends one request
// and waits for its reply in a local event loop, so the GUI keeps running.
// Every request has its own time-out, so requests started while another
// waits neither end nor stall that wait.
//
// The authorization value is sent only to the configured service hosts
// (the service addresses of the user context) over https, or over http to
// a loopback address. Redirects are followed up to five times, never from
// https to http, and the authorization is decided again for each target.
// These rules hold for every HTTP request of the program: the other clients
// send through HttpRequest::send or apply them to their own requests.
#include "KernovaExport.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>

#include <atomic>
#include <functional>

class QHttpMultiPart;
class QIODevice;
class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

// One request for HttpRequest::send.
struct HttpCall
{
    QByteArray method = "GET"; // GET, POST, PUT or DELETE
    QString url;               // parsed in tolerant mode
    HttpHeaders headers;       // set in this order; see mayCarryAuthorization
    QByteArray body;
    // A form sent instead of body (POST or PUT), with its own Content-Type.
    // Its parts are read once, so a redirect of it is not followed
    // (HttpResult::redirectRefused). It stays the caller's and may go once
    // send returns.
    QHttpMultiPart *multipart = nullptr;
    // Origins that may receive the authorization besides the configured
    // services (a client with hosts of its own, such as the upgrade check).
    QList<QUrl> authorizedOrigins;
    // Whole exchange, redirects included; 0 for none, -1 for the shared
    // time-out of HttpRequest.
    int timeoutMs = -1;
    // Longest silence of the peer (QNetworkRequest::setTransferTimeout); 0 for none.
    int idleTimeoutMs = 0;
    // When above 0, the deadline grows with the bytes moved (sent and
    // received): each byte buys 1/minBytesPerSecond s past timeoutMs, so a
    // small reply keeps timeoutMs and a large one that flows keeps going,
    // while a peer slower than this on average ends as a time-out.
    qint64 minBytesPerSecond = 0;
    // When set, the transfer is aborted soon after it turns true
    // (HttpResult::cancelled).
    const std::atomic<bool> *stop = nullptr;
    // Told of the bodies' bytes as they move: those sent while the request
    // goes out, then those received, with that body's total when known
    // (else -1).
    std::function<void(qint64 done, qint64 total)> progress;
    // When set, the body of a successful final reply is written here as it
    // arrives instead of being kept.
    QIODevice *sink = nullptr;
    // Largest body taken, in bytes; past it the transfer is aborted
    // (HttpResult::tooLarge). -1: kMaxKeptBodyBytes for a body kept in
    // memory, kMaxSunkBodyBytes for one written to the sink; 0: no cap.
    qint64 maxBodyBytes = -1;
    // The manager to send on; the shared one when null.
    QNetworkAccessManager *manager = nullptr;
};

struct HttpResult
{
    int error = 0;       // QNetworkReply::NetworkError of the final reply
    int status = 0;      // its HTTP status
    QByteArray body;     // the whole body (empty when it went to the sink)
    QString errorString; // with credentials of addresses left out
    HttpHeaders headers; // raw headers of the final reply
    QUrl url;            // address of the final reply
    bool timedOut = false;
    bool redirectRefused = false;
    bool sinkFailed = false; // the sink refused data; the transfer was aborted
    bool tooLarge = false;   // the body passed the call's cap; the transfer was aborted
    bool cancelled = false;  // the call's stop flag ended the transfer
    bool ok() const
    {
        return error == 0 && !timedOut && !redirectRefused && !sinkFailed && !tooLarge && !cancelled;
    }
    QByteArray header(const QByteArray &name) const;
};

class KERNOVA_EXPORT HttpRequest : public QObject
{
public:
    // Default caps of HttpCall::maxBodyBytes: service replies are small,
    // files go to disk as they arrive.
    static constexpr qint64 kMaxKeptBodyBytes = qint64(32) << 20;
    static constexpr qint64 kMaxSunkBodyBytes = qint64(8) << 30;

    enum RequestType { RequestGet, RequestPost, RequestPut, RequestDelete };

    HttpRequest();
    ~HttpRequest() override;

    // GET with the user context's authorization value. A transport error
    // (HTTP status 400 and above included) gives an empty object; a reply
    // whose "code" is not 0 throws ZYVException "<code>: <message>".
    static QJsonObject HttpGet(const QString &url);
    static QJsonObject HttpGet(const QString &url, const QString &authorization);
    // POST of the object as JSON; returns the reply's object unchanged.
    // A transport error throws ZYVException with the error text; a time-out
    // throws std::runtime_error "Network Timeout!".
    static QJsonObject HttpPost(const QJsonObject &body, const QString &url);
    // Downloads into the folder under the name the server gives, reduced to
    // a plain file name. Returns the written path, or "" on failure.
    static QString httpDownload(const QString &url, const QString &folder);

    // PUT and DELETE without a body, and a JSON body by the given method
    // (none for GET and DELETE), all with the user context's authorization,
    // failing as HttpGet does: a transport error gives an empty object, a
    // time-out throws, a reply whose "code" is not 0 throws.
    static QJsonObject HttpPut(const QString &url);
    static QJsonObject HttpDelete(const QString &url);
    static QJsonObject Request(const QJsonObject &body, RequestType type, const QString &url);

    // Time-out of each request in milliseconds (1,000,000 by default).
    static void setTimeoutInterval(int msecs);
    static int timeoutInterval();

    // Sends one request under the program's rules and waits for its final
    // reply in a local event loop. Both the whole-exchange deadline and the
    // idle time-out end it as a time-out (timedOut, TimeoutError); the stop
    // flag ends it as cancelled (OperationCanceledError).
    static HttpResult send(const HttpCall &call);

    // Whether the authorization may travel to the address: https (or http to
    // this computer) to a configured service origin or one of the given ones.
    static bool mayCarryAuthorization(const QUrl &url, const QList<QUrl> &authorizedOrigins = {});
    // Sets the headers in order on the request, leaving out an
    // "Authorization" the address may not carry, and turns automatic
    // redirects off (they would carry every header to any host).
    static void applyHeaders(QNetworkRequest &request, const HttpHeaders &headers,
                             const QList<QUrl> &authorizedOrigins = {});
    // The address a redirect reply points to when it may be followed from
    // url with the method; empty when it is no redirect or may not be followed
    // (*refused then tells which).
    static QUrl followableRedirect(const QNetworkReply *reply, const QUrl &url, const QByteArray &method,
                                   bool *refused);
    // The address with the values of credential-like query items (tokens,
    // signatures, keys, passwords) and any user information replaced by "***".
    static QString redactedUrl(const QString &url);
    // The text with every address in it redacted as above.
    static QString redactedText(const QString &text);
    // The file name of a Content-Disposition header (RFC 6266): filename*
    // (RFC 8187) before filename; "" when none.
    static QString contentDispositionFileName(const QByteArray &header);

    static QNetworkAccessManager *m_pNetManager;

private:
    static void init();
    static QJsonObject jsonCall(const QByteArray &method, const QString &url, const QByteArray &body,
                                const QString &authorization);
};
