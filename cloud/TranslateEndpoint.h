#pragma once
// Requests to the model-viewing cloud's translation endpoint, shared by
// the thumbnail and state workers.
#include <HttpRequest.h>

#include <QJsonObject>
#include <QString>

namespace TranslateEndpoint {

// GET <API host>/translate?fileId=<id> with the user's authorization
// (only where the program's HTTP rules allow it) and the cloud's time-outs.
HttpCall call(const QString &fileId, const QByteArray &contentType = QByteArray());
// A plain GET of an address a reply named: http(s) only, no credentials.
HttpCall plainCall(const QUrl &url);
// The "data" object of a reply; empty on any failure.
QJsonObject replyData(const HttpResult &reply);
// A JSON id (text or number) as text.
QString idText(const QJsonValue &value);

} // namespace TranslateEndpoint
