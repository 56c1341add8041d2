/*
 * Hands thumbnail and translation-state requests to two workers, each living in its own thread.
 * The first non-empty request of a kind creates the worker, connects it and starts its thread;
 * later ones only emit a signal, which is queued to the worker. Results come back as signals of
 * this object.
 */
#include "AsynNodeModelFileInfo.h"

#include "DownloadNodeModelThumb.h"
#include "SyncNodeModelTranslateStatus.h"

#include <QList>
#include <QMetaType>

using UINT64 = quint64;

AsynNodeModelFileInfo::AsynNodeModelFileInfo(QObject *parent) : QObject(parent)
{
    // Arguments of queued signals are copied through the meta-type system, which has to know these
    // types by name.
    qRegisterMetaType<QMap<QString, QString>>("QMap<QString, QString>");
    qRegisterMetaType<QList<UINT64>>("QList<UINT64>");
    qRegisterMetaType<UINT64>("UINT64");
}

AsynNodeModelFileInfo::~AsynNodeModelFileInfo()
{
    // The workers wait for their peers in requests: those end first.
    if (m_thumbWorker)
        m_thumbWorker->stop();
    if (m_statusWorker)
        m_statusWorker->stop();
    // Both loops are told to quit before either is waited for, so they wind down side by side. For
    // a thread never started, both calls return at once.
    m_thumbThread.quit();
    m_statusThread.quit();
    m_thumbThread.wait();
    m_statusThread.wait();
}

void AsynNodeModelFileInfo::downloadThumbs(const QMap<QString, QString> &mapDownloadingThumb)
{
    if (mapDownloadingThumb.isEmpty())
        return;
    if (!m_thumbWorker) {
        m_thumbWorker = new DownloadNodeModelThumb;
        m_thumbWorker->moveToThread(&m_thumbThread);
        // The worker has no parent, since an object with one cannot change threads; the end of its
        // thread is what deletes it.
        connect(&m_thumbThread, &QThread::finished, m_thumbWorker, &QObject::deleteLater);
        connect(this, &AsynNodeModelFileInfo::sigDownloadThumb, m_thumbWorker, &DownloadNodeModelThumb::ApendTask);
        connect(m_thumbWorker, &DownloadNodeModelThumb::resultReady, this, &AsynNodeModelFileInfo::thumbFinished);
        m_thumbThread.start(QThread::InheritPriority);
    }
    // On the first call the thread may still be starting; the request then waits in the worker's
    // event queue.
    emit sigDownloadThumb(mapDownloadingThumb);
}

void AsynNodeModelFileInfo::syncTranslateStatus(const QStringList &lsNeedSyncNodeModel)
{
    if (lsNeedSyncNodeModel.isEmpty())
        return;
    if (!m_statusWorker) {
        m_statusWorker = new SyncNodeModelTranslateStatus;
        m_statusWorker->moveToThread(&m_statusThread);
        connect(&m_statusThread, &QThread::finished, m_statusWorker, &QObject::deleteLater);
        connect(this, &AsynNodeModelFileInfo::sigSyncStatus, m_statusWorker, &SyncNodeModelTranslateStatus::ApendTask);
        connect(m_statusWorker, &SyncNodeModelTranslateStatus::resultReady, this,
                &AsynNodeModelFileInfo::translateFinished);
        m_statusThread.start(QThread::InheritPriority);
    }
    emit sigSyncStatus(lsNeedSyncNodeModel);
}
