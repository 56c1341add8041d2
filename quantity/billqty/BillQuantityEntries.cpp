/*
 * Turns one element after another into bill-quantity entries, kept twice: split by flow segment
 * and as a whole. For an element, the related bill items and their expressions are gathered first,
 * from the open run's indexes or else from the records, and then evaluated per segment with the
 * element's quantities as variables. Entries refer to bill items, segments, elements and
 * expressions by slot number, so texts are stored once and looked up when an entry is described or
 * sorted. Resources and measure costs are only marked while elements come in; completeEntrySet
 * works them out from the finished sums and so has to follow the last element. Long loops pulse
 * the progress window when one is given.
 */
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

// A bill item's place in the map, its texts read on first use.
size_t billPlace(BillEntryMap &map, const QVTRecord &bill, quint64 billId, int runSlot = -1)
{
    return map.billSlot(billId, runSlot, [&bill] {
        BillItemTexts t;
        t.file = bill.asUInt64(QStringLiteral("budget_file_id"));
        t.code = bill.asString(QStringLiteral("code"));
        t.name = bill.asString(QStringLiteral("name"));
        t.wbs = bill.asString(QStringLiteral("wbs"));
        t.feature = bill.asString(QStringLiteral("feature"));
        t.unit = bill.asString(QStringLiteral("unit"));
        t.type = bill.asString(QStringLiteral("type"));
        t.quantity = bill.asFloat(QStringLiteral("quantity"));
        t.price = bill.asFloat(QStringLiteral("price"));
        t.record = bill;
        return t;
    });
}

// Ranks of distinct ids in the order of their decimal texts.
QHash<quint64, int> decimalTextRanks(const QVector<quint64> &ids)
{
    // Text order differs from numeric order: ids 9, 10 and 100 sort as "10", "100", "9" and get
    // the ranks 0, 1 and 2. Comparing these ints later gives the same order as comparing the
    // texts, without building a string per comparison.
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

// The contract budget shares the bill's quantity by the model total t;
// the cost budget keeps the evaluated quantity.
double shared(double q, double billQuantity, bool contract, double t)
{
    // Example for the contract budget: a bill quantity of 100, an evaluated q of 5 and a model
    // total of 20 give 100 * (5 / 20) = 25. A zero total yields 0, which keeps a division by zero
    // out of the sums.
    if (!contract)
        return q;
    if (t == 0.0)
        return 0.0;
    return billQuantity * (q / t);
}

// Only this exact field name selects sharing by the model total; any other key is treated as the
// cost budget.
bool isContractKey(const QString &keyField)
{
    return keyField == QLatin1String("ht_bqitem_id");
}

// The resources wait for completeEntrySet; the entry is marked.
void addResourcesAndMeasures(BillEntrySet &set, const QVTRecord &bill, BillEntry &entry, const QList<int> *types,
                             double q)
{
    // hasResources has three states: negative means not asked yet, then 0 or 1 is kept, so
    // billItemHasResources runs at most once per bill place. The measure quantity adds up over all
    // entries of the item. Only the pointer to the resource types is kept, so that list has to
    // outlive completeEntrySet.
    BillEntrySet::BillPlace &place = set.billPlace(size_t(entry.bill));
    if (place.hasResources < 0)
        place.hasResources = billItemHasResources(bill);
    if (place.hasResources) {
        set.bills.touch(entry);
        set.resourceTypes = types;
    }
    place.measured = true;
    place.measureQuantity += q;
}

// The variables of one evaluation set, by their cells in the calculator.
struct VariableSet
{
    // cells and values run in parallel, and apply writes them in order, so the last value added
    // for a cell wins. The pointers lead into the calculator and are valid only as long as its
    // variables stay where they are.
    std::vector<double *> cells;
    std::vector<double> values;
    void apply() const
    {
        for (size_t i = 0; i < cells.size(); ++i)
            *cells[i] = values[i];
    }
    void clear()
    {
        cells.clear();
        values.clear();
    }
};

// Gives null when the key is absent. The cast is unchecked, so T has to be exactly the type that
// was stored under the key.
template <typename T>
const T *option(const CalcOptions &options, const char *key)
{
    return static_cast<const T *>(options.value(QLatin1String(key), nullptr));
}

} // namespace

// Finds the segment or appends it; the slot is its index in m_segments and stays the same while
// the map grows. The name given with the first call is kept, and later names for the same id are
// ignored.
int BillEntryMap::segmentSlot(quint64 segmentId, const QString &name)
{
    const auto it = m_segmentSlots.constFind(segmentId);
    if (it != m_segmentSlots.constEnd())
        return it.value();
    m_segments.emplace_back(segmentId, name);
    return *m_segmentSlots.insert(segmentId, int(m_segments.size() - 1));
}

// Appends without looking for an earlier slot, so a second call for the same element makes a
// second slot. The collectors therefore call it once per element and set, ahead of their segment
// loop. Slots rise in the order of arrival, which collectEntryResources uses to find the earliest
// element.
int BillEntryMap::elementSlot(const BillEntryElement &element, quint64 startId)
{
    m_elements.push_back(BillEntryElementTexts{element.floorId, element.specialtyId, element.specialtyName,
                                               element.elementTypeName, element.floorName, element.buildingName,
                                               startId});
    return int(m_elements.size() - 1);
}

// Joins an entry with the shared texts behind its slots into one self-contained row. The slots
// have meaning only in the map that made them, so an entry must be described by its own map.
BillQuantityEntry BillEntryMap::describe(const BillEntry &e) const
{
    const BillItemTexts &b = billItem(e);
    const BillEntryElementTexts &el = element(e);
    BillQuantityEntry d;
    d.billId = b.billId;
    d.segmentId = segmentId(e);
    d.segmentName = segmentName(e);
    d.floorId = e.floorId;
    d.buildingName = el.buildingName;
    d.floorName = el.floorName;
    d.specialtyId = specialtyId(e);
    d.specialtyName = specialtyName(e);
    d.elementTypeName = el.elementTypeName;
    d.code = b.code;
    d.name = b.name;
    d.wbs = b.wbs;
    d.feature = b.feature;
    d.unit = b.unit;
    d.type = b.type;
    d.quantity = b.quantity;
    d.modelQuantity = e.modelQuantity;
    d.slicedModelQuantity = e.slicedModelQuantity;
    d.price = b.price;
    d.amount = amount(e);
    d.quantityExpr = expression(e);
    return d;
}

// Sorts by bill item first and then within each item by segment, floor and expression. Texts are
// turned into integer ranks beforehand, so the sorts of the many entries compare only ints. The
// result points into the tables and is void once the map is released or its entries move.
std::vector<const BillEntry *> BillEntryMap::ordered(EngineProgress *progress) const
{
    const auto pulse = [progress](size_t i) {
        if (progress && (i & 4095) == 0)
            progress->pulse();
    };
    // The joined texts compare as their parts do: a decimal id ends at the
    // separator, which sorts before any digit, and an item's texts are the
    // same in all its entries. Bill items rank by budget file, then text.
    // Ranks go by place (bill item, segment, element), so that no entry
    // needs a look-up.
    QVector<quint64> billIds;
    billIds.reserve(int(m_bills.size()));
    for (const BillItemTexts &b : m_bills)
        billIds.append(b.billId);
    const QHash<quint64, int> billText = decimalTextRanks(billIds);
    if (progress)
        progress->pulse();
    // (file, text rank, id, place) of each bill item, sorted
    std::vector<std::tuple<quint64, int, quint64, size_t>> bills;
    bills.reserve(m_bills.size());
    for (size_t b = 0; b < m_bills.size(); ++b) {
        const BillItemTexts &t = m_bills[b];
        bills.emplace_back(t.file, billText.value(t.billId), t.billId, b);
    }
    // The budget file compares as a number and the id by its text rank: file 2 comes before file
    // 10, but within one file id 10 comes before id 9. The place at the end of the tuple leads
    // back to the item's table.
    std::sort(bills.begin(), bills.end());
    std::vector<int> billRank(m_bills.size());
    for (size_t i = 0; i < bills.size(); ++i)
        billRank[std::get<3>(bills[i])] = int(i);
    if (progress)
        progress->pulse();
    QVector<quint64> segmentIds;
    for (const auto &s : m_segments)
        segmentIds.append(s.first);
    const QHash<quint64, int> segmentText = decimalTextRanks(segmentIds);
    std::vector<int> segmentRank(m_segments.size());
    for (size_t s = 0; s < m_segments.size(); ++s)
        segmentRank[s] = segmentText.value(m_segments[s].first);
    // Many elements share a floor, so the set reduces the ids before they are ranked. floorRank is
    // then laid out by element slot, and elements of the same floor get the same rank.
    QSet<quint64> floors;
    for (size_t i = 0; i < m_elements.size(); ++i) {
        pulse(i);
        floors.insert(m_elements[i].floorId);
    }
    const QHash<quint64, int> floorText = decimalTextRanks(floors.values().toVector());
    std::vector<int> floorRank(m_elements.size());
    for (size_t i = 0; i < m_elements.size(); ++i) {
        pulse(i);
        floorRank[i] = floorText.value(m_elements[i].floorId);
    }
    // byText lists expression numbers in text order, and expressionRank is its inverse. For the
    // expressions "c", "a", "b", byText is {1, 2, 0} and the ranks are {2, 0, 1}: number 0 comes
    // last.
    QVector<int> byText(m_expressions.size());
    std::iota(byText.begin(), byText.end(), 0);
    std::sort(byText.begin(), byText.end(), [&](int a, int b) { return m_expressions.at(a) < m_expressions.at(b); });
    QVector<int> expressionRank(m_expressions.size());
    for (int i = 0; i < byText.size(); ++i)
        expressionRank[byText.at(i)] = i;

    // each bill item's entries in rank order, sorted within the item
    struct Sorted
    {
        int segment, floor, expression;
        const BillEntry *entry;
    };
    std::vector<Sorted> rows;
    std::vector<const BillEntry *> out;
    out.reserve(m_size);
    for (const auto &bill : bills) {
        const Table &t = m_tables[std::get<3>(bill)];
        const size_t before = out.size();
        rows.clear();
        // A negative segment marks a place in the table that holds no entry; it must be passed
        // over, since its slots cannot index the rank arrays.
        for (const BillEntry &e : t.places)
            if (e.segment >= 0)
                rows.push_back(Sorted{segmentRank[size_t(e.segment)], floorRank[size_t(e.element)],
                                      expressionRank.at(e.expression), &e});
        std::sort(rows.begin(), rows.end(), [](const Sorted &x, const Sorted &y) {
            if (x.segment != y.segment)
                return x.segment < y.segment;
            if (x.floor != y.floor)
                return x.floor < y.floor;
            return x.expression < y.expression;
        });
        // The shifted counts differ when a block of 4096 was crossed: going from 4000 to 4200
        // entries pulses (0 against 1), from 4200 to 8000 does not (1 against 1). One bill item
        // gives at most one pulse, however many entries it has.
        for (const Sorted &r : rows)
            out.push_back(r.entry);
        // pulsed about every 4096 entries listed
        if (progress && (before >> 12) != (out.size() >> 12))
            progress->pulse();
    }
    return out;
}

void BillEntryMap::releaseInSteps(EngineProgress *progress)
{
    // about 4096 entries let go of between pulses
    size_t released = 0;
    // Swapping with an empty vector gives the memory back at once, where clear() would keep the
    // capacity. This spreads the cost of freeing over the pulses, so that the final assignment has
    // only emptied tables left to drop. Entry pointers handed out by ordered are dead after this.
    for (Table &t : m_tables) {
        const size_t before = released;
        released += t.places.size();
        std::vector<BillEntry>().swap(t.places);
        if (progress && (before >> 12) != (released >> 12))
            progress->pulse();
    }
    *this = BillEntryMap();
}

namespace {

// Erases a budget-file map's entries a thousand at a time, with pulses.
template <class Map>
void eraseInSteps(Map &map, EngineProgress *progress)
{
    // The count runs on across the files, so many small files still pulse once per 1024 entries.
    // Without a progress window it is not advanced at all, because the test stops at the null
    // pointer.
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
    std::vector<BillEntrySet::BillPlace>().swap(set.billPlaces);
    set.totalsRead = nullptr;
    if (progress)
        progress->pulse();
}

namespace {

// Calls collectBillResources once per bill item, segment and floor, not once per entry. Entries
// that were never touched take no part. The quantities have to be final by then, as they are
// passed on as they stand.
void collectEntryResources(BillEntrySet &set, EngineProgress *progress)
{
    const BillEntryMap &map = set.bills;
    // Planned starts are read on demand and kept by element slot, because one element can lead
    // groups of several bill items. The separate flag is needed since 0.0 may itself be a start
    // that was read.
    std::vector<double> starts(map.elementCount(), 0.0);
    std::vector<char> startRead(map.elementCount(), 0);
    std::vector<const BillEntry *> entries;
    for (size_t b = 0; b < set.billPlaces.size(); ++b) {
        // Passes over both 0 (no resources) and a negative value (never asked, as no quantity
        // reached the item).
        if (set.billPlaces[b].hasResources != 1)
            continue;
        entries.clear();
        map.forEachOf(b, [&](const BillEntry &e) {
            if (e.touched != 0)
                entries.push_back(&e);
        });
        // the entries of one segment and floor side by side, the one
        // touched last at the end
        std::sort(entries.begin(), entries.end(), [](const BillEntry *x, const BillEntry *y) {
            return std::tie(x->segment, x->floorId, x->touched) < std::tie(y->segment, y->floorId, y->touched);
        });
        // i to j spans one group of equal segment and floor. The context comes from the entry with
        // the lowest element slot, the quantities from the one touched last: with touch marks 3,
        // 5, 8 on element slots 4, 2, 6, the names and the start are those of slot 2 and the
        // quantities those of the entry marked 8.
        for (size_t i = 0; i < entries.size();) {
            size_t j = i + 1;
            const BillEntry *first = entries[i]; // of the earliest element
            for (; j < entries.size() && entries[j]->segment == first->segment
                   && entries[j]->floorId == first->floorId;
                 ++j)
                if (entries[j]->element < first->element)
                    first = entries[j];
            const BillEntry &last = *entries[j - 1];
            const BillEntryElementTexts &element = map.element(*first);
            const size_t at = size_t(first->element);
            if (!startRead[at]) {
                starts[at] = earliestPlannedStart(element.startId);
                startRead[at] = 1;
            }
            ResourceEntryContext c;
            c.specialtyId = element.specialtyId;
            c.segmentId = map.segmentId(*first);
            c.floorId = element.floorId;
            c.elementTypeName = element.elementTypeName;
            c.specialtyName = element.specialtyName;
            c.segmentName = map.segmentName(*first);
            c.floorName = element.floorName;
            c.buildingName = element.buildingName;
            c.earliestPlannedStart = starts[at];
            collectBillResources(set.resourceTypes, c, map.billItem(last).record, last.modelQuantity,
                                 last.slicedModelQuantity, set.resources);
            if (progress)
                progress->pulse();
            i = j;
        }
    }
}

} // namespace

// To be called when all elements are in the set. The sums of each measured bill item are handed
// over first and the measure entries evaluated after that, so that each evaluation sees the full
// quantities.
void completeEntrySet(BillEntrySet &set, EngineProgress *progress)
{
    collectEntryResources(set, progress);
    for (size_t b = 0; b < set.billPlaces.size(); ++b) {
        BillEntrySet::BillPlace &place = set.billPlaces[b];
        if (!place.measured)
            continue;
        collectBillMeasureCosts(set.bills.billItemAt(b).billId, place.measureQuantity, set.measures);
        // Flag and sum are cleared together, so that a later call hands over only what was added
        // since and does not count the same quantity twice.
        place.measured = false;
        place.measureQuantity = 0.0;
        // a bill item's measure rows may be read here first
        if (progress)
            progress->pulse();
    }
    ElementQtyCalculator calculator;
    evaluateMeasureEntries(set.measures, calculator, progress);
}

namespace {

// The relations' bill items (those that have one) with their expressions:
// from the open run's relations, or read from the relation records (kept
// here, so that the pointers stay valid).
struct RelatedBills
{
    // The first five vectors run in parallel, one index per relation that has a bill item. Their
    // pointers lead either into the open run or into the two vectors of kept records and texts
    // below, which stay empty in the first case.
    std::vector<const QVTRecord *> bills;
    std::vector<const QString *> expressions;
    std::vector<quint64> billIds;
    std::vector<int> runSlots; // the items' slots in the open run, or -1
    std::vector<int> expressionNumbers; // the expressions' numbers in the open run, or -1
    std::vector<QVTRecord> billRecords;
    std::vector<QString> expressionTexts;

    RelatedBills() = default;
    RelatedBills(RelatedBills &&) = default; // moving keeps the kept records in place
    RelatedBills &operator=(RelatedBills &&) = default;
    // A copy would hold its own records while its pointers still led to those of the source, so
    // copying is ruled out.
    RelatedBills(const RelatedBills &) = delete;
    RelatedBills &operator=(const RelatedBills &) = delete;
    void reserve(size_t n)
    {
        bills.reserve(n);
        expressions.reserve(n);
        billIds.reserve(n);
        runSlots.reserve(n);
        expressionNumbers.reserve(n);
    }
};

RelatedBills relatedBills(const QVTRecordList &relations, const QString &keyField)
{
    RelatedBills out;
    const size_t n = size_t(relations.count());
    out.reserve(n);
    // These reservations are required and not just for speed: the addresses of the elements are
    // taken in the loop, and a reallocation would leave the earlier pointers dangling. n is
    // enough, because each relation adds one element or none.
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
        out.billIds.push_back(out.billRecords.back().id64());
        // With -1 for both there is no number from the open run to go by, so the map is left with
        // the bill id and the expression text.
        out.runSlots.push_back(-1);
        out.expressionNumbers.push_back(-1);
    }
    return out;
}

// The same from the open run, when it has indexes and links bill items
// through the key field; false otherwise.
bool relatedBillsOfRun(EDOID edoId, const QString &keyField, RelatedBills &out, bool *any)
{
    // On false nothing has been written to out or any, and the caller reads the records instead.
    // any tells whether the run lists relations at all, including those without a bill item, so it
    // can be true while out stays empty.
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
        out.billIds.push_back(r.billId);
        out.runSlots.push_back(r.slot);
        out.expressionNumbers.push_back(r.expressionNumber);
    }
    return true;
}

// What collectModelEntries keeps between calls, so that an element's
// lists need no allocation.
struct EntryScratch
{
    // by relation
    std::vector<size_t> places;
    std::vector<int> expressionIds, distinctOf;
    std::vector<double> modelTotals, billQuantities;
    // each distinct expression of the element once: its id, and its values
    // over the model and the sliced variables
    std::vector<int> distinct;
    std::vector<double> distinctModel, distinctSliced;
    std::vector<std::pair<uint, int>> distinctAt; // by expression id: (stamp, place in distinct)
    // Raised once per collectModelEntries call. A pair in distinctAt counts only if it carries the
    // current stamp, so the table needs no clearing between elements, nor between sets that number
    // their expressions differently.
    uint stamp = 0;
    // the element's variables: their cells, values and whether summable
    struct Variable
    {
        double *cell;
        double value;
        bool summable;
    };
    std::vector<Variable> variables;
    VariableSet model, sliced; // of each segment in turn
};

EntryScratch &entryScratch()
{
    // One scratch per thread, so threads do not share the lists. Within a thread
    // collectModelEntries must not be entered again while it is running, as the inner call would
    // overwrite them.
    static thread_local EntryScratch scratch;
    return scratch;
}

void collectModelEntries(BillEntrySet &set, const Edo &edo, const SegmentShares &segments,
                         const QList<int> *resourceTypes, const BillEntryElement &element, const QString &keyField,
                         const BillModelTotals &totals, const QStringList &summableKeys, const RelatedBills &related)
{
    const std::vector<const QVTRecord *> &bills = related.bills;
    if (bills.empty())
        return;
    ElementQtyCalculator *calculator = ElementQtyCalculators::instance()->calculator(edo.elementTypeID(), false);
    // A slice takes its quantities, bars and percentage from its parent; an element without a
    // parent stands for itself.
    const Edo &base = edo.isSlice() && edo.getParent() ? *edo.getParent() : edo;
    const bool contract = isContractKey(keyField);
    const size_t n = bills.size();
    EntryScratch &x = entryScratch();
    // the bill items' places, the expressions' numbers and the model
    // totals, once for all segments
    x.places.resize(n);
    x.expressionIds.resize(n);
    x.distinctOf.resize(n);
    x.modelTotals.resize(n);
    x.billQuantities.resize(n);
    // Each step asks the memory for what the next reads of all the
    // relations, so that they wait side by side.
    for (size_t i = 0; i < n; ++i)
        set.bills.prefetchRunSlot(related.runSlots[i]);
    for (size_t i = 0; i < n; ++i) {
        x.places[i] = billPlace(set.bills, *bills[i], related.billIds[i], related.runSlots[i]);
        set.bills.prefetchBill(x.places[i]);
        set.prefetchPlace(x.places[i]);
    }
    // an expression met again in the element is evaluated once
    ++x.stamp;
    x.distinct.clear();
    // Gives each different expression one place in distinct. Relations with the expression ids 7,
    // 4, 7 lead to distinct = {7, 4} and distinctOf = {0, 1, 0}, so two evaluations serve three
    // relations.
    for (size_t i = 0; i < n; ++i) {
        const int id = set.bills.expressionId(*related.expressions[i], related.expressionNumbers[i]);
        x.expressionIds[i] = id;
        if (size_t(id) >= x.distinctAt.size())
            x.distinctAt.resize(size_t(id) + 1, {0u, 0});
        std::pair<uint, int> &at = x.distinctAt[size_t(id)];
        if (at.first != x.stamp) {
            at = {x.stamp, int(x.distinct.size())};
            x.distinct.push_back(id);
        }
        x.distinctOf[i] = at.second;
        // For the cost budget these two lists keep whatever an earlier call left, since resize
        // does not clear them. That does no harm, because shared returns q before using them.
        if (contract) {
            const BillEntrySet::BillPlace &p = set.contractPlace(x.places[i], related.billIds[i], totals);
            x.modelTotals[i] = p.modelTotal;
            x.billQuantities[i] = p.billQuantity;
        }
    }
    x.distinctModel.resize(x.distinct.size());
    x.distinctSliced.resize(x.distinct.size());
    const int elementAt = set.bills.elementSlot(element, edo.ID());
    if (segments.isEmpty())
        return;
    // the element's variables, the same in every segment
    x.variables.clear();
    const QMap<QString, EdoQuantity> &quantities = base.getQuantity();
    // Disabled quantities are left out, so an expression naming one reads the 0 set by
    // resetVariables. The cell pointers are looked up once here and used again for each segment.
    for (auto it = quantities.cbegin(); it != quantities.cend(); ++it)
        if (it->enabled)
            x.variables.push_back({calculator->variableSlot(it->code), it->value,
                                   GlobalUtils::isSummableQuantity(summableKeys, base.elementTypeID(), it->code)});
    int djsl = 0;
    double zl = 0;
    double *djslCell = nullptr, *zlCell = nullptr;
    // The bar sums are added after the quantities in both sets, so they win if a quantity has the
    // same code. Without bars the cells stay null and nothing is added.
    if (base.hasBar()) {
        barSums(base.getBarQuantity(), &djsl, &zl);
        djslCell = calculator->variableSlot(QStringLiteral("DJSL"));
        zlCell = calculator->variableSlot(QStringLiteral("ZL"));
    }
    const double percent = double(base.getPercent());
    VariableSet &model = x.model, &sliced = x.sliced;
    for (auto seg = segments.cbegin(); seg != segments.cend(); ++seg) {
        const int segmentAt = set.bills.segmentSlot(seg.key(), seg->name);
        // the entries' places fetched while the expressions are evaluated
        for (size_t i = 0; i < n; ++i)
            set.bills.prefetch(x.places[i], segmentAt, elementAt, x.expressionIds[i]);
        // Every variable of the calculator to 0 (kept defined), so that a
        // code this element lacks carries no earlier element's value.
        calculator->resetVariables();
        model.clear();
        sliced.clear();
        const auto add = [&](double *cell, double m, double s) {
            model.cells.push_back(cell);
            model.values.push_back(m);
            sliced.cells.push_back(cell);
            sliced.values.push_back(s);
        };
        // With a share of 0.25, a value of 80 and a percentage factor of 1, scaled is 20. A
        // summable quantity enters both sets as 20; any other enters the model set as the full 80
        // and the sliced set as 20.
        const double f = double(seg->share);
        for (const EntryScratch::Variable &v : x.variables) {
            const double scaled = f * v.value * percent;
            add(v.cell, v.summable ? scaled : v.value, scaled);
        }
        if (djslCell) {
            add(djslCell, djsl, djsl);
            add(zlCell, zl, zl);
        }
        // Each distinct expression over the model set, then over the sliced
        // set when that differs: the values are those of evaluating both in
        // turn per relation.
        const bool same = sliced.values == model.values;
        for (size_t k = 0; k < x.distinct.size(); ++k) {
            calculator->setExpression(set.bills.expressionAt(x.distinct[k]));
            model.apply();
            x.distinctModel[k] = calculator->evaluate();
            if (same) {
                x.distinctSliced[k] = x.distinctModel[k];
            } else {
                // The sliced set names the same cells as the model set, so it overwrites all of
                // its values and no reset is needed in between.
                sliced.apply();
                x.distinctSliced[k] = calculator->evaluate();
            }
        }
        for (size_t i = 0; i < n; ++i) {
            const QVTRecord &bill = *bills[i];
            // Entries live in vectors, so the reference is used up before the next entryIn.
            // Quantities are added and not assigned, because an entry may already hold those of
            // another relation, for instance one with the same bill item and expression.
            BillEntry &entry = set.bills.entryIn(x.places[i], segmentAt, elementAt, x.expressionIds[i]);
            const double m =
                shared(x.distinctModel[size_t(x.distinctOf[i])], x.billQuantities[i], contract, x.modelTotals[i]);
            const double s =
                shared(x.distinctSliced[size_t(x.distinctOf[i])], x.billQuantities[i], contract, x.modelTotals[i]);
            entry.modelQuantity += m;
            entry.slicedModelQuantity += s;
            addResourcesAndMeasures(set, bill, entry, resourceTypes, m);
        }
    }
}

} // namespace

// Works from relation records given by the caller, without the open run's slots, and is otherwise
// the same as the path through collectElementBillQuantities.
void collectModelBillEntries(BillEntrySet &set, const Edo &edo, const SegmentShares &segments,
                             const QList<int> *resourceTypes, const BillEntryElement &element,
                             const QString &keyField, const BillModelTotals &totals, const QStringList &summableKeys,
                             const QVTRecordList &relations)
{
    collectModelEntries(set, edo, segments, resourceTypes, element, keyField, totals, summableKeys,
                        relatedBills(relations, keyField));
}

// Evaluates each bill relation with the bar number and bar quantity of its own scope row, not with
// the sums of the element. Since both values are scaled by the segment's share, the result goes
// alike into the model and the sliced quantity.
void collectRebarBillEntries(BillEntrySet &set, const Edo &edo, const SegmentShares &segments,
                             const QList<int> *resourceTypes, const BillEntryElement &element,
                             const QString &keyField, const BillModelTotals &totals)
{
    ElementQtyCalculator *calculator = ElementQtyCalculators::instance()->calculator(edo.elementTypeID(), false);
    const bool contract = isContractKey(keyField);
    const int elementAt = set.bills.elementSlot(element, edo.edoID());
    // the scope rows' relations with a bill item, walked once for all
    // segments: from the open run, or read from the records (kept here)
    struct Related
    {
        const QVTRecord *bill;
        size_t place;
        int expressionId;
        double barNumber, barQuantity;
        double billQuantity, total;
    };
    std::vector<Related> related;
    std::vector<QVTRecord> billRecords;
    // Fixes everything that does not depend on the segment and pushes exactly one Related per
    // call. The bill pointer is stored as given, so the record has to stay in place or the pointer
    // has to be set anew.
    const auto relate = [&](const QVTRecord *bill, quint64 billId, int runSlot, const QString &expression,
                            int expressionNumber, double barNumber, double barQuantity) {
        const size_t place = billPlace(set.bills, *bill, billId, runSlot);
        Related r{bill, place, set.bills.expressionId(expression, expressionNumber), barNumber, barQuantity, 0.0, 0.0};
        if (contract) {
            const BillEntrySet::BillPlace &p = set.contractPlace(place, billId, totals);
            r.billQuantity = p.billQuantity;
            r.total = p.modelTotal;
        }
        related.push_back(r);
    };
    static thread_local std::vector<ScopeRowRelation> runRows;
    if (keyField == billItemKeyFieldName() && elementScopeRowRelationsOfRun(edo.edoID(), runRows)) {
        related.reserve(runRows.size());
        for (const ScopeRowRelation &row : runRows) {
            const BillRelation &r = row.relation;
            if (!r.bill->isNull())
                relate(r.bill, r.billId, r.slot, *r.expression, r.expressionNumber, row.barNumber, row.barQuantity);
        }
    } else {
        const QVTRecordList rows = elementBillScopeRows(edo.edoID());
        std::vector<std::pair<QVTRecord, QString>> found; // bill item and expression
        std::vector<std::pair<double, double>> bars;
        for (const QVTRecord &row : rows) {
            for (const QVTRecord &relation : scopeRowRelations(row)) {
                QVTRecord bill = relationBillItem(relation, keyField);
                if (bill.isNull())
                    continue;
                found.emplace_back(std::move(bill), relationExpression(relation));
                bars.emplace_back(row.asFloat(QStringLiteral("bar_number")), row.asFloat(QStringLiteral("bar_quantity")));
            }
        }
        related.reserve(found.size());
        // Starts only when found is complete: relate takes addresses into it, and further growth
        // would move the records.
        for (size_t i = 0; i < found.size(); ++i)
            relate(&found[i].first, found[i].first.id64(), -1, found[i].second, -1, bars[i].first, bars[i].second);
        // As each relate call pushed one item, index i means the same relation in found,
        // billRecords and related. That match is what lets the pointers be renewed by index; the
        // expressions need no keeping, since only their ids are used from here on.
        billRecords.reserve(found.size());
        for (auto &f : found)
            billRecords.push_back(std::move(f.first));
        // the kept records moved: the pointers follow them
        for (size_t i = 0; i < related.size(); ++i)
            related[i].bill = &billRecords[i];
    }
    if (related.empty() || segments.isEmpty())
        return;
    // The cells are fetched once and written for each relation, which relies on resetVariables
    // leaving them at the same address. A bar number of 10 and a share of 0.5 put 5 into DJSL.
    double *djsl = calculator->variableSlot(QStringLiteral("DJSL"));
    double *zl = calculator->variableSlot(QStringLiteral("ZL"));
    for (auto seg = segments.cbegin(); seg != segments.cend(); ++seg) {
        const int segmentAt = set.bills.segmentSlot(seg.key(), seg->name);
        calculator->resetVariables();
        const double f = double(seg->share);
        for (const Related &r : related) {
            // The bill id is part of the key: bill items with equal texts
            // keep their own price and amount.
            BillEntry &entry = set.bills.entryIn(r.place, segmentAt, elementAt, r.expressionId);
            *djsl = r.barNumber * f;
            *zl = r.barQuantity * f;
            calculator->setExpression(set.bills.expressionAt(r.expressionId));
            const double q = shared(calculator->evaluate(), r.billQuantity, contract, r.total);
            entry.modelQuantity += q;
            entry.slicedModelQuantity += q;
            addResourcesAndMeasures(set, *r.bill, entry, resourceTypes, q);
        }
    }
}

// Returns false when the element is passed over: no element type, filtered out by system, no floor
// record or no relations. True means it was taken up, though possibly without an entry, as when
// none of its relations has a bill item or a rebar element has no scope rows.
bool collectElementBillQuantities(BillEntrySet &perSegment, BillEntrySet &whole, const Edo &edo,
                                  const QStringList &summableKeys, const CalcOptions &options,
                                  const QString &keyField, const BillModelTotals &totals)
{
    if (edo.elementTypeID() == 0)
        return false;
    // The system filter applies to the specialties 6 to 11, both included; elements of other
    // specialties are not tested against it.
    if (edo.specialtyID() >= 6 && edo.specialtyID() <= 11 && !passesSystemTypeFilter(&options, edo.systemID()))
        return false;
    // A missing floor excludes the element, while a missing building further down only leaves the
    // building name empty.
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

    // shares feeds the per-segment set and total the whole set, so both go through the same
    // collectors. A slice is looked up under its parent's id. Options that are absent arrive as
    // null pointers.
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
    // The relations are gathered once for both calls, but each set numbers its own places,
    // segments, elements and expressions, so no slot may be carried from one set to the other.
    collectModelEntries(perSegment, edo, shares, types, element, keyField, totals, summableKeys, related);
    collectModelEntries(whole, edo, total, types, element, keyField, totals, summableKeys, related);
    return true;
}
