/*
 * Builds the requests for translation data and unpacks their JSON replies. The caller adds the
 * network manager and stop flag before sending, then passes the result to replyData and its ids to
 * idText.
 */
#include "TranslateEndpoint.h"

#include "LumoraSettings.h"
#include "NetworkDataServer.h"

#include <Global.h>

#include <QJsonDocument>
#include <QUrlQuery>

namespace TranslateEndpoint {

HttpCall call(const QString &fileId, const QByteArray &contentType)
{
    const LumoraSettings cloud = LumoraSettings::current();
    QUrl url(cloud.apiHost + QStringLiteral("/translate"), QUrl::TolerantMode);
    QUrlQuery query;
    // Encoded beforehand because QUrlQuery leaves a plus sign as it is: "a+b" goes out as "a%2Bb".
    query.addQueryItem(QStringLiteral("fileId"), QString::fromLatin1(QUrl::toPercentEncoding(fileId)));
    url.setQuery(query);
    HttpCall call;
    call.url = url.toString(QUrl::FullyEncoded);
    if (!contentType.isEmpty())
        call.headers.append(qMakePair(QByteArray("Content-Type"), contentType));
    call.headers.append(
        qMakePair(QByteArray("Authorization"), Singleton<Global>::instance()->accessToken().toLocal8Bit()));
    call.authorizedOrigins = cloud.authorizedOrigins();
    NetworkDataServer::applyDeadlines(call);
    return call;
}

HttpCall plainCall(const QUrl &url)
{
    HttpCall call;
    call.url = url.toString(QUrl::FullyEncoded);
    NetworkDataServer::applyDeadlines(call);
    return call;
}

QJsonObject replyData(const HttpResult &reply)
{
    if (!reply.ok())
        return QJsonObject();
    // Malformed JSON or a missing "data" falls through to an empty object, so lookups in it give
    // empty text.
    return QJsonDocument::fromJson(reply.body).object().value(QStringLiteral("data")).toObject();
}

QString idText(const QJsonValue &value)
{
    // Through qint64, 12345678 stays "12345678"; formatting the double directly would give
    // "1.23457e+07".
    if (value.isDouble())
        return QString::number(qint64(value.toDouble()));
    return value.toString();
}

} // namespace TranslateEndpoint
