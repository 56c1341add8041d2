/*
 * Fills the open project with linked tracking rows for tests. Every row goes through the
 * file-local add(), which looks the table up in MirelProject::instance(), writes the fields,
 * appends the record and returns it. The id64() of one record becomes the key passed to the next
 * call, so parents are made before their children. buildStandardSet() runs such a chain and keeps
 * the main ids in member fields for tests to read.
 */
#include "TrackingData.h"

#include "QvtFields.h"

#include <MirelProject.h>
#include <QvtFields.h>
#include <QVTTable.h>
#include <QVTTypes.h>

namespace testsupport {

namespace {

// The type of each QVariant, not that of the table's column, picks the setter, so callers must
// pass the C++ type the field is meant to take.
QVTRecord add(const char *tableName, std::initializer_list<std::pair<const char *, QVariant>> values)
{
    // The table has to be in the project already; for building and floor rows, addFloorTables()
    // has to run before.
    QVTTable t = MirelProject::instance()->table(QLatin1String(tableName));
    Q_ASSERT(!t.isNull());
    QVTRecord r = t.newRecord();
    for (const auto &v : values) {
        const QString field = QLatin1String(v.first);
        // A plain 1 arrives as Int and true as Bool; a QString, like any type without a case,
        // falls to the default and is stored as text.
        switch (v.second.type()) {
        case QVariant::Bool: r.setAsBoolean(field, v.second.toBool()); break;
        case QVariant::Int: r.setAsInteger(field, v.second.toInt()); break;
        case QVariant::LongLong: r.setAsInt64(field, v.second.toLongLong()); break;
        case QVariant::ULongLong: r.setAsUInt64(field, v.second.toULongLong()); break;
        default: r.setAsString(field, v.second.toString()); break;
        }
    }
    // The fields are set before the append, and the same record is returned so that callers can
    // take its id64() as a key for child rows.
    t.append(r);
    return r;
}

// Wraps a key as ULongLong so that add() stores it with setAsUInt64.
QVariant id(quint64 v) { return QVariant::fromValue<qulonglong>(v); }

} // namespace

QVTRecord TrackingData::addRow(const char *tableName, std::initializer_list<std::pair<const char *, QVariant>> values)
{
    return add(tableName, values);
}

// One table holds items, stages and procedures: craft_type tells them apart and parent_id builds
// the tree, with 0 for an item at the top. responsibleIds is a comma-separated list of user ids,
// such as "u1,u2".
QVTRecord TrackingData::addCraft(const QString &name, const QString &craftType, quint64 parentId, int orderNo,
                                 const QString &responsibleIds)
{
    return add("craft_library", {{"name", name}, {"craft_type", craftType}, {"parent_id", id(parentId)},
                                 {"order_no", orderNo}, {"responsible_ids", responsibleIds}});
}

QVTRecord TrackingData::addMember(const QString &name, const QString &userCloudId, bool removed)
{
    return add("project_member", {{"name", name}, {"user_cloud_id", userCloudId}, {"is_delete", removed}});
}

QVTRecord TrackingData::addPlan(const QString &name, quint64 itemId, int orderNo)
{
    return add("matter_track", {{"name", name}, {"craft_id", id(itemId)}, {"type", QStringLiteral("桩基")},
                                {"order_no", orderNo}, {"is_checked", true}});
}

// orderNo fills three fields at once, so a component added with 2 has order_no, plan_no and
// real_no all equal to 2.
QVTRecord TrackingData::addComponent(quint64 planId, const QString &name, int orderNo, const QString &type)
{
    return add("matter_track_detail", {{"matter_track_id", id(planId)}, {"name", name}, {"type", type},
                                       {"order_no", orderNo}, {"plan_no", orderNo}, {"real_no", orderNo}});
}

QVTRecord TrackingData::addElement(quint64 componentId, quint64 edoId, const QString &edoName)
{
    return add("matter_track_detail_edo", {{"matter_track_detail_id", id(componentId)}, {"edo_id", id(edoId)},
                                           {"edo_name", edoName}});
}

QVTRecord TrackingData::addProcedureRow(quint64 componentId, quint64 procedureId, const QString &trackUser)
{
    return add("matter_track_detail_procedure", {{"matter_track_detail_id", id(componentId)},
                                                 {"craft_procedure_id", id(procedureId)}, {"track_user", trackUser}});
}

QVTRecord TrackingData::addExpandColumn(quint64 itemId, const QString &name, int type, int orderNo)
{
    return add("matter_track_expand_column", {{"craft_id", id(itemId)}, {"name", name}, {"type", type}, {"order_no", orderNo}});
}

QVTRecord TrackingData::addExpandValue(quint64 componentId, quint64 columnId, const QString &value)
{
    return add("matter_track_detail_expand_data", {{"matter_track_detail_id", id(componentId)},
                                                   {"expand_column_id", id(columnId)}, {"value", value}});
}

QVTRecord TrackingData::addDrawing(quint64 planId, quint64 floorId, const QString &fileName)
{
    return add("matter_track_dwg", {{"matter_track_id", id(planId)}, {"floor_id", id(floorId)}, {"file_name", fileName}});
}

// Writes two rows, the point first because the relation row needs its id. Only the point is
// returned. procedureId is a craft_library id and lands in craft_id.
QVTRecord TrackingData::addControlPoint(const QString &name, quint64 procedureId)
{
    QVTRecord point = add("control_point", {{"name", name}});
    add("craft_control_point_relation", {{"craft_id", id(procedureId)}, {"control_point_id", id(point.id64())}});
    return point;
}

QVTRecord TrackingData::addControlPointItem(quint64 controlPointId, const QString &name, int arrayNum)
{
    return add("control_point_item", {{"control_point_id", id(controlPointId)}, {"name", name}, {"array_num", arrayNum}});
}

// Takes the id of a procedure row from addProcedureRow(), not the craft id that addControlPoint()
// takes.
QVTRecord TrackingData::addRecordedControlPoint(quint64 procedureRowId, quint64 controlPointId)
{
    return add("matter_track_control_point", {{"matter_track_detail_procedure_id", id(procedureRowId)},
                                              {"control_point_id", id(controlPointId)}});
}

QVTRecord TrackingData::addReport(quint64 itemId, const QString &name)
{
    return add("craft_report", {{"craft_id", id(itemId)}, {"name", name}, {"change_version", 0}});
}

QVTRecord TrackingData::addReportProperty(quint64 reportId, const QString &name)
{
    return add("craft_report_prop", {{"craft_report_id", id(reportId)}, {"name", name}});
}

QVTRecord TrackingData::addReportPropertyValue(quint64 propertyId, qint64 elementTypeCode, quint64 elementTypePropertyId)
{
    return add("craft_report_prop_value", {{"craft_report_prop_id", id(propertyId)}, {"element_type_id", elementTypeCode},
                                           {"element_type_property_id", id(elementTypePropertyId)}});
}

QVTRecord TrackingData::addElementTypeProperty(qint64 elementTypeCode, const QString &code, const QString &name)
{
    return add("element_type_property", {{"element_type_id", elementTypeCode}, {"code", code}, {"name", name}});
}

// Run this before addBuilding() and addFloor(), which write order_no; the tables of
// addPlaceTables() have no such field. Both methods define building and floor, so a project takes
// one or the other.
void TrackingData::addFloorTables()
{
    QVTModel model = MirelProject::instance()->mainModel();
    addTable(model, QStringLiteral("building"), [](QVTTable t) {
        addField(t, qfkPrimaryKey, QStringLiteral("id"), qdtUInt64);
        addField(t, qfkData, QStringLiteral("name"), qdtString);
        addField(t, qfkData, QStringLiteral("order_no"), qdtInteger);
    });
    addTable(model, QStringLiteral("floor"), [](QVTTable t) {
        addField(t, qfkPrimaryKey, QStringLiteral("id"), qdtUInt64);
        addField(t, qfkData, QStringLiteral("building_id"), qdtUInt64);
        addField(t, qfkData, QStringLiteral("name"), qdtString);
        addField(t, qfkData, QStringLiteral("order_no"), qdtInteger);
    });
}

QVTRecord TrackingData::addBuilding(quint64 buildingId, const QString &name, int orderNo)
{
    return add("building", {{"id", id(buildingId)}, {"name", name}, {"order_no", orderNo}});
}

QVTRecord TrackingData::addFloor(quint64 floorId, quint64 buildingId, const QString &name, int orderNo)
{
    return add("floor", {{"id", id(floorId)}, {"building_id", id(buildingId)}, {"name", name}, {"order_no", orderNo}});
}

void TrackingData::addPlaceTables()
{
    QVTModel m = MirelProject::instance()->mainModel();
    for (const char *name : {"segment", "building"})
        addTable(m, QLatin1String(name), [](QVTTable t) {
            addField(t, qfkPrimaryKey, "id", qdtUInt64);
            addField(t, qfkData, "name", qdtString);
        });
    addTable(m, "floor", [](QVTTable t) {
        addField(t, qfkPrimaryKey, "id", qdtUInt64);
        addField(t, qfkData, "building_id", qdtUInt64);
        addField(t, qfkData, "name", qdtString);
    });
}

// Call it once per object: procedureIds and componentIds are appended to, while columnIds and the
// single ids are overwritten, so after a second call the lists would mix two sets.
void TrackingData::buildStandardSet()
{
    itemId = addCraft(QStringLiteral("桩基跟踪"), QStringLiteral("TrackItem")).id64();
    otherItemId = addCraft(QStringLiteral("钢筋跟踪"), QStringLiteral("TrackItem"), 0, 2).id64();
    // procedureIds ends up in tree order: 放样 at index 0 directly under the item, then 钻孔 and 灌注
    // under the stage. The control point below relies on these positions.
    procedureIds.append(addCraft(QStringLiteral("放样"), QStringLiteral("Procedure"), itemId, 1, QStringLiteral("u1")).id64());
    stageId = addCraft(QStringLiteral("施工"), QStringLiteral("Stage"), itemId, 2).id64();
    procedureIds.append(addCraft(QStringLiteral("钻孔"), QStringLiteral("Procedure"), stageId, 1, QStringLiteral("u1,u2")).id64());
    procedureIds.append(addCraft(QStringLiteral("灌注"), QStringLiteral("Procedure"), stageId, 2).id64());
    // The ids below the second item stay local, so its procedure gets no rows in the plan's
    // components.
    const quint64 otherStage = addCraft(QStringLiteral("绑扎"), QStringLiteral("Stage"), otherItemId).id64();
    addCraft(QStringLiteral("验收"), QStringLiteral("Procedure"), otherStage);

    addMember(QStringLiteral("张三"), QStringLiteral("u1"));
    addMember(QStringLiteral("李四"), QStringLiteral("u2"));
    addMember(QStringLiteral("王五"), QStringLiteral("u3"), true);

    // The braced list is evaluated from left to right, so index 0 has order_no 1. The loop below
    // fills the same positions: type 2 gets a date, type 3 a number, type 1 a text.
    columnIds = {addExpandColumn(itemId, QStringLiteral("名称1"), 2, 1).id64(),
                 addExpandColumn(itemId, QStringLiteral("名称2"), 3, 2).id64(),
                 addExpandColumn(itemId, QStringLiteral("备注"), 1, 3).id64()};

    planId = addPlan(QStringLiteral("跟踪计划1"), itemId).id64();
    // For i = 0 the component is 桩1 with order 1 and element 1000, for i = 1 it is 桩2 with order 2
    // and element 1001. With three procedures each, that gives six procedure rows.
    for (int i = 0; i < 2; ++i) {
        const quint64 c = addComponent(planId, QStringLiteral("桩%1").arg(i + 1), i + 1).id64();
        componentIds.append(c);
        addElement(c, 1000 + quint64(i), QStringLiteral("桩%1").arg(i + 1));
        for (quint64 p : procedureIds)
            addProcedureRow(c, p, QStringLiteral("u1"));
        addExpandValue(c, columnIds[0], QStringLiteral("2024-05-01"));
        addExpandValue(c, columnIds[1], QStringLiteral("3.5"));
        addExpandValue(c, columnIds[2], QStringLiteral("abc"));
    }
    addDrawing(planId, 1, QStringLiteral("1.dwg"));
    const QVTRecord point = addControlPoint(QStringLiteral("孔深"), procedureIds[1]);
    addControlPointItem(point.id64(), QStringLiteral("深度"));
    const QVTRecord report = addReport(itemId, QStringLiteral("新建报表"));
    const quint64 prop = addElementTypeProperty(11, QStringLiteral("Length"), QStringLiteral("长度")).id64();
    // The inner call adds the report property and passes its id on. The code 11 matches the one
    // given to the element type property above, so both rows speak of the same type.
    addReportPropertyValue(addReportProperty(report.id64(), QStringLiteral("属性名")).id64(), 11, prop);
}

} // namespace testsupport
