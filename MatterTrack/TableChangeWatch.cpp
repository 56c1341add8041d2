#include "TableChangeWatch.h"

#include "TrackTables.h"

#include <QVTModel.h>

TableChangeWatch::TableChangeWatch(const QStringList &tableNames) : m_names(tableNames) {}

TableChangeWatch::~TableChangeWatch()
{
    detach();
}

void TableChangeWatch::detach()
{
    for (int i = 0; i < m_tables.size(); ++i)
        if (auto data = m_tables.at(i).lock())
            QVTTable(data).removeObserver(m_observers.at(i));
    m_tables.clear();
    m_observers.clear();
}

bool TableChangeWatch::changed()
{
    QList<QVTTable> now;
    bool same = m_tables.size() == m_names.size();
    for (int i = 0; i < m_names.size(); ++i) {
        now.append(TrackTables::table(m_names.at(i)));
        same = same && !now.last().isNull() && m_tables.at(i).lock() == now.last().data();
    }
    if (!same) {
        detach();
        for (QVTTable t : now) {
            if (t.isNull())
                return true; // nothing to watch: never trust a kept result
            m_tables.append(t.data());
            m_observers.append(t.addObserver([this] { m_dirty = true; }, [this](const QStringList &) { m_dirty = true; }));
        }
        m_dirty = true;
    }
    for (const QVTTable &t : now) {
        const QVTModel m = t.model();
        if (m.isUpdating() || m.observersLocked() || m.mode() != qmNormal)
            return true;
    }
    return m_dirty;
}
