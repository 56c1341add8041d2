#include "MergeZYVIntegrationMark.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

namespace SyncZYVViewSpace {

MergeZYVIntegrationMark::MergeZYVIntegrationMark() : MergeZYVViewTable(QStringLiteral("virtual_zyv_integration_mark")) {}

bool MergeZYVIntegrationMark::prepare(QJsonValue &data)
{
    QJsonObject object = data.toObject();
    const QJsonArray records = object.value(QStringLiteral("records")).toArray();
    if (records.isEmpty())
        return true;
    QStringList order;
    QHash<QString, QList<QJsonObject>> groups;
    for (const QJsonValue &value : records) {
        const QJsonObject record = value.toObject();
        const QString id = textOf(record.value(QStringLiteral("id")));
        if (!groups.contains(id))
            order.append(id);
        groups[id].append(record);
    }
    QJsonArray folded;
    for (const QString &id : order) {
        const QList<QJsonObject> &group = groups[id];
        const QJsonObject &first = group.first();
        QJsonObject row;
        for (const char *key : {"id", "description", "orderNo", "sysCreateTime", "sysCreatorId", "sysCreatorName"})
            row.insert(QLatin1String(key), first.value(QLatin1String(key)));
        QStringList names, ids;
        for (const QJsonValue &attachment : first.value(QStringLiteral("attachments")).toArray()) {
            names.append(textOf(attachment.toObject().value(QStringLiteral("fileName"))));
            ids.append(textOf(attachment.toObject().value(QStringLiteral("fileId"))));
        }
        QMap<QString, QStringList> elements;
        for (const QJsonObject &record : group) {
            const QJsonObject meta = record.value(QStringLiteral("edoMeta")).toObject();
            for (const QString &key : elementKeys())
                elements[key].append(textOf(meta.value(key)));
        }
        if (!names.isEmpty()) {
            row.insert(QStringLiteral("fileName"), names.join(QLatin1Char('?')));
            row.insert(QStringLiteral("fileId"), ids.join(QLatin1Char(';')));
        }
        for (const QString &key : elementKeys())
            row.insert(key, elements.value(key).join(QLatin1Char(';')));
        folded.append(row);
    }
    object.insert(QStringLiteral("records"), folded);
    data = object;
    return true;
}

bool MergeZYVIntegrationMark::merge(QJsonValue &data)
{
    return mergeRecords(data);
}

} // namespace SyncZYVViewSpace
