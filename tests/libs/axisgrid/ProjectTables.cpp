/*
 * Builds an in-memory QVT model with the axis-grid tables, so that code asking the current project
 * for them needs no project files. makeTables lays out the empty tables, addRow appends the data
 * for the other two fill functions, and a TableProject made from the model then answers lookups by
 * table name. The code relies on QVTTable being a handle on shared data: tables are extended and
 * filled through copies after they have joined the database.
 */
#include "ProjectTables.h"

#include <QvtFields.h>

namespace nettest {

using testsupport::addField;

// The assignment is unconditional, so the project built last is the current one.
TableProject::TableProject(QVTModel model) : m_model(std::move(model)) { s_pSelf = this; }

QVTTable TableProject::getQVTTable(const QString &name) { return m_model.findTable(QStringLiteral("DB"), name); }

Tables makeTables()
{
    Tables t;
    t.model = qvtEngine().createModel(true, EVLEngine());
    // Tables and fields are laid out in design mode; the model goes back to normal mode before it
    // is returned, ready for rows.
    t.model.setMode(qmDesign);
    QVTDatabase db = t.model.New("DB");
    t.model.add(db);
    auto table = [&](const char *name) {
        QVTTable x = db.tables().New(qtkNormal);
        x.setName(name);
        addField(x, qfkPrimaryKey, "id", qdtUInt64);
        db.tables().add(x);
        return x;
    };
    t.axes = table("axis_edo");
    for (const char *f : {"axis_raw_id", "floor_id", "specialty_id", "file_revision_id"}) addField(t.axes, qfkData, f, qdtUInt64);
    addField(t.axes, qfkData, "name", qdtString);
    addField(t.axes, qfkData, "element_type_id", qdtInteger);
    addField(t.axes, qfkData, "content", qdtString);
    t.buildings = table("building");
    t.floors = table("floor");
    addField(t.floors, qfkData, "building_id", qdtUInt64);
    addField(t.floors, qfkData, "order_no", qdtInteger);
    addField(t.floors, qfkData, "architectural_elevation", qdtFloat);
    addField(t.floors, qfkData, "structural_elevation", qdtFloat);
    t.specialties = table("specialty");
    addField(t.specialties, qfkData, "elevation_system", qdtInteger);
    t.model.setMode(qmNormal);
    return t;
}

void addRow(QVTTable t, uint64_t id, std::initializer_list<std::pair<const char *, QVariant>> values)
{
    // Columns not named in values stay unset; a name must match a field given in makeTables.
    QVTRecord r = t.newRecord();
    r.setID64(id);
    for (const auto &[k, v] : values) r.setAsVariant(QString::fromLatin1(k), v);
    t.append(r);
}

void addAxis(Tables &t, uint64_t id, uint64_t raw, uint64_t floor, uint64_t specialty, int type, const std::string &content)
{
    // Revision and name are derived from the id: id 7 gives revision 8 and name "n7".
    addRow(t.axes, id,
           {{"axis_raw_id", QVariant::fromValue<quint64>(raw)}, {"floor_id", QVariant::fromValue<quint64>(floor)},
            {"specialty_id", QVariant::fromValue<quint64>(specialty)}, {"element_type_id", type},
            {"file_revision_id", QVariant::fromValue<quint64>(id + 1)}, {"name", QString("n%1").arg(id)},
            {"content", QString::fromUtf8(content.data(), int(content.size()))}});
}

void addBuildingsAndFloors(Tables &t)
{
    addRow(t.buildings, 1, {});
    addRow(t.buildings, 2, {});
    addRow(t.floors, 10, {{"building_id", QVariant::fromValue<quint64>(1)}, {"order_no", 0},
                          {"architectural_elevation", 3.5}, {"structural_elevation", 3.2}});
    addRow(t.floors, 11, {{"building_id", QVariant::fromValue<quint64>(1)}, {"order_no", 1},
                          {"architectural_elevation", 7.0}, {"structural_elevation", 6.8}});
    // Floor 20 is left without elevations, unlike the floors of building 1.
    addRow(t.floors, 20, {{"building_id", QVariant::fromValue<quint64>(2)}, {"order_no", 0}});
    addRow(t.specialties, 100, {{"elevation_system", 1}});
    addRow(t.specialties, 101, {{"elevation_system", 2}});
}

} // namespace nettest
