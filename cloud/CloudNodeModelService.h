#pragma once
// The node-model list's cloud service on the model-viewing cloud: uploads
// with translation and deletions through the REST client, translation
// states and thumbnails through the background fetcher.
#include "AsynNodeModelFileInfo.h"

#include <NodeModelService.h>

class CloudNodeModelService : public NodeModelService
{
    Q_OBJECT

public:
    explicit CloudNodeModelService(QObject *parent = nullptr);
    ~CloudNodeModelService() override;

    QString uploadModelFile(quint64 id, const QString &path, QJsonObject &reply) override;
    bool deleteFile(const QString &fileId) override;
    void syncTranslateStatus(const QStringList &fileIds) override;
    void downloadThumbs(const QMap<QString, QString> &thumbs) override;

private:
    AsynNodeModelFileInfo m_fetcher;
};
