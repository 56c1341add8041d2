#include "MergeVirtualIntegrate.h"

#include <KRVException.h>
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
    m_groups.clear();
    const QJsonArray objects = data.toArray();
    QHash<QString, int> groupOf;
    for (int i = 0; i < objects.size(); ++i) {
        const QString target = textOf(objects.at(i).toObject().value(m_targetKey));
        const auto found = groupOf.constFind(target);
        if (found != groupOf.constEnd()) {
            m_groups[*found].append(i);
            continue;
        }
        groupOf.insert(target, m_groups.size());
        m_groups.append(QVector<int>{i});
    }
    return true;
}

bool MergeVirtualIntegrate::merge(QJsonValue &data)
{
    if (m_table.isNull())
        return true;
    const QJsonArray objects = data.toArray();
    try {
        QVTRecordList rows = m_table.createRecordList(QStringLiteral("false"), QVTFilterRecordEvent());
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
        m_table.append(rows);
    } catch (const KRVException &e) {
        m_errorText = e.message();
        return false;
    }
    return true;
}

} // namespace SyncZYVViewSpace
