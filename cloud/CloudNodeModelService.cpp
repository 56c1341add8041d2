/*
 * Serves the node-model list in two ways. Uploads and deletions go through a client made for the
 * single call and report by return value. States and thumbnails are passed to the fetcher, whose
 * signals are relayed as this service's own.
 */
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
    // Unregisters only itself, so a service installed in its place stays registered.
    if (NodeModelService::instance() == this)
        NodeModelService::setInstance(nullptr);
}

QString CloudNodeModelService::uploadModelFile(quint64, const QString &path, QJsonObject &reply)
{
    NetworkDataServer client;
    Json::Value info;
    const QString error = client.uploadModelForTranslation(path, info);
    Json::StreamWriterBuilder builder;
    // The client fills a JsonCpp value while callers expect a Qt object, so it is converted by way
    // of text; anything but a JSON object gives an empty reply.
    reply = QJsonDocument::fromJson(QByteArray::fromStdString(Json::writeString(builder, info))).object();
    return error;
}

bool CloudNodeModelService::deleteFile(const QString &fileId)
{
    QUrl url(LumoraSettings::current().fileHost + QStringLiteral("/file"), QUrl::TolerantMode);
    QUrlQuery query;
    // Encoded beforehand because QUrlQuery leaves a plus sign as it is: the id "a+b" is sent as
    // a%2Bb.
    query.addQueryItem(QStringLiteral("fileId"), QString::fromLatin1(QUrl::toPercentEncoding(fileId)));
    url.setQuery(query);
    NetworkDataServer client;
    QByteArray reply;
    const QString address = url.toString(QUrl::FullyEncoded);
    // A transport failure is logged by the client, a refusal by the envelope check.
    if (client.deleteResource(reply, address) != 0)
        return false;
    return client.readEnvelope(reply, address, nullptr, QStringLiteral("cloud\\CloudNodeModelService"), __LINE__);
}

void CloudNodeModelService::syncTranslateStatus(const QStringList &fileIds)
{
    m_fetcher.syncTranslateStatus(fileIds);
}

void CloudNodeModelService::downloadThumbs(const QMap<QString, QString> &thumbs)
{
    m_fetcher.downloadThumbs(thumbs);
}
