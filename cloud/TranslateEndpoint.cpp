#include "TranslateEndpoint.h"

#include "LumoraSettings.h"
#include "NetworkDataServer.h"

#include <Global.h>
#include <HttpRequest.h>

#include <QJsonDocument>
#include <QNetworkReply>
#include <QUrlQuery>

namespace TranslateEndpoint {

QNetworkRequest request(const QString &fileId, const QByteArray &contentType)
{
    const LumoraSettings cloud = LumoraSettings::current();
    QUrl url(cloud.apiHost + QStringLiteral("/translate"), QUrl::TolerantMode);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("fileId"), QString::fromLatin1(QUrl::toPercentEncoding(fileId)));
    url.setQuery(query);
    QNetworkRequest request(url);
    request.setTransferTimeout(NetworkDataServer::transferTimeoutMs());
    HttpHeaders headers;
    if (!contentType.isEmpty())
        headers.append(qMakePair(QByteArray("Content-Type"), contentType));
    headers.append(qMakePair(QByteArray("Authorization"), Singleton<Global>::instance()->accessToken().toLocal8Bit()));
    HttpRequest::applyHeaders(request, headers, cloud.authorizedOrigins());
    return request;
}

QNetworkRequest plainRequest(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(NetworkDataServer::transferTimeoutMs());
    HttpRequest::applyHeaders(request, {});
    return request;
}

QJsonObject replyData(QNetworkReply *reply)
{
    if (reply->error() != QNetworkReply::NoError)
        return QJsonObject();
    return QJsonDocument::fromJson(reply->readAll()).object().value(QStringLiteral("data")).toObject();
}

QString idText(const QJsonValue &value)
{
    if (value.isDouble())
        return QString::number(qint64(value.toDouble()));
    return value.toString();
}

} // namespace TranslateEndpoint
