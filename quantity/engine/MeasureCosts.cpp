/*
 * Prices the measure formulas of bill items by setting six variables, each a unit rate times a
 * quantity, and evaluating the formula text. measureCost does this at once for one bill item.
 * collectBillMeasureCosts only adds the scaled rates to entries shared by many bill items, so
 * evaluateMeasureEntries has to run after the last of those calls to turn the sums into costs.
 * Between beginMeasureMemo and endMeasureMemo both ways keep what they read for each bill item, so
 * rows or rates changed meanwhile are not picked up for items already read.
 */
#include "MeasureCosts.h"

#include "BillResources.h"
#include "EngineProgress.h"
#include "QuantitySources.h"

#include <ElementQtyCalculator.h>
#include <QVTTable.h>

#include <memory>
#include <unordered_map>

using namespace QuantitySources;

namespace {
// The position is the contract: index i here, in kRateFields and in each six-element rates or
// values array means the same variable, so reorder them only together.
const char *const kVariables[6] = {"RGF", "CLF", "JXF", "SBF", "ZCF", "GR"};
const char *const kRateFields[6] = {"unit_labor_rate",    "unit_material_rate",         "unit_machine_rate",
                                    "unit_equipment_rate", "unit_primary_material_rate", "unit_work_day"};
} // namespace

// Works on the text alone: "RGF*15%" becomes "RGF*15*0.01". A second pass finds no percent sign
// and changes nothing, so expressions already converted may go through again.
QString applyPercentRule(const QString &expression)
{
    QString out = expression;
    return out.replace(QLatin1Char('%'), QStringLiteral("*0.01"));
}

void setMeasureVariables(ElementQtyCalculator &calculator, const double values[6])
{
    // Static, so the six strings are built once and not on every evaluation.
    static const QString names[6] = {QLatin1String(kVariables[0]), QLatin1String(kVariables[1]),
                                     QLatin1String(kVariables[2]), QLatin1String(kVariables[3]),
                                     QLatin1String(kVariables[4]), QLatin1String(kVariables[5])};
    for (int i = 0; i < 6; ++i)
        calculator.setVariable(names[i], values[i]);
}

ElementQtyCalculator &measureCalculator()
{
    thread_local ElementQtyCalculator calculator;
    return calculator;
}

void billUnitRates(const QVTRecord &bill, double rates[6])
{
    for (int i = 0; i < 6; ++i)
        rates[i] = bill.asFloat(QLatin1String(kRateFields[i]));
}

namespace {

BillMeasures readBillMeasures(const QVTRecord &bill)
{
    BillMeasures m;
    const QVTRecordList rows = bill.detailRecords(QStringLiteral("measure_bill"), QStringLiteral("~bill_id"));
    // Runs before billUnitRates below, so that the rates copied into the result are the ones
    // present after the refresh.
    refreshBillUnitRates(bill.id64());
    for (const QVTRecord &row : rows) {
        const QVTRecord measure = linkedRecord(row, QStringLiteral("measure_id"), QStringLiteral("bqitem"));
        if (!measure.isNull())
            m.expressions.append(applyPercentRule(measure.asString(QStringLiteral("calc_expr"))));
    }
    billUnitRates(bill, m.rates);
    return m;
}

// What collectBillMeasureCosts adds for a bill item: its unit rates and,
// per measure row, the measure item's entry under its budget file.
struct MeasureItem
{
    // The outer key in MeasureEntryMap; key below is the inner one.
    quint64 file;
    QString key;
    // Holds only descriptive fields and the formula; the sums stay zero, so it can serve as the
    // starting value of a new map entry.
    MeasureCostEntry entry;
};
struct BillMeasureItems
{
    // False when the id has no bqitem record. That result is memoized too, so the failed lookup is
    // not repeated.
    bool found = false;
    double rates[6] = {0, 0, 0, 0, 0, 0};
    QVector<MeasureItem> items;
};

BillMeasureItems readBillMeasureItems(quint64 billId, const QVTTable &measureBill, const QVTTable &bqitem)
{
    BillMeasureItems m;
    const QVTRecordList rows = measureBill.createRecordList(idFilter(QStringLiteral("bill_id"), billId));
    refreshBillUnitRates(billId);
    const QVTRecord bill = bqitem.findByID64(billId);
    if (bill.isNull())
        return m;
    m.found = true;
    billUnitRates(bill, m.rates);
    for (const QVTRecord &row : rows) {
        const QVTRecord measure = linkedRecord(row, QStringLiteral("measure_id"), QStringLiteral("bqitem"));
        // A row whose measure item is gone contributes nothing, but the remaining rows still
        // count.
        if (measure.isNull())
            continue;
        MeasureItem item;
        item.file = measure.asUInt64(QStringLiteral("budget_file_id"));
        item.key = QString::number(measure.id64());
        MeasureCostEntry &e = item.entry;
        e.measureId = measure.id64();
        e.code = measure.asString(QStringLiteral("code"));
        e.wbs = measure.asString(QStringLiteral("wbs"));
        e.name = measure.asString(QStringLiteral("name"));
        e.feature = measure.asString(QStringLiteral("feature"));
        e.unit = measure.asString(QStringLiteral("unit"));
        e.type = measure.asString(QStringLiteral("type"));
        e.calcExpr = measure.asString(QStringLiteral("calc_expr"));
        e.remark = measure.asString(QStringLiteral("remark"));
        m.items.append(item);
    }
    return m;
}

struct MeasureMemo
{
    QVTTable bills, measureBill;
    // memoBillMeasures hands out pointers into this map. A std::unordered_map keeps its elements
    // at their address when it grows, which a QHash does not promise.
    std::unordered_map<quint64, BillMeasures> measures; // entries stay in place
    // Pointers into this hash are used only within one collectBillMeasureCosts call, with no
    // insertion in between.
    QHash<quint64, BillMeasureItems> items;
};
std::unique_ptr<MeasureMemo> openMeasureMemo;

} // namespace

// Replaces a memo that is already open, which ends the life of pointers taken from it. Runs do not
// nest: one endMeasureMemo closes whatever is open.
void beginMeasureMemo()
{
    openMeasureMemo = std::make_unique<MeasureMemo>();
    openMeasureMemo->bills = consultTable(QStringLiteral("bqitem"));
    openMeasureMemo->measureBill = consultTable(QStringLiteral("measure_bill"));
}

void endMeasureMemo()
{
    openMeasureMemo.reset();
}

const BillMeasures *memoBillMeasures(const QVTRecord &bill)
{
    if (bill.isNull() || !openMeasureMemo || bill.table() != openMeasureMemo->bills)
        return nullptr;
    auto it = openMeasureMemo->measures.find(bill.id64());
    if (it == openMeasureMemo->measures.end())
        it = openMeasureMemo->measures.emplace(bill.id64(), readBillMeasures(bill)).first;
    return &it->second;
}

// With rates 10 for RGF and 20 for CLF, quantity 3 and the formula "(RGF+CLF)*5*0.01", the
// variables become 30 and 60 and the formula adds 4.5. Without formulas the cost is 0.
double measureCost(const BillMeasures &m, double quantity)
{
    ElementQtyCalculator &calculator = measureCalculator();
    double cost = 0.0;
    for (const QString &expression : m.expressions) {
        double values[6];
        for (int i = 0; i < 6; ++i)
            values[i] = m.rates[i] * quantity;
        setMeasureVariables(calculator, values);
        calculator.setExpression(expression);
        cost += calculator.evaluate();
    }
    return cost;
}

double measureCost(const QVTRecord &bill, double quantity)
{
    if (bill.isNull())
        return 0.0;
    if (const BillMeasures *m = memoBillMeasures(bill))
        return measureCost(*m, quantity);
    return measureCost(readBillMeasures(bill), quantity);
}

void collectBillMeasureCosts(quint64 billId, double quantity, MeasureEntryMap &out)
{
    const MeasureMemo *memo = openMeasureMemo.get();
    const QVTTable measureBill = memo ? memo->measureBill : consultTable(QStringLiteral("measure_bill"));
    const QVTTable bqitem = memo ? memo->bills : consultTable(QStringLiteral("bqitem"));
    if (measureBill.isNull() || bqitem.isNull())
        return;
    // Keeps the freshly read data alive while m points to it when no memo is open.
    BillMeasureItems read;
    const BillMeasureItems *m = nullptr;
    if (openMeasureMemo && bqitem == openMeasureMemo->bills) {
        auto it = openMeasureMemo->items.find(billId);
        if (it == openMeasureMemo->items.end())
            it = openMeasureMemo->items.insert(billId, readBillMeasureItems(billId, measureBill, bqitem));
        m = &it.value();
    } else {
        read = readBillMeasureItems(billId, measureBill, bqitem);
        m = &read;
    }
    if (!m->found)
        return;
    const double *rates = m->rates;
    for (const MeasureItem &item : m->items) {
        QMap<QString, MeasureCostEntry> &entries = out[item.file];
        auto it = entries.find(item.key);
        // The first bill item to reach a measure item supplies the text fields; later ones only
        // add to the sums. Rates 10 and 5 with quantities 3 and 4 leave 50.
        if (it == entries.end())
            it = entries.insert(item.key, item.entry);
        it->labour += rates[0] * quantity;
        it->material += rates[1] * quantity;
        it->machine += rates[2] * quantity;
        it->equipment += rates[3] * quantity;
        it->primaryMaterial += rates[4] * quantity;
        it->workDays += rates[5] * quantity;
    }
}

void evaluateMeasureEntries(MeasureEntryMap &entries, ElementQtyCalculator &calculator, EngineProgress *progress)
{
    int done = 0;
    for (auto file = entries.begin(); file != entries.end(); ++file) {
        for (auto it = file->begin(); it != file->end(); ++it) {
            // Pulses on every 64th entry. Without a progress object the count does not advance
            // either.
            if (progress && (++done & 63) == 0)
                progress->pulse();
            // The calculator belongs to the caller and may hold other variables, unlike the one
            // from measureCalculator.
            calculator.clearVariables();
            const double values[6] = {it->labour,          it->material, it->machine, it->equipment,
                                      it->primaryMaterial, it->workDays};
            setMeasureVariables(calculator, values);
            it->calcExpr = applyPercentRule(it->calcExpr);
            calculator.setExpression(it->calcExpr);
            it->cost = calculator.evaluate();
        }
    }
}
