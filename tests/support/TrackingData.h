#pragma once
// Builds item-tracking data in the open project: craft tree, members,
// plans, components with their elements, procedure rows and expand values,
// control points and reports. Every call appends to the project's tables
// and returns the new record.
#include <QString>
#include <QVariant>

#include <initializer_list>
#include <utility>
#include <QVTRecord.h>

namespace testsupport {

class TrackingData
{
public:
    // Appends a row to the project table with the values by field name.
    static QVTRecord addRow(const char *tableName, std::initializer_list<std::pair<const char *, QVariant>> values);

    QVTRecord addCraft(const QString &name, const QString &craftType, quint64 parentId = 0, int orderNo = 1,
                       const QString &responsibleIds = QString());
    QVTRecord addMember(const QString &name, const QString &userCloudId, bool removed = false);
    QVTRecord addPlan(const QString &name, quint64 itemId, int orderNo = 1);
    QVTRecord addComponent(quint64 planId, const QString &name, int orderNo = 1, const QString &type = QStringLiteral("Single"));
    QVTRecord addElement(quint64 componentId, quint64 edoId, const QString &edoName = QString());
    QVTRecord addProcedureRow(quint64 componentId, quint64 procedureId, const QString &trackUser = QString());
    QVTRecord addExpandColumn(quint64 itemId, const QString &name, int type, int orderNo = 1);
    QVTRecord addExpandValue(quint64 componentId, quint64 columnId, const QString &value);
    QVTRecord addDrawing(quint64 planId, quint64 floorId, const QString &fileName);
    QVTRecord addControlPoint(const QString &name, quint64 procedureId);
    QVTRecord addControlPointItem(quint64 controlPointId, const QString &name, int arrayNum = 1);
    QVTRecord addRecordedControlPoint(quint64 procedureRowId, quint64 controlPointId);
    QVTRecord addReport(quint64 itemId, const QString &name);
    QVTRecord addReportProperty(quint64 reportId, const QString &name);
    QVTRecord addReportPropertyValue(quint64 propertyId, qint64 elementTypeCode, quint64 elementTypePropertyId);
    QVTRecord addElementTypeProperty(qint64 elementTypeCode, const QString &code, const QString &name);

    // Tables "building" (id, name, order_no) and "floor" (id, building_id,
    // name, order_no) in the main model; projects from the template lack them.
    void addFloorTables();
    QVTRecord addBuilding(quint64 id, const QString &name, int orderNo = 1);
    QVTRecord addFloor(quint64 id, quint64 buildingId, const QString &name, int orderNo = 1);
    // Adds the tables "segment" and "building" (id, name) and "floor" (id,
    // building_id, name) to the project's main model.
    static void addPlaceTables();

    // A small whole set: item "桩基跟踪" with a procedure directly under it
    // and two under its stage, a second item with its own stage procedure,
    // three members (one removed), plan "跟踪计划1" with two components,
    // their elements, procedure rows, a date, number and text column with
    // values, a drawing, a control point and a report with one property.
    void buildStandardSet();
    quint64 itemId = 0, otherItemId = 0, stageId = 0, planId = 0;
    QList<quint64> procedureIds, componentIds, columnIds;
};

} // namespace testsupport
