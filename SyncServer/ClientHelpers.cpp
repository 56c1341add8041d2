/*
 * Parses reply bytes into JSON values and adds query items to an address; the two helpers share no
 * state.
 */
#include "ClientHelpers.h"

#include <QUrl>
#include <QUrlQuery>

#include <memory>

namespace ClientHelpers {

Json::Value parseJson(const QByteArray &bytes)
{
    Json::Value root;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    // A failed parse returns a fresh null value instead of a partly filled root; a literal JSON
    // null looks the same to the caller.
    if (!reader->parse(bytes.constData(), bytes.constData() + bytes.size(), &root, &errors))
        return Json::Value();
    return root;
}

QString withQuery(const QString &address, const QList<QPair<QString, QString>> &items)
{
    QUrl url(address, QUrl::TolerantMode);
    QUrlQuery query(url);
    for (const auto &item : items)
        query.addQueryItem(item.first, QString::fromLatin1(QUrl::toPercentEncoding(item.second)));
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded);
}

} // namespace ClientHelpers
