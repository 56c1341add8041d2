#pragma once
// Project tables and elements for the element quantity tests: floors of
// buildings, element types, specialties, summable quantity kinds, schedule
// tasks with their elements, and elements with slices, segments,
// quantities, rebar and children, filed in an element manager.
#include "TableFixture.h"

#include <Edo.h>
#include <EdoManager.h>

#include <QVector>

namespace quantitytest {

class QuantityModel
{
public:
    QuantityModel();
    ~QuantityModel();
    QuantityModel(const QuantityModel &) = delete;
    QuantityModel &operator=(const QuantityModel &) = delete;

    quint64 building(quint64 id, const QString &name);
    quint64 floor(quint64 id, quint64 building, const QString &name);
    void elementType(int typeId, const QString &name);
    void specialty(quint64 id, const QString &name);
    void summable(int typeId, const QString &code);
    QVTRecord task(quint64 id, quint64 parent, const QString &name);
    void taskEdo(quint64 task, quint64 edo);

    // A whole element filed on the floor (owned by the manager).
    Edo *element(EDOID id, quint64 floor, int typeId, int specialtyId, const QString &typeName = QString(),
                 const QString &specialtyName = QString());
    // A slice of the element in the segment (filed too).
    Edo *slice(Edo *whole, EDOID id, quint64 segment, float percent);
    // A child element (not filed; owned here).
    Edo *child(Edo *parent, EDOID id, int typeId, int specialtyId);
    static void quantity(Edo *edo, const QString &code, const QString &name, const QString &unit, double value);
    static void bar(Edo *edo, int type, int cls, const QString &grade, double diameter, int joint, int count,
                    double joints, double weight);

    tabletest::Model tables;
    QVTTable floors, buildings, types, specialties, typeQuantities, schedule, scheduleEdo;
    EdoManager manager;

private:
    EdoManager *m_previous;
    std::vector<std::unique_ptr<Edo>> m_children;
    quint64 m_next = 900000;
};

} // namespace quantitytest
