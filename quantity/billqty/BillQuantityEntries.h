#pragma once
// Bill-quantity entries of one model element: one entry per bill item,
// segment and floor, collected once per flow segment and once for the
// element as a whole, with the resource and measure entries of the same
// bill items.
#include <BillResources.h>
#include <ElementBillQuantities.h>
#include <MeasureCosts.h>
#include <SegmentShares.h>

#include <QMap>
#include <QString>

class EngineProgress;

class Edo;

struct BillQuantityEntry
{
    quint64 billId = 0;
    quint64 segmentId = 0;
    QString segmentName;
    quint64 floorId = 0;
    QString buildingName;
    QString floorName;
    quint64 specialtyId = 0;
    QString specialtyName;
    QString elementTypeName;
    QString code, name, wbs, feature, unit, type;
    double quantity = 0.0;
    double modelQuantity = 0.0;
    double slicedModelQuantity = 0.0;
    double price = 0.0;
    double amount = 0.0;
    QString quantityExpr;
};

// budget_file_id of the bill item -> entry key -> entry.
using BillEntryMap = QMap<quint64, QMap<QString, BillQuantityEntry>>;

// The three entry maps of one set (per segment or whole).
struct BillEntrySet
{
    BillEntryMap bills;
    ResourceEntryMap resources;
    MeasureEntryMap measures;
};

// What one collector call knows of the element.
struct BillEntryElement
{
    const Edo *edo = nullptr;
    QString elementTypeName;
    quint64 floorId = 0;
    QString floorName;
    QString buildingName;
    quint64 specialtyId = 0;
    QString specialtyName;
};

// The measure entries of a set are evaluated over their sums by
// evaluateMeasures once the set is complete; evaluating them after every
// element gives the same costs.
void evaluateMeasures(BillEntrySet &set, EngineProgress *progress = nullptr);

// Option keys: "SelectedSegment" (QList<quint64>), "ScheduleSegment" and
// "ContracthashEdoSeg" (SegmentIdMultiMap), "SystemType", "ResourceType"
// (QList<int>).
bool collectElementBillQuantities(BillEntrySet &perSegment, BillEntrySet &whole, const Edo &edo,
                                  const QStringList &summableKeys, const CalcOptions &options,
                                  const QString &keyField, const BillModelTotals &totals);

void collectModelBillEntries(BillEntrySet &set, const Edo &edo, const SegmentShares &segments,
                             const QList<int> *resourceTypes, const BillEntryElement &element,
                             const QString &keyField, const BillModelTotals &totals, const QStringList &summableKeys,
                             const QVTRecordList &relations);
void collectRebarBillEntries(BillEntrySet &set, const Edo &edo, const SegmentShares &segments,
                             const QList<int> *resourceTypes, const BillEntryElement &element,
                             const QString &keyField, const BillModelTotals &totals);
