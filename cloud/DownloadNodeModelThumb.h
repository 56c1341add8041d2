#pragma once
// Fetches node-model thumbnails in its own thread: asks the model-viewing
// cloud for a file's thumbnail address, downloads the picture when it is
// not on disk yet and reports the stored path. Failures are silent.
#include <QMap>
#include <QObject>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

class DownloadNodeModelThumb : public QObject
{
    Q_OBJECT

public:
    explicit DownloadNodeModelThumb(QObject *parent = nullptr);
    ~DownloadNodeModelThumb() override;

signals:
    void resultReady(const QString &fileId, const QString &thumbFullPath);

public slots:
    // File id -> where its thumbnail is to be stored.
    void ApendTask(const QMap<QString, QString> &mapDownloadingThumb);

private slots:
    void HandleGetThumbUrlReply();
    void HanldeDownloadThumbFileReply();

private:
    QNetworkAccessManager *m_manager = nullptr;
};
