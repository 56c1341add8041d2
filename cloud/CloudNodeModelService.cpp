#include "CloudNodeModelService.h"

#include <LumoraSettings.h>
#include <NetworkDataServer.h>

#include <QJsonDocument>
#include <QUrlQuery>

CloudNodeModelService::CloudNodeModelService(QObject *parent) : NodeModelService()
{
    setParent(parent);
    connect(&m_fetcher, &AsynNodeModelFileInfo::thumbFinished, this, &NodeModelService::thumbFinished);
    connect(&m_fetcher, &AsynNodeModelFileInfo::translateFinished, this, &NodeModelService::translateFinished);
}

CloudNodeModelService::~CloudNodeModelService()
{
    if (NodeModelService::instance() == this)
        NodeModelService::setInstance(nullptr);
}

QString CloudNodeModelService::uploadModelFile(quint64, const QString &path, QJsonObject &reply)
{
    NetworkDataServer client;
    Json::Value info;
    const QString error = client.uploadModelForTranslation(path, info);
    Json::StreamWriterBuilder builder;
    reply = QJsonDocument::fromJson(QByteArray::fromStdString(Json::writeString(builder, info))).object();
    return error;
}

void CloudNodeModelService::deleteFile(const QString &fileId)
{
    QUrl url(LumoraSettings::current().fileHost + QStringLiteral("/file"), QUrl::TolerantMode);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("fileId"), QString::fromLatin1(QUrl::toPercentEncoding(fileId)));
    url.setQuery(query);
    NetworkDataServer client;
    QByteArray reply;
    client.deleteResource(reply, url.toString(QUrl::FullyEncoded));
}

void CloudNodeModelService::syncTranslateStatus(const QStringList &fileIds)
{
    m_fetcher.syncTranslateStatus(fileIds);
}

void CloudNodeModelService::downloadThumbs(const QMap<QString, QString> &thumbs)
{
    m_fetcher.downloadThumbs(thumbs);
}
