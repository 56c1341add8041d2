#pragma once
// Tells whether any of some project tables changed since the last look,
// through table observers; follows the tables when the project replaces
// them. Results kept by the caller stay valid while nothing changed.
#include <QList>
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
    void markSeen() { m_dirty = false; }

private:
    void detach();

    QStringList m_names;
    QList<std::weak_ptr<qvtd::TableData>> m_tables;
    QList<int> m_observers;
    bool m_dirty = true;
};
