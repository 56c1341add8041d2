#pragma once
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

// What the node-model dialog needs of the model-viewing cloud: upload and
// translation, deletion, and the background fetch of translation states and
// thumbnails. The cloud client registers its implementation when a service
// is configured; without one, models are translated on this computer.
class NodeModelService : public QObject {
    Q_OBJECT
public:
    // Null when no model-viewing service is configured.
    static NodeModelService *instance();
    // Not owned; the caller keeps it alive while it is registered.
    static void setInstance(NodeModelService *service);

    // Uploads the file and starts its translation; the reply's data object
    // (holding "fileId") goes into reply. Returns the error text, empty on
    // success.
    virtual QString uploadModelFile(quint64 id, const QString &path, QJsonObject &reply) = 0;
    // Deletes the uploaded file at the cloud. False when the cloud did not
    // confirm it (the failure is in the sync error log); the local records
    // go either way.
    virtual bool deleteFile(const QString &fileId) = 0;
    // Asks for the translation state of the files; translateFinished comes
    // for each one that succeeded.
    virtual void syncTranslateStatus(const QStringList &fileIds) = 0;
    // Fetches thumbnails (file id to local path); thumbFinished for each.
    virtual void downloadThumbs(const QMap<QString, QString> &thumbs) = 0;

signals:
    void translateFinished(const QString &fileId, const QString &databagId);
    void thumbFinished(const QString &fileId, const QString &thumbPath);
};
