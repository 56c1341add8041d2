/*
 * Watches a list of named tables and answers whether something happened to them since markSeen.
 * Observers set two flags, one for a change of values and one for anything beyond that, and
 * collect the written field names per table. Each call to changed also compares the tables in use
 * now with those observed and moves the observers over when they differ.
 */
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
    // The tables are held weakly, so an observer is removed only where its table still exists.
    for (int i = 0; i < m_tables.size(); ++i)
        if (QVTTable t = m_tables.at(i).table())
            t.removeObserver(m_observers.at(i));
    m_tables.clear();
    m_observers.clear();
}

bool TableChangeWatch::changed()
{
    QList<QVTTable> now;
    bool same = m_tables.size() == m_names.size();
    for (int i = 0; i < m_names.size(); ++i) {
        now.append(TrackTables::table(m_names.at(i)));
        // The size test comes first in same, so m_tables is not read past its end.
        same = same && m_tables.at(i).isTable(now.last());
    }
    if (!same) {
        detach();
        m_dirty = m_reset = true;
        clearWritten();
        for (QVTTable t : now) {
            // Leaving here keeps m_tables shorter than m_names, so the next call finds a mismatch
            // and tries again.
            if (t.isNull())
                return true; // nothing to watch: never trust a kept result
            const int i = m_tables.size();
            m_tables.append(t);
            m_observers.append(t.addObserver([this] { m_dirty = m_reset = true; },
                                             [this, i](const QStringList &fields) {
                                                 m_dirty = true;
                                                 if (i < m_written.size())
                                                     m_written[i].unite(QSet<QString>(fields.begin(), fields.end()));
                                             }));
        }
    }
    for (const QVTTable &t : now) {
        const QVTModel m = t.model();
        if (m.isUpdating() || m.observersLocked() || m.mode() != qmNormal) {
            m_reset = true; // what is held back is not known yet
            return true;
        }
    }
    return m_dirty;
}

void TableChangeWatch::markSeen()
{
    m_dirty = m_reset = false;
    clearWritten();
}

void TableChangeWatch::clearWritten()
{
    m_written.clear();
    for (int i = 0; i < m_names.size(); ++i)
        m_written.append(QSet<QString>());
}

QSet<QString> TableChangeWatch::writtenFields(const QString &tableName) const
{
    const int i = m_names.indexOf(tableName);
    return i >= 0 && i < m_written.size() ? m_written.at(i) : QSet<QString>();
}
