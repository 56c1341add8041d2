#pragma once
// Fetches node-model thumbnails in its own thread: asks the model-viewing
// cloud for a file's thumbnail address, downloads the picture when it is
// not on disk yet and reports the stored path. Failures are silent.
// stop() may be called from any thread: the request in flight ends and no
// further one is sent.
#include <QMap>
#include <QObject>
#include <QString>

#include <atomic>

class QNetworkAccessManager;

class DownloadNodeModelThumb : public QObject
{
    Q_OBJECT

public:
    explicit DownloadNodeModelThumb(QObject *parent = nullptr);
    ~DownloadNodeModelThumb() override;

    void stop() { m_stop = true; }

signals:
    void resultReady(const QString &fileId, const QString &thumbFullPath);

public slots:
    // File id -> where its thumbnail is to be stored.
    void ApendTask(const QMap<QString, QString> &mapDownloadingThumb);

private:
    void fetch(const QString &fileId, const QMap<QString, QString> &mapDownloadingThumb);

    QNetworkAccessManager *m_manager = nullptr;
    std::atomic<bool> m_stop{false};
};
