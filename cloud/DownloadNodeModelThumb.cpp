/*
 * Fetches thumbnails one after another: each file id is first asked about at the translate
 * endpoint, then the first picture address in the reply is downloaded to the path given for that
 * file. A file that yields no picture is skipped without a signal, and the loop goes on with the
 * next.
 */
#include "DownloadNodeModelThumb.h"

#include "TranslateEndpoint.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QSaveFile>

DownloadNodeModelThumb::DownloadNodeModelThumb(QObject *parent) : QObject(parent)
{
    // As a child, the manager moves along when this object is moved to its worker thread.
    m_manager = new QNetworkAccessManager(this);
}

DownloadNodeModelThumb::~DownloadNodeModelThumb() = default;

void DownloadNodeModelThumb::ApendTask(const QMap<QString, QString> &mapDownloadingThumb)
{
    for (auto it = mapDownloadingThumb.cbegin(); it != mapDownloadingThumb.cend() && !m_stop; ++it)
        fetch(it.key(), mapDownloadingThumb);
}

// The whole map is passed because the path is looked up by the id in the reply, not by the
// requested one; an id the map lacks ends the fetch.
void DownloadNodeModelThumb::fetch(const QString &requested, const QMap<QString, QString> &map)
{
    HttpCall ask = TranslateEndpoint::call(requested);
    ask.manager = m_manager;
    ask.stop = &m_stop;
    const QJsonObject data = TranslateEndpoint::replyData(HttpRequest::send(ask));
    if (data.isEmpty() || m_stop)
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
    // A picture already on disk is reported without downloading it again.
    if (QFileInfo::exists(path)) {
        emit resultReady(fileId, path);
        return;
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The picture is under its name only once it arrived whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    HttpCall download = TranslateEndpoint::plainCall(address);
    download.manager = m_manager;
    download.stop = &m_stop;
    download.sink = &file;
    download.maxBodyBytes = HttpRequest::kMaxKeptBodyBytes; // a picture, not a model
    const HttpResult result = HttpRequest::send(download);
    // The path is checked a second time since the file may have appeared during the download; that
    // one is kept and reported, and the new copy is dropped.
    if (!result.ok() || file.size() == 0 || QFileInfo::exists(path)) {
        file.cancelWriting();
        if (result.ok() && QFileInfo::exists(path))
            emit resultReady(fileId, path);
        return;
    }
    if (file.commit())
        emit resultReady(fileId, path);
}
