#pragma once
// A template project with buildings, floors, flow segments, systems,
// elements (with slices) in the project's element manager and tasks of
// the construction schedule, for the relation tests.
#include "SchemeFixture.h"

#include <QVTModel.h>
#include <QVTRecord.h>

namespace relationtest {
// Adds the tables segment_group, segment, segment_element, system and
// floor_system to the model's database "DB" where they are missing.
void addSegmentTables(QVTModel model);
} // namespace relationtest

class RelationFixture : public SchemeFixture
{
protected:
    void SetUp() override;

    // The segment and system tables (relationtest::addSegmentTables).
    void addSegmentTables();
    quint64 segmentGroup(const QString &name, int order, quint64 parentId = 0);
    quint64 segment(quint64 groupId, const QString &name, int order);
    quint64 system(quint64 id, quint64 specialtyId, const QString &name, int order, quint64 parentId = 0);
    void floorSystem(quint64 floorId, quint64 systemId);

    // An element in a flow segment (segment 0: none).
    Edo *segmentElement(quint64 id, quint64 floorId, int type, quint64 segmentId, const QString &segmentName,
                        quint64 systemId = 0);
    // A slice of the element, filed with it.
    Edo *slice(Edo *whole, quint64 id, quint64 segmentId, const QString &segmentName);

    // A construction task (relate_state and scheme null unless given).
    QVTRecord plainTask(const QString &name, quint64 parentId = 0, int row = 1);
    QVTRecord relation(const QVTRecord &task, const Edo *edo, quint64 scheme = 0);
    quint64 scheme(const QString &name);
    // "edo_id" values of the task's relations, ascending.
    QList<quint64> relatedIds(const QVTRecord &task);
};
