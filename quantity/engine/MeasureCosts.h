#pragma once
// Measure costs of bill items: measure expressions over the bill items'
// unit rates times quantities ("RGF", "CLF", "JXF", "SBF", "ZCF", "GR").
#include <QMap>
#include <QString>
#include <QVector>
#include <QVTRecord.h>

class ElementQtyCalculator;
class EngineProgress;

struct MeasureCostEntry
{
    quint64 measureId = 0;
    QString code, name, wbs, feature, unit, type;
    double labour = 0.0;
    double material = 0.0;
    double machine = 0.0;
    double equipment = 0.0;
    double primaryMaterial = 0.0;
    double workDays = 0.0;
    QString calcExpr;
    double cost = 0.0;
    QString remark;
};

// budget_file_id of the measure item -> decimal measure item id -> entry.
using MeasureEntryMap = QMap<quint64, QMap<QString, MeasureCostEntry>>;

// Every "%" becomes "*0.01".
QString applyPercentRule(const QString &expression);

// The six measure variables set on the calculator.
void setMeasureVariables(ElementQtyCalculator &calculator, const double values[6]);
// The calculator of the measure formulas of this thread: it only ever holds
// the six rate variables, each set before every evaluation, so it needs no
// clearing and keeps the formulas it parsed.
ElementQtyCalculator &measureCalculator();

// The bill item's six unit rates, in the order of the measure variables.
void billUnitRates(const QVTRecord &bill, double rates[6]);

// The cost of all measure rows of the bill item for the quantity.
double measureCost(const QVTRecord &bill, double quantity);

// A bill item's measure formulas (after the percent rule), in row order,
// and its unit rates.
struct BillMeasures
{
    QVector<QString> expressions;
    double rates[6];
};
// The memo's entry of the bill item, read on first use; null when no
// BillItemRun is open or the item is not of its table. It lasts while the
// run does.
const BillMeasures *memoBillMeasures(const QVTRecord &bill);
// measureCost over measures read already.
double measureCost(const BillMeasures &measures, double quantity);

// The memo of measure rows and rates that a BillItemRun keeps.
void beginMeasureMemo();
void endMeasureMemo();

// Adds the bill item's rates times the quantity into the entries of its
// measure items.
void collectBillMeasureCosts(quint64 billId, double quantity, MeasureEntryMap &out);

// Evaluates every entry over its sums; the expression kept is the one
// after the percent rule.
// progress (may be null) is pulsed along.
void evaluateMeasureEntries(MeasureEntryMap &entries, ElementQtyCalculator &calculator,
                            EngineProgress *progress = nullptr);
