#pragma once
// Background fetching of node-model thumbnails and translation states for
// the node-model list. Each kind of work runs in a thread of its own,
// started on first use; requests and results travel by queued signals, so
// nothing is shared between the threads. The destructor stops and joins
// both threads.
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>

class DownloadNodeModelThumb;
class SyncNodeModelTranslateStatus;

class AsynNodeModelFileInfo : public QObject
{
    Q_OBJECT

public:
    explicit AsynNodeModelFileInfo(QObject *parent = nullptr);
    ~AsynNodeModelFileInfo() override;

    // File id -> local path of its thumbnail.
    void downloadThumbs(const QMap<QString, QString> &mapDownloadingThumb);
    void syncTranslateStatus(const QStringList &lsNeedSyncNodeModel);

signals:
    void sigDownloadThumb(const QMap<QString, QString> &mapDownloadingThumb);
    // The thumbnail of the file is on disk at the path.
    void thumbFinished(const QString &fileId, const QString &thumbFullPath);
    void sigSyncStatus(const QStringList &lsNeedSyncNodeModel);
    // The file's translation succeeded; its result is the data bag.
    void translateFinished(const QString &fileId, const QString &idTranslateFile);

private:
    QThread m_thumbThread;
    DownloadNodeModelThumb *m_thumbWorker = nullptr;
    QThread m_statusThread;
    SyncNodeModelTranslateStatus *m_statusWorker = nullptr;
};
