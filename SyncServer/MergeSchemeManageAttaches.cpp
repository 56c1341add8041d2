/*
 * Folds a flat list of attachments into one row per parent, then writes the joined names and ids
 * of each row into the scheme record with that id. prepare rewrites the JSON in place, and merge
 * reads the id, fileName and fileId members it leaves there, so prepare has to run first. Schemes
 * that the list does not mention keep their fields.
 */
#include "MergeSchemeManageAttaches.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

namespace SyncZYVViewSpace {

MergeSchemeManageAttaches::MergeSchemeManageAttaches()
    : MergeZYVViewTable(QStringLiteral("virtual_scheme_integration"))
{
}

bool MergeSchemeManageAttaches::prepare(QJsonValue &data)
{
    const QJsonArray attachments = data.toArray();
    if (attachments.isEmpty())
        return true;
    // QHash has no fixed order, so the parents are listed apart in the order first seen.
    QStringList order;
    QHash<QString, QPair<QString, QString>> groups;
    for (const QJsonValue &value : attachments) {
        const QJsonObject a = value.toObject();
        const QString parent = textOf(a.value(QStringLiteral("parentId")));
        const QString name = textOf(a.value(QStringLiteral("fileName")));
        const QString id = textOf(a.value(QStringLiteral("fileId")));
        auto found = groups.find(parent);
        if (found == groups.end()) {
            order.append(parent);
            groups.insert(parent, qMakePair(name, id));
        } else {
            // Names and ids grow in step: a.pdf/11 and b.pdf/12 under one parent give
            // "a.pdf?b.pdf" and "11;12", so the n-th name belongs to the n-th id.
            found->first += QLatin1Char('?') + name;
            found->second += QLatin1Char(';') + id;
        }
    }
    QJsonArray rows;
    for (const QString &parent : order) {
        QJsonObject row;
        row.insert(QStringLiteral("id"), parent);
        row.insert(QStringLiteral("fileName"), groups[parent].first);
        row.insert(QStringLiteral("fileId"), groups[parent].second);
        rows.append(row);
    }
    data = rows;
    return true;
}

bool MergeSchemeManageAttaches::merge(QJsonValue &data)
{
    if (m_table.isNull())
        return true;
    for (const QJsonValue &value : data.toArray()) {
        const QJsonObject row = value.toObject();
        const quint64 id = row.value(QStringLiteral("id")).toVariant().toString().toULongLong();
        QVTRecord scheme = m_table.findByID64(id);
        if (scheme.isNull())
            continue;
        // Both fields are replaced, not extended.
        scheme.setAsString(QStringLiteral("file_name"), row.value(QStringLiteral("fileName")).toString());
        scheme.setAsString(QStringLiteral("file_id"), row.value(QStringLiteral("fileId")).toString());
    }
    return true;
}

} // namespace SyncZYVViewSpace
