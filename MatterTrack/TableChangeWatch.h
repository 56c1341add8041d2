#pragma once
// Tells whether any of some project tables changed since the last look,
// through table observers; follows the tables when the project replaces
// them. Results kept by the caller stay valid while nothing changed.
#include <QList>
#include <QSet>
#include <QStringList>
#include <QVTTable.h>

#include <memory>

class TableChangeWatch
{
public:
    explicit TableChangeWatch(const QStringList &tableNames);
    ~TableChangeWatch();
    TableChangeWatch(const TableChangeWatch &) = delete;
    TableChangeWatch &operator=(const TableChangeWatch &) = delete;

    // True when a table changed (or was replaced) since the last markSeen,
    // and while a model holds back its notifications.
    bool changed();
    void markSeen();
    // Since the last markSeen only field values of records in the tables
    // were written: nothing added, removed, moved or replaced, no schema
    // change and no notice held back. Then writtenFields names the fields
    // written in a table (by its name).
    bool onlyValuesWritten() const { return !m_reset; }
    QSet<QString> writtenFields(const QString &tableName) const;

private:
    void detach();
    void clearWritten();

    QStringList m_names;
    QList<QVTWeakTable> m_tables;
    QList<int> m_observers;
    QList<QSet<QString>> m_written; // by table, as m_names
    bool m_dirty = true;
    bool m_reset = true;
};
