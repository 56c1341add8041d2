/*
 * Creates the project tables in memory and makes them, together with an element manager, the ones
 * that global lookups find while a QuantityModel lives. The adding methods write records into
 * those tables, and the element methods build Edo objects that refer to the records by floor,
 * type, specialty and segment id. Because the lookups and the manager pointer are global, two
 * models must not be in use at once, and one has to exist before code that looks up tables runs.
 */
#include "QuantityModelFixture.h"

#include <CommonServices.h>
#include <IntegrationTables.h>

namespace quantitytest {

using tabletest::Field;

// Keeps the manager pointer found at the start so that the destructor can put it back.
QuantityModel::QuantityModel() : m_previous(EdoManager::s_pSelf)
{
    buildings = tables.addTable("building", {{"name", qdtString}});
    floors = tables.addTable("floor", {{"name", qdtString}, {"building_id", qdtUInt64}});
    types = tables.addTable("element_type", {{"element_type_id", qdtInteger}, {"name", qdtString}});
    specialties = tables.addTable("specialty", {{"name", qdtString}});
    typeQuantities = tables.addTable("element_type_quantity", {{"element_type_id", qdtInteger}, {"code", qdtString},
                                                               {"is_enable_sum", qdtBoolean}});
    // parent_id points into the same table, which makes the tasks a tree.
    schedule = tables.addTable("schedule", {Field("parent_id", qdtUInt64, qfkForeignKey, "schedule"),
                                            {"name", qdtString}, {"gantt_row", qdtInteger},
                                            {"start_date_plan", qdtDateTime}, {"end_date_plan", qdtDateTime},
                                            {"duration_plan", qdtFloat}, {"duration_unit", qdtString},
                                            {"start_date_expect", qdtDateTime}, {"end_date_expect", qdtDateTime},
                                            {"start_date_real", qdtDateTime}, {"end_date_real", qdtDateTime},
                                            {"duration_real", qdtFloat}});
    scheduleEdo = tables.addTable("schedule_edo", {{"edo_id", qdtUInt64}, {"schedule_id", qdtUInt64}});
    tables.ready();
    QVTDatabase db = tables.db;
    // The lambda holds its own database handle rather than this. Both lookups get the same
    // function, so code using either one sees the same tables.
    auto lookup = [db](const QString &name) { return db.tables().find(name); };
    CommonServices::setTableLookup(lookup);
    setProjectTableSource(lookup);
    EdoManager::s_pSelf = &manager;
}

QuantityModel::~QuantityModel()
{
    // The globals are reset in the destructor's body, which runs before the tables and the manager
    // are destroyed, so none of them is left pointing at a dead member.
    CommonServices::setTableLookup(nullptr);
    setProjectTableSource({});
    EdoManager::s_pSelf = m_previous;
}

quint64 QuantityModel::building(quint64 id, const QString &name)
{
    tables.add(buildings, id, {{"name", name}});
    return id;
}

quint64 QuantityModel::floor(quint64 id, quint64 building, const QString &name)
{
    tables.add(floors, id, {{"name", name}, {"building_id", QVariant::fromValue(building)}});
    return id;
}

void QuantityModel::elementType(int typeId, const QString &name)
{
    // The record id comes from m_next and is not the type id, which has a field of its own. Types,
    // summable kinds and task links share this counter, which starts at 900000.
    tables.add(types, m_next++, {{"element_type_id", typeId}, {"name", name}});
}

void QuantityModel::specialty(quint64 id, const QString &name)
{
    tables.add(specialties, id, {{"name", name}});
}

void QuantityModel::summable(int typeId, const QString &code)
{
    tables.add(typeQuantities, m_next++, {{"element_type_id", typeId}, {"code", code}, {"is_enable_sum", true}});
}

QVTRecord QuantityModel::task(quint64 id, quint64 parent, const QString &name)
{
    // A parent of 0 means a root task: parent_id is left out of the record rather than stored as
    // 0.
    QVariantMap values{{"name", name}};
    if (parent)
        values.insert("parent_id", QVariant::fromValue(parent));
    return tables.add(schedule, id, values);
}

void QuantityModel::taskEdo(quint64 task, quint64 edo)
{
    tables.add(scheduleEdo, m_next++, {{"edo_id", QVariant::fromValue(edo)}, {"schedule_id", QVariant::fromValue(task)}});
}

Edo *QuantityModel::element(EDOID id, quint64 floor, int typeId, int specialtyId, const QString &typeName,
                            const QString &specialtyName)
{
    auto *e = new Edo(id, floor);
    e->setTypeId(typeId);
    e->setSpecialtyId(specialtyId);
    e->setTypeName(typeName);
    e->setSpecialtyName(specialtyName);
    manager.addEdo(e);
    return e;
}

Edo *QuantityModel::slice(Edo *whole, EDOID id, quint64 segment, float percent)
{
    // Takes over floor, type, specialty and names as they are now; later changes to the whole do
    // not reach the slice. Quantities and specification are not copied, so a slice has none of its
    // own unless a test sets them.
    auto *s = new Edo(id, whole->floorID());
    s->setTypeId(whole->elementTypeID());
    s->setSpecialtyId(whole->specialtyID());
    s->setTypeName(whole->typeName());
    s->setSpecialtyName(whole->specialtyName());
    s->setSegmentId(segment);
    // The share is a fraction, so 0.3 stands for 30 percent of the whole.
    s->setPercent(percent);
    // The slice has to be known in both places: to its whole, for dividing quantities, and to the
    // manager, as an element of its own.
    whole->addSliceEdo(s);
    manager.addEdo(s);
    return s;
}

Edo *QuantityModel::child(Edo *parent, EDOID id, int typeId, int specialtyId)
{
    // Holding the elements by pointer keeps the returned address valid when the vector grows. The
    // parent gets a plain pointer, so the child lives as long as this model.
    m_children.push_back(std::make_unique<Edo>(id, parent->floorID()));
    Edo *c = m_children.back().get();
    c->setTypeId(typeId);
    c->setSpecialtyId(specialtyId);
    parent->addChild(c);
    return c;
}

void QuantityModel::quantity(Edo *edo, const QString &code, const QString &name, const QString &unit, double value)
{
    // Works on a copy that is set back at the end. A second call with the same code replaces the
    // first, which the row tests use to set a quantity to zero.
    QMap<QString, EdoQuantity> q = edo->getQuantity();
    EdoQuantity item;
    item.code = code;
    item.name = name;
    item.unit = unit;
    item.value = value;
    q.insert(code, item);
    edo->setQuantity(q);
}

void QuantityModel::bar(Edo *edo, int type, int cls, const QString &grade, double diameter, int joint, int count,
                        double joints, double weight)
{
    // Unlike quantity(), this appends, so equal bars are kept side by side. The joints argument is
    // a factor per bar: 3 bars with 2.0 stand for 6 joints.
    QVector<EdoBarQuantity> bars = edo->getBarQuantity();
    EdoBarQuantity b;
    b.typeCode = type;
    b.classCode = cls;
    b.grade = grade;
    b.diameter = diameter;
    b.jointTypeCode = joint;
    b.count = count;
    b.multiplier = joints;
    b.weight = weight;
    bars.append(b);
    edo->setBarQuantity(bars);
}

} // namespace quantitytest
