/*
 * Takes a list of file ids, sends one translation request after another and emits a signal for
 * each reply whose status is "success"; other replies are skipped without a retry.
 */
#include "SyncNodeModelTranslateStatus.h"

#include "TranslateEndpoint.h"

#include <QNetworkAccessManager>

SyncNodeModelTranslateStatus::SyncNodeModelTranslateStatus(QObject *parent) : QObject(parent)
{
    // As a child, the manager moves along when this object is moved to another thread.
    m_manager = new QNetworkAccessManager(this);
}

SyncNodeModelTranslateStatus::~SyncNodeModelTranslateStatus() = default;

void SyncNodeModelTranslateStatus::ApendTask(const QStringList &lsNeedSyncNodeModel)
{
    for (const QString &fileId : lsNeedSyncNodeModel) {
        // Nothing resets m_stop, so after stop() later lists return here too.
        if (m_stop)
            return;
        HttpCall call = TranslateEndpoint::call(fileId, "application/json;charset=UTF-8");
        call.manager = m_manager;
        call.stop = &m_stop;
        const QJsonObject data = TranslateEndpoint::replyData(HttpRequest::send(call));
        if (data.value(QStringLiteral("status")).toString() != QLatin1String("success"))
            continue;
        emit resultReady(TranslateEndpoint::idText(data.value(QStringLiteral("fileId"))),
                         TranslateEndpoint::idText(data.value(QStringLiteral("databagId"))));
    }
}
