/*
 * Sends the file as a multipart form, while the waiting, retrying and answer handling stay with
 * the base's upload(). Unlike the base's run(), this one adds no size to the address.
 */
#include "UploadFlieToWendraTask.h"

#include <HttpRequest.h>

#include <QFile>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkRequest>

UploadFlieToWendraTask::UploadFlieToWendraTask(UploadFileEntry *entry, QObject *parent)
    : UploadTableFileTask(entry, parent), m_contentType(QStringLiteral("application/json, text/plain, */*"))
{
}

UploadFlieToWendraTask::~UploadFlieToWendraTask() = default;

void UploadFlieToWendraTask::run()
{
    upload(QStringLiteral("SyncServer\\UploadFlieToWendraTask"));
}

QNetworkReply *UploadFlieToWendraTask::send(QNetworkAccessManager &manager, QFile &file)
{
    auto *form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentTypeHeader, m_contentType);
    QString quoted = m_localPath;
    // Backslashes go first, or those added before quotes would be doubled too: C:\a"b becomes
    // C:\\a\"b.
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; name=\"file\"; filename=\"%1\"").arg(quoted));
    // The part only points to the file, which must stay open until the transfer ends.
    part.setBodyDevice(&file);
    form->append(part);
    QNetworkRequest request(QUrl(m_url, QUrl::TolerantMode));
    HttpRequest::applyHeaders(request, {});
    QNetworkReply *reply = manager.post(request, form);
    // The form must live as long as the reply that reads it, and is deleted with it.
    form->setParent(reply);
    return reply;
}
