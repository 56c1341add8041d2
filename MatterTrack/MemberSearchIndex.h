#pragma once
// Members of "project_member" by every contiguous part of their name, and
// every undeleted member under "-null". Lookups are exact and case-sensitive.
#include <QHash>
#include <QString>
#include <QVTRecord.h>
#include <QVector>

class MemberSearchIndex
{
public:
    static const QString &allKey();
    // Rebuilds from the open project's "project_member".
    void rebuild();
    void clear() { m_index.clear(); }
    // The members found by the text, in record order; none for an unknown text.
    QVector<QVTRecord> find(const QString &text) const { return m_index.value(text); }

private:
    QHash<QString, QVector<QVTRecord>> m_index;
};

// Shared by every member dialog; rebuilt by each of their constructions.
MemberSearchIndex &memberSearchIndex();
