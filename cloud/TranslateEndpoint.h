#pragma once
// Requests to the model-viewing cloud's translation endpoint, shared by
// the thumbnail and state workers.
#include <QJsonObject>
#include <QNetworkRequest>
#include <QString>

class QNetworkReply;

namespace TranslateEndpoint {

// GET <API host>/translate?fileId=<id> with the user's authorization
// (only where the program's HTTP rules allow it) and a transfer time-out.
QNetworkRequest request(const QString &fileId, const QByteArray &contentType = QByteArray());
// A plain GET of an address a reply named: http(s) only, no credentials.
QNetworkRequest plainRequest(const QUrl &url);
// The "data" object of a finished reply; empty on any failure.
QJsonObject replyData(QNetworkReply *reply);
// A JSON id (text or number) as text.
QString idText(const QJsonValue &value);

} // namespace TranslateEndpoint
