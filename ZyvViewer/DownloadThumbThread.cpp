#include "DownloadThumbThread.h"

#include "AttachmentFiles.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <memory>

namespace {
const int kStopPollMs = 10;
}

DownloadThumbThread::DownloadThumbThread() : QThread(nullptr) {}

DownloadThumbThread::~DownloadThumbThread()
{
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
    for (int index = 0; index < m_vecFileIds.size() && !m_bStop; ++index) {
        const QString url = attachmentfiles::thumbUrlRequest(m_serviceBase, m_projectId, m_vecFileIds.at(index));
        QNetworkAccessManager manager;
        QNetworkRequest request{QUrl(url)};
        request.setRawHeader("Content-Type", "application/json");
        if (attachmentfiles::sameHost(url, m_serviceBase))
            request.setRawHeader("Authorization", m_token.toLocal8Bit());
        request.setRawHeader("endpoint", "PC");
        request.setRawHeader("CLIENTVERSION", "V1");
        std::unique_ptr<QNetworkReply> reply(manager.get(request));
        QEventLoop loop;
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // The stop flag is watched so that a stop does not wait for the peer.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (m_bStop)
                loop.quit();
        });
        poll.start(kStopPollMs);
        if (!reply->isFinished())
            loop.exec();
        if (m_bStop) {
            reply->abort();
            break;
        }
        if (reply->error() == QNetworkReply::NoError && !m_bStop)
            emit sigThumb(index, reply->readAll());
    }
}
