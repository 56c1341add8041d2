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
#include "KernovaExport.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

class QNetworkAccessManager;

class KERNOVA_EXPORT HttpRequest : public QObject
{
public:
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

    // Not in use: they send nothing and return an empty object.
    static QJsonObject HttpPut(const QString &url);
    static QJsonObject HttpDelete(const QString &url);
    static QJsonObject Request(const QJsonObject &body, RequestType type, const QString &url);

    // Time-out of each request in milliseconds (1,000,000 by default).
    static void setTimeoutInterval(int msecs);
    static int timeoutInterval();

    static QNetworkAccessManager *m_pNetManager;

private:
    static void init();
};
