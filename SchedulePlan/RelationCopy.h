#pragma once
// Copies the relation pattern of a task to other tasks on chosen floors:
// each target receives, on its floors, the elements (or slices) whose flow
// segment name and element type match those of the source's elements.
// An element already related to a task of the same display scheme in the
// current plan, or given to an earlier target, is not related again.
#include <QHash>
#include <QSet>
#include <QString>
#include <QVTRecord.h>
#include <QVector>

class Edo;
class EdoManager;

namespace RelationCopy {

// "segmentName-typeId" of an element or slice.
QString segmentKey(const Edo *edo);

// The segment keys of the source task's elements; empty when none of
// them lies in a flow segment.
QSet<QString> sourceKeys(const QVTRecord &source, EdoManager *manager);

// Elements by "floorId-segmentName-typeId" over the model, or over the
// listed floors only.
using FloorIndex = QHash<QString, QVector<Edo *>>;
FloorIndex floorIndex(EdoManager *manager, const QSet<quint64> *floors = nullptr);

struct Target
{
    quint64 taskId = 0;
    QString floorIds; // decimal ids joined by ","
};

struct Result
{
    bool hadKeys = false; // the source had segment keys at all
    bool ok = true;
    QString error;
    int prepared = 0;
    QVector<QVTRecord> changed; // targets that received relations, in order
};

// Copies in one transaction with the targets' relate state, scheme and
// segment summary; a failure rolls back and reports the text.
Result copyToFloors(const QVTRecord &source, const QVector<Target> &targets, EdoManager *manager);

} // namespace RelationCopy
