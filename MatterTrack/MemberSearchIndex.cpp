/*
 * Maps each substring of a member's name to the records that contain it, so a search is one hash
 * lookup instead of a scan.
 */
#include "MemberSearchIndex.h"

#include "TrackTables.h"

#include <QSet>
#include <QVTTable.h>

const QString &MemberSearchIndex::allKey()
{
    static const QString key = QStringLiteral("-null");
    return key;
}

void MemberSearchIndex::rebuild()
{
    m_index.clear();
    const QVTTable members = TrackTables::table(QStringLiteral("project_member"));
    // The index was cleared above, so without a table every lookup finds nothing.
    if (members.isNull())
        return;
    // A set, so a repeated part files the member once: "ABA" gives A, B, AB, BA and ABA, with A
    // counted a single time.
    QSet<QString> parts;
    for (int i = 0; i < members.recordCount(); ++i) {
        const QVTRecord member = members.records(i);
        if (member.asBoolean(QStringLiteral("is_delete")))
            continue;
        const QString name = member.asString(QStringLiteral("name"));
        parts.clear();
        for (int from = 0; from < name.size(); ++from)
            for (int len = 1; from + len <= name.size(); ++len)
                parts.insert(name.mid(from, len));
        parts.insert(allKey());
        for (const QString &part : qAsConst(parts))
            m_index[part].append(member);
    }
}

MemberSearchIndex &memberSearchIndex()
{
    static MemberSearchIndex index;
    return index;
}
