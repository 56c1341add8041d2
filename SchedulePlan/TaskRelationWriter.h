#pragma once
// Writes the element relations of construction tasks: the pending sets of
// the relation dialog, the removal of a task's relations and the segment
// summary "relate_segment_info". Every write runs in one transaction of
// the table engine; a failure rolls it back and reports the engine's text.
#include "RelationSets.h"

#include <QHash>
#include <QPair>
#include <QSet>
#include <QString>
#include <QVTRecord.h>
#include <QVTRecordList.h>
#include <QVTTable.h>
#include <QVector>

class Edo;
class EdoManager;

namespace TaskRelationWriter {

struct Result
{
    bool ok = true;
    QString error;
    // The tasks whose relations changed (the written task at most once).
    QVTRecordList changed = QVTRecordList::create();
};

// Makes schedule_edo records (field positions looked up once).
class RelationRecordMaker
{
public:
    explicit RelationRecordMaker(const QVTTable &relations);
    QVTRecord make(quint64 taskId, quint64 scheme, quint64 edoId, quint64 floor, int type, const QString &name) const;

private:
    QVTTable m_relations;
    int m_task, m_edo, m_scheme, m_floor, m_type, m_name;
};

// Whether the element may stay related in the mode (1 flow segment: no
// element with slices; 2 building floor: no slice).
bool fitsMode(const Edo *edo, int mode);

// The id of the first display scheme, 0 when there is none.
quint64 firstDisplayScheme();

// Writes the sets for the task with the relation mode: new relations,
// take-overs (the other task's record goes, a new one is made), cancels,
// the misfits of a changed mode, relate_state, the first scheme when the
// task has none and the segment summary.
Result saveTaskRelations(QVTRecord task, const RelationSets &sets, int mode, bool placedModified);

// Removes every relation of the task and empties its relation fields.
Result clearTaskRelations(const QVector<QVTRecord> &tasks);

// Element count per (flow segment, element type) of the model; only for
// the keys listed when a list is given.
using SegmentTypeCounts = QHash<QPair<quint64, int>, int>;
SegmentTypeCounts segmentTypeCounts(EdoManager *manager, const QSet<QPair<quint64, int>> *only = nullptr);

// The summary text of a task: for relate state 1 the segments with the
// element types the task covers completely ("seg,type,type;seg,type"),
// otherwise empty. Entries and types are in ascending id order.
QString segmentInfoText(const QVTRecord &task, const SegmentTypeCounts &model, EdoManager *manager);

// Writes the summary of the tasks (in the caller's transaction, if any).
void writeSegmentInfo(const QVector<QVTRecord> &tasks, EdoManager *manager);

// Appends the decimal digits of the value, as QString::number writes them.
void appendDecimal(QString &out, quint64 value);
void appendDecimal(QString &out, qint64 value);

} // namespace TaskRelationWriter
