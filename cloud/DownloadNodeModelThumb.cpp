#include "DownloadNodeModelThumb.h"

#include "TranslateEndpoint.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace {

const char kThumbUrlProperty[] = "thumburl_reply_property";
const char kThumbFileProperty[] = "thumbfile_reply_property";

} // namespace

DownloadNodeModelThumb::DownloadNodeModelThumb(QObject *parent) : QObject(parent)
{
    m_manager = new QNetworkAccessManager(this);
}

DownloadNodeModelThumb::~DownloadNodeModelThumb() = default;

void DownloadNodeModelThumb::ApendTask(const QMap<QString, QString> &mapDownloadingThumb)
{
    for (auto it = mapDownloadingThumb.cbegin(); it != mapDownloadingThumb.cend(); ++it) {
        QNetworkReply *reply = m_manager->get(TranslateEndpoint::request(it.key()));
        reply->setProperty(kThumbUrlProperty, QVariant::fromValue(mapDownloadingThumb));
        connect(reply, &QNetworkReply::finished, this, &DownloadNodeModelThumb::HandleGetThumbUrlReply);
    }
}

void DownloadNodeModelThumb::HandleGetThumbUrlReply()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    reply->deleteLater();
    const QJsonObject data = TranslateEndpoint::replyData(reply);
    const auto map = reply->property(kThumbUrlProperty).value<QMap<QString, QString>>();
    if (data.isEmpty() || map.isEmpty())
        return;
    const QString fileId = TranslateEndpoint::idText(data.value(QStringLiteral("fileId")));
    const QJsonArray thumbnails = data.value(QStringLiteral("thumbnail")).toArray();
    if (thumbnails.isEmpty())
        return;
    const QUrl address(thumbnails.first().toString(), QUrl::TolerantMode);
    const QString path = map.value(fileId);
    const QString scheme = address.scheme().toLower();
    if (address.isEmpty() || fileId.isEmpty() || path.isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return;
    if (QFileInfo::exists(path)) {
        emit resultReady(fileId, path);
        return;
    }
    QNetworkReply *file = m_manager->get(TranslateEndpoint::plainRequest(address));
    file->setProperty(kThumbFileProperty, QStringList{fileId, path});
    connect(file, &QNetworkReply::finished, this, &DownloadNodeModelThumb::HanldeDownloadThumbFileReply);
}

void DownloadNodeModelThumb::HanldeDownloadThumbFileReply()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError)
        return;
    const QStringList target = reply->property(kThumbFileProperty).toStringList();
    if (target.size() != 2)
        return;
    const QString &path = target.at(1);
    if (QFileInfo::exists(path)) {
        emit resultReady(target.at(0), path);
        return;
    }
    const QByteArray body = reply->readAll();
    if (body.isEmpty())
        return;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    file.write(body);
    file.close();
    emit resultReady(target.at(0), path);
}
