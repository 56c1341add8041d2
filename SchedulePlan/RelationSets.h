#pragma once
// The pending element relations of one item (a task or a tracking item)
// while the relation dialog shows it, keyed by element id. The owner fills
// the stored records; relate, take-over and cancel move ids between the
// sets and write no record.
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QVTRecord.h>

class Edo;

class RelationSets
{
public:
    using EdoId = quint64;
    using FloorId = quint64;

    // Elements related since the load, without records yet (not owned).
    QHash<EdoId, Edo *> m_newEdos;
    // Stored records of the current item.
    QHash<EdoId, QVTRecord> m_curRelates;
    // Records of the current item whose relation was cancelled.
    QHash<EdoId, QVTRecord> m_removedRelates;
    // Stored records of other items.
    QHash<EdoId, QVTRecord> m_otherRelates;
    // Item name per element of the loaded records.
    QHash<EdoId, QString> m_itemNames;
    // Records of other items taken over for the current item.
    QHash<EdoId, QVTRecord> m_takenRelates;
    // A relate or cancel touched the sets; never reset.
    bool m_relationsChanged = false;

    // Relates the elements: those other items hold are handed back in
    // held (for the take-over question) and not counted; the rest count.
    int relate(const QList<Edo *> &edos, QList<Edo *> *held);
    // Takes the records of other items over; returns how many were there.
    int takeOver(const QList<EdoId> &ids);
    // Cancels the relations of the ids; true when one was cancelled.
    bool cancel(const QList<EdoId> &ids);
    // Empties every set but the item names.
    void clear();

    // The current item's elements by floor: its records, the taken-over
    // records and the new elements.
    QHash<FloorId, QSet<EdoId>> relatedByFloor() const;
    // The ids of those elements.
    QSet<EdoId> relatedIds() const;
};
