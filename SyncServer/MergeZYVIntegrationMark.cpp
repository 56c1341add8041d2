/*
 * Folds the records of one reply into one table row per distinct id. prepare stores the record
 * array and its index groups in members, and merge reads only those, so prepare has to run first
 * on the same reply. Plain fields come from the first record of a group, element texts from all of
 * them.
 */
#include "MergeZYVIntegrationMark.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

namespace SyncZYVViewSpace {

MergeZYVIntegrationMark::MergeZYVIntegrationMark() : MergeZYVViewTable(QStringLiteral("virtual_zyv_integration_mark")) {}

bool MergeZYVIntegrationMark::prepare(QJsonValue &data)
{
    // The rows are made from the groups by merge, without rebuilding objects.
    m_records = data.toObject().value(QStringLiteral("records")).toArray();
    m_groups = groupsBy(m_records, QStringLiteral("id"));
    return true;
}

bool MergeZYVIntegrationMark::merge(QJsonValue &)
{
    // Without groups no list is appended, not even an empty one.
    if (m_table.isNull() || m_groups.isEmpty())
        return true;
    return appendRows([&](QVTRecordList &rows) {
        for (const QVector<int> &group : qAsConst(m_groups)) {
            // The first record of an id gives its fields and attachments; every
            // record of it adds its element.
            const QJsonObject first = m_records.at(group.first()).toObject();
            QVTRecord record = newRecordFor(first.value(QStringLiteral("id")));
            for (const char *key : {"id", "description", "orderNo", "sysCreateTime", "sysCreatorId", "sysCreatorName"}) {
                const QString member = QLatin1String(key);
                setMember(record, member, first.value(member));
            }
            QStringList names, ids;
            for (const QJsonValue &attachment : first.value(QStringLiteral("attachments")).toArray()) {
                names.append(textOf(attachment.toObject().value(QStringLiteral("fileName"))));
                ids.append(textOf(attachment.toObject().value(QStringLiteral("fileId"))));
            }
            // Without attachments both fields stay unset instead of receiving empty text.
            if (!names.isEmpty()) {
                setMember(record, QStringLiteral("fileName"), names.join(QLatin1Char('?')));
                setMember(record, QStringLiteral("fileId"), ids.join(QLatin1Char(';')));
            }
            // Each record adds one text per key, empty when missing, so place n means the same
            // record in all four fields: ids "a", none and "c" give "a;;c".
            for (const QString &key : elementKeys()) {
                QStringList texts;
                texts.reserve(group.size());
                for (const int member : group)
                    texts.append(textOf(m_records.at(member).toObject().value(QStringLiteral("edoMeta")).toObject().value(key)));
                setMember(record, key, texts.join(QLatin1Char(';')));
            }
            rows.add(record);
        }
    });
}

} // namespace SyncZYVViewSpace
