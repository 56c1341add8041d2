#include "BillQuantityEntries.h"

#include <BillScopeLookups.h>
#include <ElementQtyCalculators.h>
#include <ElementSelection.h>
#include <QuantitySources.h>
#include <ScheduleQueries.h>

#include <Edo.h>
#include <EngineProgress.h>

#include <QSet>

#include <algorithm>
#include <numeric>
#include <memory>
#include <tuple>

using namespace QuantitySources;

namespace {

// Makes a new entry of the bill item (its texts and numbers from a sibling
// entry of the same item when there is one).
auto entryMaker(const QVTRecord &bill, quint64 segmentId, const QString &segmentName, const BillEntryElement &element,
                const QString &quantityExpr)
{
    return [&bill, segmentId, &segmentName, &element, &quantityExpr](quint64 *file, const BillQuantityEntry *sibling) {
        BillQuantityEntry e;
        e.billId = bill.id64();
        e.segmentId = segmentId;
        e.segmentName = segmentName;
        e.floorId = element.floorId;
        e.buildingName = element.buildingName;
        e.floorName = element.floorName;
        e.specialtyId = segmentId != 0 ? element.specialtyId : 0;
        e.specialtyName = segmentId != 0 ? element.specialtyName : QString();
        e.elementTypeName = element.elementTypeName;
        e.quantityExpr = quantityExpr;
        if (sibling) {
            e.code = sibling->code;
            e.name = sibling->name;
            e.wbs = sibling->wbs;
            e.feature = sibling->feature;
            e.unit = sibling->unit;
            e.type = sibling->type;
            e.quantity = sibling->quantity;
            e.price = sibling->price;
            return e;
        }
        *file = bill.asUInt64(QStringLiteral("budget_file_id"));
        e.code = bill.asString(QStringLiteral("code"));
        e.name = bill.asString(QStringLiteral("name"));
        e.wbs = bill.asString(QStringLiteral("wbs"));
        e.feature = bill.asString(QStringLiteral("feature"));
        e.unit = bill.asString(QStringLiteral("unit"));
        e.type = bill.asString(QStringLiteral("type"));
        e.quantity = bill.asFloat(QStringLiteral("quantity"));
        e.price = bill.asFloat(QStringLiteral("price"));
        return e;
    };
}

BillQuantityEntry &lookupEntry(BillEntryMap &map, const QVTRecord &bill, quint64 segmentId, const QString &segmentName,
                               const BillEntryElement &element, const QString &quantityExpr)
{
    return map.entry(bill.id64(), segmentId, element.floorId, quantityExpr,
                     entryMaker(bill, segmentId, segmentName, element, quantityExpr));
}

// Ranks of distinct ids in the order of their decimal texts.
QHash<quint64, int> decimalTextRanks(const QVector<quint64> &ids)
{
    std::vector<std::pair<QString, quint64>> texts;
    texts.reserve(size_t(ids.size()));
    for (quint64 id : ids)
        texts.emplace_back(QString::number(id), id);
    std::sort(texts.begin(), texts.end());
    QHash<quint64, int> ranks;
    ranks.reserve(ids.size());
    for (size_t i = 0; i < texts.size(); ++i)
        ranks.insert(texts[i].second, int(i));
    return ranks;
}

// The contract budget shares the bill's quantity by the model total; the
// cost budget keeps the evaluated quantity.
double shared(double q, const QVTRecord &bill, double billQuantity, bool contract, const BillModelTotals &totals)
{
    if (!contract)
        return q;
    const double t = totals.value(bill.id64(), 0.0);
    if (t == 0.0)
        return 0.0;
    return billQuantity * (q / t);
}

bool isContractKey(const QString &keyField)
{
    return keyField == QLatin1String("ht_bqitem_id");
}

double plannedStart(const BillEntryElement &element, EDOID id)
{
    if (!element.startRead) {
        element.start = earliestPlannedStart(id);
        element.startRead = true;
    }
    return element.start;
}

void addResourcesAndMeasures(BillEntrySet &set, const QVTRecord &bill, const BillQuantityEntry &entry,
                             const QList<int> *types, const BillEntryElement &element, EDOID id, double q)
{
    // the planned start only goes into new resource entries
    if (billItemHasResources(bill)) {
        ResourceEntryContext c;
        c.specialtyId = element.specialtyId;
        c.segmentId = entry.segmentId;
        c.floorId = element.floorId;
        c.elementTypeName = element.elementTypeName;
        c.specialtyName = element.specialtyName;
        c.segmentName = entry.segmentName;
        c.floorName = element.floorName;
        c.buildingName = element.buildingName;
        c.earliestPlannedStart = plannedStart(element, id);
        collectBillResources(types, c, bill, entry.modelQuantity, entry.slicedModelQuantity, set.resources,
                             &set.resourceIndex);
    }
    collectBillMeasureCosts(bill.id64(), q, set.measures);
}

// The variables of one evaluation set, by their cells in the calculator.
struct VariableSet
{
    std::vector<double *> cells;
    std::vector<double> values;
    void apply() const
    {
        for (size_t i = 0; i < cells.size(); ++i)
            *cells[i] = values[i];
    }
};

template <typename T>
const T *option(const CalcOptions &options, const char *key)
{
    return static_cast<const T *>(options.value(QLatin1String(key), nullptr));
}

} // namespace

std::vector<const BillQuantityEntry *> BillEntryMap::ordered(EngineProgress *progress) const
{
    const auto pulse = [progress](size_t i) {
        if (progress && (i & 4095) == 0)
            progress->pulse();
    };
    // The joined texts compare as their parts do: a decimal id ends at the
    // separator, which sorts before any digit, and an item's texts are the
    // same in all its entries. Bill items rank by budget file, then text.
    QHash<quint64, quint64> fileOfBill;
    QSet<quint64> segments, floors;
    for (size_t i = 0; i < m_items.size(); ++i) {
        pulse(i);
        const Item &item = m_items[i];
        fileOfBill.insert(item.entry.billId, item.file);
        segments.insert(item.entry.segmentId);
        floors.insert(item.entry.floorId);
    }
    const QHash<quint64, int> billText = decimalTextRanks(fileOfBill.keys().toVector());
    if (progress)
        progress->pulse();
    // (file, text rank, id) of each bill item, sorted
    std::vector<std::tuple<quint64, int, quint64>> bills;
    bills.reserve(size_t(fileOfBill.size()));
    for (auto it = fileOfBill.cbegin(); it != fileOfBill.cend(); ++it)
        bills.emplace_back(it.value(), billText.value(it.key()), it.key());
    std::sort(bills.begin(), bills.end());
    QHash<quint64, int> billRank;
    billRank.reserve(int(bills.size()));
    for (size_t i = 0; i < bills.size(); ++i)
        billRank.insert(std::get<2>(bills[i]), int(i));
    if (progress)
        progress->pulse();
    const QHash<quint64, int> segmentRank = decimalTextRanks(segments.values().toVector());
    const QHash<quint64, int> floorRank = decimalTextRanks(floors.values().toVector());
    QVector<int> byText(m_expressions.size());
    std::iota(byText.begin(), byText.end(), 0);
    std::sort(byText.begin(), byText.end(), [&](int a, int b) { return m_expressions.at(a) < m_expressions.at(b); });
    QVector<int> expressionRank(m_expressions.size());
    for (int i = 0; i < byText.size(); ++i)
        expressionRank[byText.at(i)] = i;

    // entries grouped by bill item in rank order, then each group sorted
    struct Sorted
    {
        int bill, segment, floor, expression;
        const BillQuantityEntry *entry;
    };
    // left uninitialised: every place is written below, with pulses, so
    // that touching the new memory does not hold the window still
    const std::unique_ptr<Sorted[]> rows(new Sorted[m_items.size()]);
    std::vector<int> start(bills.size() + 1, 0);
    const std::unique_ptr<int[]> rankOf(new int[m_items.size()]);
    for (size_t i = 0; i < m_items.size(); ++i) {
        pulse(i);
        rankOf[i] = billRank.value(m_items[i].entry.billId);
        ++start[size_t(rankOf[i]) + 1];
    }
    for (size_t b = 1; b < start.size(); ++b)
        start[b] += start[b - 1];
    std::vector<int> next(start.begin(), start.end() - 1);
    for (size_t i = 0; i < m_items.size(); ++i) {
        pulse(i);
        const Item &item = m_items[i];
        rows[size_t(next[size_t(rankOf[i])]++)] =
            Sorted{rankOf[i], segmentRank.value(item.entry.segmentId), floorRank.value(item.entry.floorId),
                   expressionRank.at(item.expression), &item.entry};
    }
    // pulsed about every 4096 entries sorted
    size_t sorted = 0;
    for (size_t b = 0; b + 1 < start.size(); ++b) {
        const size_t before = sorted;
        sorted += size_t(start[b + 1] - start[b]);
        if (progress && (before >> 12) != (sorted >> 12))
            progress->pulse();
        std::sort(rows.get() + start[b], rows.get() + start[b + 1], [](const Sorted &x, const Sorted &y) {
            if (x.segment != y.segment)
                return x.segment < y.segment;
            if (x.floor != y.floor)
                return x.floor < y.floor;
            return x.expression < y.expression;
        });
    }
    std::vector<const BillQuantityEntry *> out;
    out.reserve(m_items.size());
    for (size_t i = 0; i < m_items.size(); ++i) {
        pulse(i);
        out.push_back(rows[i].entry);
    }
    return out;
}

void BillEntryMap::releaseInSteps(EngineProgress *progress)
{
    while (m_items.popBlock())
        if (progress)
            progress->pulse();
    *this = BillEntryMap();
}

namespace {

// Erases a budget-file map's entries a thousand at a time, with pulses.
template <class Map>
void eraseInSteps(Map &map, EngineProgress *progress)
{
    int erased = 0;
    for (auto file = map.begin(); file != map.end(); file = map.erase(file)) {
        while (!file->isEmpty()) {
            file->erase(file->begin());
            if (progress && (++erased & 1023) == 0)
                progress->pulse();
        }
    }
}

} // namespace

void releaseInSteps(BillEntrySet &set, EngineProgress *progress)
{
    set.bills.releaseInSteps(progress);
    eraseInSteps(set.resources, progress);
    eraseInSteps(set.measures, progress);
    set.resourceIndex.clear();
    if (progress)
        progress->pulse();
}

void evaluateMeasures(BillEntrySet &set, EngineProgress *progress)
{
    ElementQtyCalculator calculator;
    evaluateMeasureEntries(set.measures, calculator, progress);
}

namespace {

// The relations' bill items (those that have one) with their expressions
// and the items' quantities: from the open run's relations, or read from
// the relation records (kept here, so that the pointers stay valid).
struct RelatedBills
{
    std::vector<const QVTRecord *> bills;
    std::vector<const QString *> expressions;
    std::vector<double> quantities;
    std::vector<QVTRecord> billRecords;
    std::vector<QString> expressionTexts;

    RelatedBills() = default;
    RelatedBills(RelatedBills &&) = default; // moving keeps the kept records in place
    RelatedBills &operator=(RelatedBills &&) = default;
    RelatedBills(const RelatedBills &) = delete;
    RelatedBills &operator=(const RelatedBills &) = delete;
    void reserve(size_t n)
    {
        bills.reserve(n);
        expressions.reserve(n);
        quantities.reserve(n);
    }
};

RelatedBills relatedBills(const QVTRecordList &relations, const QString &keyField)
{
    RelatedBills out;
    const size_t n = size_t(relations.count());
    out.reserve(n);
    out.billRecords.reserve(n);
    out.expressionTexts.reserve(n);
    for (const QVTRecord &relation : relations) {
        QVTRecord bill = relationBillItem(relation, keyField);
        if (bill.isNull())
            continue;
        out.billRecords.push_back(std::move(bill));
        out.expressionTexts.push_back(relationExpression(relation));
        out.bills.push_back(&out.billRecords.back());
        out.expressions.push_back(&out.expressionTexts.back());
        out.quantities.push_back(billItemQuantity(out.billRecords.back()));
    }
    return out;
}

// The same from the open run, when it has indexes and links bill items
// through the key field; false otherwise.
bool relatedBillsOfRun(EDOID edoId, const QString &keyField, RelatedBills &out, bool *any)
{
    if (keyField != billItemKeyFieldName())
        return false;
    std::vector<BillRelation> relations;
    if (!elementBillRelationsOfRun(edoId, relations))
        return false;
    *any = !relations.empty();
    out.reserve(relations.size());
    for (const BillRelation &r : relations) {
        if (r.bill->isNull())
            continue;
        out.bills.push_back(r.bill);
        out.expressions.push_back(r.expression);
        out.quantities.push_back(r.billQuantity());
    }
    return true;
}

void collectModelEntries(BillEntrySet &set, const Edo &edo, const SegmentShares &segments,
                         const QList<int> *resourceTypes, const BillEntryElement &element, const QString &keyField,
                         const BillModelTotals &totals, const QStringList &summableKeys, const RelatedBills &related)
{
    const std::vector<const QVTRecord *> &bills = related.bills;
    const std::vector<const QString *> &expressions = related.expressions;
    if (bills.empty())
        return;
    ElementQtyCalculator *calculator = ElementQtyCalculators::instance()->calculator(edo.elementTypeID(), false);
    const Edo &base = edo.isSlice() && edo.getParent() ? *edo.getParent() : edo;
    const bool contract = isContractKey(keyField);
    std::vector<double> qm(bills.size()), qs(bills.size());
    // the bill items' places and the expressions' numbers in this set
    std::vector<size_t> places(bills.size());
    std::vector<int> expressionIds(bills.size());
    for (size_t i = 0; i < bills.size(); ++i) {
        places[i] = set.bills.billSlot(bills[i]->id64());
        expressionIds[i] = set.bills.expressionId(*expressions[i]);
    }
    for (auto seg = segments.cbegin(); seg != segments.cend(); ++seg) {
        // the entries' places fetched while the expressions are evaluated
        for (size_t i = 0; i < bills.size(); ++i)
            set.bills.prefetch(places[i], seg.key(), element.floorId, expressionIds[i]);
        // Every variable of the calculator to 0 (kept defined), so that a
        // code this element lacks carries no earlier element's value.
        calculator->resetVariables();
        VariableSet model, sliced;
        const auto add = [&](const QString &code, double m, double s) {
            double *slot = calculator->variableSlot(code);
            model.cells.push_back(slot);
            model.values.push_back(m);
            sliced.cells.push_back(slot);
            sliced.values.push_back(s);
        };
        const double percent = double(base.getPercent());
        const double f = double(seg->share);
        const QMap<QString, EdoQuantity> &quantities = base.getQuantity();
        for (auto it = quantities.cbegin(); it != quantities.cend(); ++it) {
            if (!it->enabled)
                continue;
            const double scaled = f * it->value * percent;
            add(it->code,
                GlobalUtils::isSummableQuantity(summableKeys, base.elementTypeID(), it->code) ? scaled : it->value,
                scaled);
        }
        if (base.hasBar()) {
            int djsl = 0;
            double zl = 0;
            barSums(base.getBarQuantity(), &djsl, &zl);
            add(QStringLiteral("DJSL"), djsl, djsl);
            add(QStringLiteral("ZL"), zl, zl);
        }
        // Each expression over the model set, then over the sliced set
        // when that differs: the values are those of evaluating both in
        // turn per relation.
        model.apply();
        for (size_t i = 0; i < bills.size(); ++i) {
            calculator->setExpression(*expressions[i]);
            qm[i] = calculator->evaluate();
        }
        if (sliced.values != model.values) {
            sliced.apply();
            for (size_t i = 0; i < bills.size(); ++i) {
                calculator->setExpression(*expressions[i]);
                qs[i] = calculator->evaluate();
            }
        } else {
            qs = qm;
        }
        for (size_t i = 0; i < bills.size(); ++i) {
            const QVTRecord &bill = *bills[i];
            BillQuantityEntry &entry =
                set.bills.entryIn(places[i], seg.key(), element.floorId, expressionIds[i],
                                  entryMaker(bill, seg.key(), seg->name, element, *expressions[i]));
            const double m = shared(qm[i], bill, related.quantities[i], contract, totals);
            const double s = shared(qs[i], bill, related.quantities[i], contract, totals);
            entry.modelQuantity += m;
            entry.slicedModelQuantity += s;
            entry.amount = entry.price * entry.slicedModelQuantity;
            addResourcesAndMeasures(set, bill, entry, resourceTypes, element, edo.ID(), m);
        }
    }
}

} // namespace

void collectModelBillEntries(BillEntrySet &set, const Edo &edo, const SegmentShares &segments,
                             const QList<int> *resourceTypes, const BillEntryElement &element,
                             const QString &keyField, const BillModelTotals &totals, const QStringList &summableKeys,
                             const QVTRecordList &relations)
{
    collectModelEntries(set, edo, segments, resourceTypes, element, keyField, totals, summableKeys,
                        relatedBills(relations, keyField));
}

void collectRebarBillEntries(BillEntrySet &set, const Edo &edo, const SegmentShares &segments,
                             const QList<int> *resourceTypes, const BillEntryElement &element,
                             const QString &keyField, const BillModelTotals &totals)
{
    ElementQtyCalculator *calculator = ElementQtyCalculators::instance()->calculator(edo.elementTypeID(), false);
    for (auto seg = segments.cbegin(); seg != segments.cend(); ++seg) {
        calculator->resetVariables();
        const double f = double(seg->share);
        for (const QVTRecord &row : elementBillScopeRows(edo.edoID())) {
            for (const QVTRecord &relation : scopeRowRelations(row)) {
                const QVTRecord bill = relationBillItem(relation, keyField);
                if (bill.isNull())
                    continue;
                const QString expr = relationExpression(relation);
                // The bill id is part of the key: bill items with equal
                // texts keep their own price and amount.
                BillQuantityEntry &entry = lookupEntry(set.bills, bill, seg.key(), seg->name, element, expr);
                setRebarVariables(*calculator, row, f);
                calculator->setExpression(entry.quantityExpr);
                const double q =
                    shared(calculator->evaluate(), bill, billItemQuantity(bill), isContractKey(keyField), totals);
                entry.modelQuantity += q;
                entry.slicedModelQuantity += q;
                entry.amount = entry.price * entry.slicedModelQuantity;
                addResourcesAndMeasures(set, bill, entry, resourceTypes, element, edo.edoID(), q);
            }
        }
    }
}

bool collectElementBillQuantities(BillEntrySet &perSegment, BillEntrySet &whole, const Edo &edo,
                                  const QStringList &summableKeys, const CalcOptions &options,
                                  const QString &keyField, const BillModelTotals &totals)
{
    if (edo.elementTypeID() == 0)
        return false;
    if (edo.specialtyID() >= 6 && edo.specialtyID() <= 11 && !passesSystemTypeFilter(&options, edo.systemID()))
        return false;
    const QVTRecord floor = projectTable(QStringLiteral("floor")).findByID64(edo.floorID());
    if (floor.isNull())
        return false;
    BillEntryElement element;
    element.edo = &edo;
    element.elementTypeName = edo.typeName();
    element.floorId = edo.floorID();
    element.floorName = floor.asString(QStringLiteral("name"));
    const QVTRecord building =
        projectTable(QStringLiteral("building")).findByID64(floor.asUInt64(QStringLiteral("building_id")));
    if (!building.isNull())
        element.buildingName = building.asString(QStringLiteral("name"));
    element.specialtyId = quint64(edo.specialtyID());
    element.specialtyName = edo.specialtyName();

    SegmentShares shares, total;
    const EDOID shareId = edo.getParent() ? edo.getParent()->ID() : edo.ID();
    elementSegmentShares(shareId, shares, total, option<QList<quint64>>(options, "SelectedSegment"),
                         option<SegmentIdMultiMap>(options, "ScheduleSegment"),
                         option<SegmentIdMultiMap>(options, "ContracthashEdoSeg"));
    const QList<int> *types = option<QList<int>>(options, "ResourceType");
    if (isRebarElement(edo)) {
        collectRebarBillEntries(perSegment, edo, shares, types, element, keyField, totals);
        collectRebarBillEntries(whole, edo, total, types, element, keyField, totals);
        return true;
    }
    RelatedBills related;
    bool any = false;
    if (!relatedBillsOfRun(edo.edoID(), keyField, related, &any)) {
        const QVTRecordList relations = elementBillRelations(edo.edoID());
        any = !relations.isEmpty();
        related = relatedBills(relations, keyField);
    }
    if (!any)
        return false;
    collectModelEntries(perSegment, edo, shares, types, element, keyField, totals, summableKeys, related);
    collectModelEntries(whole, edo, total, types, element, keyField, totals, summableKeys, related);
    return true;
}
