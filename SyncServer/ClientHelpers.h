#pragma once
// Small helpers of the REST client's operations.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <json/json.h>

namespace ClientHelpers {

// The bytes as JSON; null when they are not JSON.
Json::Value parseJson(const QByteArray &bytes);
// The address with each query value percent-encoded on its own, so that
// "&", "#" or "%" in a value cannot change the request.
QString withQuery(const QString &address, const QList<QPair<QString, QString>> &items);

} // namespace ClientHelpers
