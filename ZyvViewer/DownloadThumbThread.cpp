/*
 * Sends one request at a time on the worker thread and emits the reply with the id's position in
 * the list. The ids and the request context are plain members that run reads without a lock, so
 * they must be set before start and left alone until the thread ends.
 */
#include "DownloadThumbThread.h"

#include "AttachmentFiles.h"

#include <HttpRequest.h>
#include <NetworkDataServer.h>

#include <QNetworkAccessManager>

DownloadThumbThread::DownloadThumbThread() : QThread(nullptr) {}

DownloadThumbThread::~DownloadThumbThread()
{
    // A QThread must not be destroyed while it runs; the flag has to be set before wait.
    stop();
    wait();
}

void DownloadThumbThread::setRequestContext(const QString &serviceBase, const QString &projectId,
                                            const QString &token)
{
    m_serviceBase = serviceBase;
    m_projectId = projectId;
    m_token = token;
}

void DownloadThumbThread::run()
{
    // A manager of this thread's own: the shared one lives in the GUI thread.
    QNetworkAccessManager manager;
    const QUrl service(m_serviceBase, QUrl::TolerantMode);
    for (int index = 0; index < m_vecFileIds.size() && !m_bStop; ++index) {
        HttpCall call;
        call.url = attachmentfiles::thumbUrlRequest(m_serviceBase, m_projectId, m_vecFileIds.at(index));
        call.headers = {{"Content-Type", "application/json"},
                        {"Authorization", m_token.toLocal8Bit()},
                        {"endpoint", "PC"},
                        {"CLIENTVERSION", "V1"}};
        call.authorizedOrigins = {service};
        call.manager = &manager;
        call.stop = &m_bStop;
        NetworkDataServer::applyDeadlines(call);
        const HttpResult result = HttpRequest::send(call);
        if (m_bStop)
            break;
        // A failed request emits nothing and the loop goes on: with three ids and a failure at 1,
        // receivers get indexes 0 and 2.
        if (result.ok())
            emit sigThumb(index, result.body);
    }
}
