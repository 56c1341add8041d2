/*
 * Moves element ids between hashes so that relation changes stay pending and can be undone. relate
 * files an id as new or brings its cancelled record back, and reports elements held by other
 * items, which need a takeOver call before they count as the current item's. cancel sends each id
 * back the way it came. relatedByFloor and relatedIds combine the three sets that make up the
 * current item's relations.
 */
#include "RelationSets.h"

#include <Edo.h>

int RelationSets::relate(const QList<Edo *> &edos, QList<Edo *> *held)
{
    int count = 0;
    for (Edo *edo : edos) {
        if (!edo)
            continue;
        const EdoId id = edo->ID();
        if (m_otherRelates.contains(id)) {
            if (held)
                held->append(edo);
            continue;
        }
        ++count;
        if (m_takenRelates.contains(id) || m_curRelates.contains(id)) {
            m_relationsChanged = true;
        } else if (m_removedRelates.contains(id)) {
            // The stored record returns, so the element is not treated as new. The flag needs no
            // raising here, since the cancel that moved the record out has done so.
            m_curRelates.insert(id, m_removedRelates.take(id));
        } else {
            m_newEdos.insert(id, edo);
            m_relationsChanged = true;
        }
    }
    return count;
}

int RelationSets::takeOver(const QList<EdoId> &ids)
{
    int count = 0;
    for (EdoId id : ids) {
        if (!m_otherRelates.contains(id))
            continue;
        // take removes the id from the other items, so an id listed twice is counted once.
        m_takenRelates.insert(id, m_otherRelates.take(id));
        m_relationsChanged = true;
        ++count;
    }
    return count;
}

bool RelationSets::cancel(const QList<EdoId> &ids)
{
    bool cancelled = false;
    for (EdoId id : ids) {
        // A taken-over record goes back to the other items, and a stored one is kept in
        // m_removedRelates so that relate can restore it. A new element has no record and is
        // simply forgotten.
        if (m_takenRelates.contains(id))
            m_otherRelates.insert(id, m_takenRelates.take(id));
        else if (m_curRelates.contains(id))
            m_removedRelates.insert(id, m_curRelates.take(id));
        else if (!m_newEdos.remove(id))
            continue;
        m_relationsChanged = true;
        cancelled = true;
    }
    return cancelled;
}

void RelationSets::clear()
{
    m_newEdos.clear();
    m_curRelates.clear();
    m_removedRelates.clear();
    m_otherRelates.clear();
    m_takenRelates.clear();
}

QHash<RelationSets::FloorId, QSet<RelationSets::EdoId>> RelationSets::relatedByFloor() const
{
    QHash<FloorId, QSet<EdoId>> out;
    // Records supply floor and element id from their fields; the new elements below have no record
    // and are asked directly.
    for (const QHash<EdoId, QVTRecord> *set : {&m_curRelates, &m_takenRelates})
        for (auto it = set->cbegin(); it != set->cend(); ++it)
            out[it.value().asUInt64(QStringLiteral("floor_id"))].insert(it.value().asUInt64(QStringLiteral("edo_id")));
    for (auto it = m_newEdos.cbegin(); it != m_newEdos.cend(); ++it)
        if (it.value())
            out[it.value()->floorID()].insert(it.value()->ID());
    return out;
}

QSet<RelationSets::EdoId> RelationSets::relatedIds() const
{
    QSet<EdoId> ids;
    for (auto it = m_curRelates.cbegin(); it != m_curRelates.cend(); ++it)
        ids.insert(it.key());
    for (auto it = m_newEdos.cbegin(); it != m_newEdos.cend(); ++it)
        ids.insert(it.key());
    for (auto it = m_takenRelates.cbegin(); it != m_takenRelates.cend(); ++it)
        ids.insert(it.key());
    return ids;
}
