#include "SyncNodeModelTranslateStatus.h"

#include "TranslateEndpoint.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

SyncNodeModelTranslateStatus::SyncNodeModelTranslateStatus(QObject *parent) : QObject(parent)
{
    m_manager = new QNetworkAccessManager(this);
}

SyncNodeModelTranslateStatus::~SyncNodeModelTranslateStatus() = default;

void SyncNodeModelTranslateStatus::ApendTask(const QStringList &lsNeedSyncNodeModel)
{
    for (const QString &fileId : lsNeedSyncNodeModel) {
        QNetworkReply *reply = m_manager->get(TranslateEndpoint::request(fileId, "application/json;charset=UTF-8"));
        connect(reply, &QNetworkReply::finished, this, &SyncNodeModelTranslateStatus::HandleNodeModelStatusReply);
    }
}

void SyncNodeModelTranslateStatus::HandleNodeModelStatusReply()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    reply->deleteLater();
    const QJsonObject data = TranslateEndpoint::replyData(reply);
    if (data.value(QStringLiteral("status")).toString() != QLatin1String("success"))
        return;
    emit resultReady(TranslateEndpoint::idText(data.value(QStringLiteral("fileId"))),
                     TranslateEndpoint::idText(data.value(QStringLiteral("databagId"))));
}
