#include "MergeVirtualIntegrate.h"

#include <QVTRecordList.h>
#include <QHash>
#include <QJsonArray>
#include <QStringList>

namespace SyncZYVViewSpace {

MergeVirtualIntegrate::MergeVirtualIntegrate(const QString &tableName, const QString &targetKey)
    : MergeZYVViewTable(tableName), m_elementKeys(elementKeys()), m_targetKey(targetKey)
{
}

bool MergeVirtualIntegrate::prepare(QJsonValue &data)
{
    // The groups by target in order of their first object; the rows are
    // made from them by merge without rebuilding the objects.
    m_groups = groupsBy(data.toArray(), m_targetKey);
    return true;
}

bool MergeVirtualIntegrate::merge(QJsonValue &data)
{
    if (m_table.isNull())
        return true;
    const QJsonArray objects = data.toArray();
    return appendRows([&](QVTRecordList &rows) {
        for (const QVector<int> &group : qAsConst(m_groups)) {
            QVTRecord record = fillRecord(objects.at(group.first()).toObject());
            // Each element key holds the texts of every member, joined with ";".
            for (const QString &key : qAsConst(m_elementKeys)) {
                const auto found = m_fieldMap.constFind(key);
                if (found == m_fieldMap.constEnd())
                    continue;
                QStringList texts;
                texts.reserve(group.size());
                for (const int member : group)
                    texts.append(textOf(objects.at(member).toObject().value(key)));
                const QVariant converted = found->second(texts.join(QLatin1Char(';')));
                if (converted.isValid())
                    record.setAsVariant(found->first, converted);
            }
            rows.add(record);
        }
    });
}

} // namespace SyncZYVViewSpace
