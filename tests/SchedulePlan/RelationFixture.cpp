/*
 * Builds the model data that the relation tests start from and reads the result back. Set-up adds
 * the segment and system tables to the model, and small helpers then append one row each and
 * return its id or record, which the next helper takes as its parent or owner. Elements are Edo
 * objects rather than rows; a schedule_edo row ties one to a task by id. Tables must therefore
 * exist before the first helper runs, and an element and its task before their relation.
 */
#include "RelationFixture.h"

#include <EdoManager.h>
#include <MirelEdoManager.h>
#include <QvtFields.h>

#include <QVT.h>
#include <QVTRecordList.h>

#include <algorithm>

void RelationFixture::SetUp()
{
    // Has to come first, because the tables are added to the model that the base class sets up.
    SchemeFixture::SetUp();
    addSegmentTables();
}

// Needs a database named DB in the model. A table that already exists is left as it is, so a
// second call adds nothing.
void relationtest::addSegmentTables(QVTModel m)
{
    QVTTables tables = m.findDatabase(QStringLiteral("DB")).tables();
    // The tables are defined between this call and the setMode at the end. The early return in add
    // leaves only the lambda, so the closing call is still reached.
    m.setMode(0);
    auto add = [&](const QString &name, const std::function<void(QVTTable)> &fields) {
        if (!tables.find(name).isNull())
            return;
        QVTTable t = tables.New(0);
        t.setName(name);
        testsupport::addField(t, qfkPrimaryKey, QStringLiteral("id"), qdtUInt64);
        fields(t);
        // The table joins the database only after its name, primary key and fields are set.
        tables.add(t);
    };
    add(QStringLiteral("segment_group"), [](QVTTable t) {
        // The key refers to the table being defined, so groups can nest. The system table does the
        // same.
        testsupport::addField(t, qfkForeignKey, QStringLiteral("parent_id"), qdtUInt64, QStringLiteral("segment_group"));
        testsupport::addField(t, qfkData, QStringLiteral("name"), qdtString);
        testsupport::addField(t, qfkData, QStringLiteral("order_no"), qdtInteger);
    });
    add(QStringLiteral("segment"), [](QVTTable t) {
        testsupport::addField(t, qfkForeignKey, QStringLiteral("segment_group_id"), qdtUInt64, QStringLiteral("segment_group"));
        testsupport::addField(t, qfkData, QStringLiteral("name"), qdtString);
        testsupport::addField(t, qfkData, QStringLiteral("order_no"), qdtInteger);
    });
    add(QStringLiteral("segment_element"), [](QVTTable t) {
        testsupport::addField(t, qfkData, QStringLiteral("segment_id"), qdtUInt64);
        testsupport::addField(t, qfkData, QStringLiteral("element_type_id"), qdtInt64);
    });
    add(QStringLiteral("system"), [](QVTTable t) {
        testsupport::addField(t, qfkForeignKey, QStringLiteral("specialty_id"), qdtUInt64, QStringLiteral("specialty"));
        testsupport::addField(t, qfkForeignKey, QStringLiteral("parent_id"), qdtUInt64, QStringLiteral("system"));
        testsupport::addField(t, qfkData, QStringLiteral("name"), qdtString);
        testsupport::addField(t, qfkData, QStringLiteral("order_no"), qdtInteger);
    });
    add(QStringLiteral("floor_system"), [](QVTTable t) {
        testsupport::addField(t, qfkData, QStringLiteral("floor_id"), qdtUInt64);
        testsupport::addField(t, qfkData, QStringLiteral("system_id"), qdtUInt64);
    });
    m.setMode(2);
}

void RelationFixture::addSegmentTables()
{
    relationtest::addSegmentTables(model());
}

quint64 RelationFixture::segmentGroup(const QString &name, int order, quint64 parentId)
{
    QVariantMap values{{QStringLiteral("name"), name}, {QStringLiteral("order_no"), order}};
    // 0 means no parent: the field stays null instead of pointing to a row 0.
    if (parentId)
        values.insert(QStringLiteral("parent_id"), parentId);
    return appendRow(table(QStringLiteral("segment_group")), values).id64();
}

quint64 RelationFixture::segment(quint64 groupId, const QString &name, int order)
{
    return appendRow(table(QStringLiteral("segment")), {{QStringLiteral("segment_group_id"), groupId},
                                                         {QStringLiteral("name"), name},
                                                         {QStringLiteral("order_no"), order}})
        .id64();
}

quint64 RelationFixture::system(quint64 id, quint64 specialtyId, const QString &name, int order, quint64 parentId)
{
    QVTTable systems = table(QStringLiteral("system"));
    QVTRecord r = systems.newRecord();
    // Here the caller chooses the id, so the record is built by hand and gets its id before it is
    // appended.
    r.setID64(id);
    r.setAsUInt64(QStringLiteral("specialty_id"), specialtyId);
    if (parentId)
        r.setAsUInt64(QStringLiteral("parent_id"), parentId);
    r.setAsString(QStringLiteral("name"), name);
    r.setAsInteger(QStringLiteral("order_no"), order);
    systems.append(r);
    return id;
}

void RelationFixture::floorSystem(quint64 floorId, quint64 systemId)
{
    appendRow(table(QStringLiteral("floor_system")), {{QStringLiteral("floor_id"), floorId},
                                                       {QStringLiteral("system_id"), systemId}});
}

Edo *RelationFixture::segmentElement(quint64 id, quint64 floorId, int type, quint64 segmentId,
                                     const QString &segmentName, quint64 systemId)
{
    // The last argument is the type divided by 1000 without the remainder: type 7 gives 0, type
    // 3005 gives 3.
    Edo *edo = element(id, floorId, type, int(type / 1000));
    edo->setName(QStringLiteral("e%1").arg(id));
    // Segment id and name are set on the element directly, so a test needs no row in the segment
    // table.
    edo->setSegmentId(segmentId);
    edo->setSegmentName(segmentName);
    edo->setSystemID(systemId);
    return edo;
}

// The slice takes floor and type from the whole element, so only its id, name and segment are its
// own.
Edo *RelationFixture::slice(Edo *whole, quint64 id, quint64 segmentId, const QString &segmentName)
{
    auto *part = new Edo(id, whole->floorID());
    part->setTypeId(whole->elementTypeID());
    part->setName(QStringLiteral("s%1").arg(id));
    part->setSegmentId(segmentId);
    part->setSegmentName(segmentName);
    // A fixed share, however many slices a test cuts from the element.
    part->setPercent(0.5f);
    // The slice is made known in two places: to its whole element and, as an element of its own,
    // to the manager.
    whole->addSliceEdo(part);
    MirelEdoManager::instance()->addEdo(part);
    return part;
}

// Leaves relate_state, the scheme and the segment summary unset; tests that expect null after a
// save or a rollback depend on this.
QVTRecord RelationFixture::plainTask(const QString &name, quint64 parentId, int row)
{
    QVariantMap values{{QStringLiteral("name"), name}, {QStringLiteral("schedule_type"), 0},
                       {QStringLiteral("gantt_row"), row}};
    if (parentId)
        values.insert(QStringLiteral("parent_id"), parentId);
    return appendRow(table(QStringLiteral("schedule")), values);
}

// Copies floor, type and name from the element as they are now, so later changes to it do not
// reach the row. A scheme of 0 leaves that field null.
QVTRecord RelationFixture::relation(const QVTRecord &task, const Edo *edo, quint64 scheme)
{
    QVariantMap values{{QStringLiteral("schedule_id"), task.id64()},
                       {QStringLiteral("edo_id"), edo->ID()},
                       {QStringLiteral("floor_id"), edo->floorID()},
                       {QStringLiteral("element_type_id"), edo->elementTypeID()},
                       {QStringLiteral("edo_name"), edo->name()}};
    if (scheme)
        values.insert(QStringLiteral("simulate_display_plan_id"), scheme);
    return appendRow(table(QStringLiteral("schedule_edo")), values);
}

quint64 RelationFixture::scheme(const QString &name)
{
    return appendRow(table(QStringLiteral("simulate_display_plan")), {{QStringLiteral("name"), name}}).id64();
}

QList<quint64> RelationFixture::relatedIds(const QVTRecord &task)
{
    QList<quint64> ids;
    for (const QVTRecord &r : task.detailRecords(QStringLiteral("schedule_edo")))
        ids << r.asUInt64(QStringLiteral("edo_id"));
    // Sorted so that a test can compare with a fixed list whatever the row order. Duplicates stay,
    // so an element related twice to the task shows up twice.
    std::sort(ids.begin(), ids.end());
    return ids;
}
