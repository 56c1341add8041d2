#pragma once
// Bill-quantity entries of one model element: one entry per bill item,
// segment and floor, collected once per flow segment and once for the
// element as a whole, with the resource and measure entries of the same
// bill items.
#include <BillResources.h>
#include <FlatIdMap.h>
#include <ElementBillQuantities.h>
#include <MeasureCosts.h>
#include <SegmentShares.h>

#include <QHash>
#include <QMap>
#include <QString>
#include <QVector>

#include <vector>

class EngineProgress;

class Edo;

// A bill item's texts and numbers, kept once per item in a map.
struct BillItemTexts
{
    quint64 billId = 0;
    quint64 file = 0; // budget_file_id
    QString code, name, wbs, feature, unit, type;
    double quantity = 0.0;
    double price = 0.0;
    QVTRecord record; // for its resources
};

// What the element that made an entry gives it.
struct BillEntryElementTexts
{
    quint64 floorId = 0;
    quint64 specialtyId = 0;
    QString specialtyName, elementTypeName, floorName, buildingName;
    quint64 startId = 0; // whose earliest planned start new resource entries take
};

// A stored entry: its key, the places of its texts in the map, and its
// sums. The texts are the map's, once per bill item, element and segment.
struct BillEntry
{
    int segment = -1;   // the segment's place; -1 in a free slot
    int element = 0;    // the element texts' place
    int expression = 0; // the expression's number
    int bill = 0;       // the bill item's place
    quint64 floorId = 0;
    double modelQuantity = 0.0;
    double slicedModelQuantity = 0.0;
    uint touched = 0; // the map's count of touches when last touched
};

// An entry with all its texts and numbers, made by BillEntryMap::describe.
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

// The bill entries of a set, one per bill item, segment, floor and
// quantity expression (the item's texts follow from its id). They are found
// by hash and listed by budget_file_id, then in the order of their keys'
// joined texts (bill, segment, floor, code, name, feature, unit,
// expression, each id as its decimal text).
class BillEntryMap
{
public:
    // The entry of the key, made on first use: by a bill item's place
    // (billSlot), a segment's (segmentSlot), an element's (elementSlot,
    // which gives the floor) and an expression's number (expressionId).
    // The entry stays in place until the next entryIn.
    BillEntry &entryIn(size_t bill, int segment, int element, int expr)
    {
        Table &t = m_tables[bill];
        if ((t.count + 1) * 4 > (t.mask + 1) * 3)
            grow(t);
        const quint64 floorId = m_elements[size_t(element)].floorId;
        size_t i = keyHash(segment, floorId, expr) & t.mask;
        for (; t.places[i].segment >= 0; i = (i + 1) & t.mask) {
            BillEntry &e = t.places[i];
            if (e.segment == segment && e.expression == expr && e.floorId == floorId)
                return e;
        }
        BillEntry &e = t.places[i];
        e.segment = segment;
        e.element = element;
        e.expression = expr;
        e.bill = int(bill);
        e.floorId = floorId;
        ++t.count;
        ++m_size;
        return e;
    }
    // Asks the memory for the place entryIn looks at first, so that many
    // look-ups wait for it side by side instead of one after another.
    void prefetch(size_t bill, int segment, int element, int expr) const
    {
        const Table &t = m_tables[bill];
        __builtin_prefetch(&t.places[keyHash(segment, m_elements[size_t(element)].floorId, expr) & t.mask]);
    }
    // The same for what billSlot reads by a run slot (may be -1), and what
    // prefetch reads of a bill item's place.
    void prefetchRunSlot(int runSlot) const
    {
        if (runSlot >= 0 && size_t(runSlot) < m_runPlaces.size())
            __builtin_prefetch(&m_runPlaces[size_t(runSlot)]);
    }
    void prefetchBill(size_t bill) const { __builtin_prefetch(&m_tables[bill]); }
    // A bill item's place, made on first use with the texts of
    // makeTexts(); it stays while the map does.
    template <class MakeTexts>
    size_t billSlot(quint64 billId, MakeTexts makeTexts)
    {
        return billSlot(billId, -1, makeTexts);
    }
    // The same, found first by the item's slot in the open run (or -1):
    // one look-up in a flat list instead of a hash.
    template <class MakeTexts>
    size_t billSlot(quint64 billId, int runSlot, MakeTexts makeTexts)
    {
        if (runSlot >= 0 && size_t(runSlot) < m_runPlaces.size()) {
            const RunPlace &known = m_runPlaces[size_t(runSlot)];
            if (known.place >= 0 && known.billId == billId)
                return size_t(known.place);
        }
        const size_t place = billSlotById(billId, makeTexts);
        if (runSlot >= 0) {
            if (size_t(runSlot) >= m_runPlaces.size())
                m_runPlaces.resize(size_t(runSlot) + 1);
            m_runPlaces[size_t(runSlot)] = RunPlace{billId, int(place)};
        }
        return place;
    }
    template <class MakeTexts>
    size_t billSlotById(quint64 billId, MakeTexts makeTexts)
    {
        int *place = &m_zeroBill;
        if (billId != 0) {
            FlatIdMap::Range *slot = m_billSlots.find(billId, true);
            if (slot->second == 0) {
                slot->second = 1;
                slot->first = -1;
            }
            place = &slot->first;
        }
        if (*place < 0) {
            *place = int(m_bills.size());
            m_bills.push_back(makeTexts());
            m_bills.back().billId = billId;
            m_tables.emplace_back();
        }
        return size_t(*place);
    }
    // A segment's place; its name is the one given first.
    int segmentSlot(quint64 segmentId, const QString &name);
    // A place for the element's texts (one per call, so the places follow
    // the elements' order); startId as BillEntryElementTexts has it.
    int elementSlot(const BillEntryElement &element, quint64 startId = 0);
    // Marks the entry as the one touched last.
    void touch(BillEntry &e) { e.touched = ++m_touches; }
    // f(entry) for each entry of a bill item's place.
    template <class F>
    void forEachOf(size_t bill, F f) const
    {
        for (const BillEntry &e : m_tables[bill].places)
            if (e.segment >= 0)
                f(e);
    }
    int expressionId(const QString &expression)
    {
        const auto it = m_expressionIds.constFind(expression);
        if (it != m_expressionIds.constEnd())
            return it.value();
        m_expressions.append(expression);
        return *m_expressionIds.insert(expression, m_expressions.size() - 1);
    }

    // The same for an expression by its number in the open run (or -1):
    // one look-up in a flat list instead of hashing the text.
    int expressionId(const QString &expression, int runNumber)
    {
        if (runNumber < 0)
            return expressionId(expression);
        if (size_t(runNumber) >= m_runExpressions.size())
            m_runExpressions.resize(size_t(runNumber) + 1, -1);
        int &known = m_runExpressions[size_t(runNumber)];
        if (known < 0 || m_expressions.at(known) != expression)
            known = expressionId(expression);
        return known;
    }
    const QString &expressionAt(int id) const { return m_expressions.at(id); }

    const BillItemTexts &billItem(const BillEntry &e) const { return m_bills[size_t(e.bill)]; }
    const BillEntryElementTexts &element(const BillEntry &e) const { return m_elements[size_t(e.element)]; }
    size_t elementCount() const { return m_elements.size(); }
    const QString &segmentName(const BillEntry &e) const { return m_segments[size_t(e.segment)].second; }
    const QString &expression(const BillEntry &e) const { return m_expressions.at(e.expression); }
    // The specialty goes with a flow segment only.
    quint64 segmentId(const BillEntry &e) const { return m_segments[size_t(e.segment)].first; }
    quint64 specialtyId(const BillEntry &e) const { return segmentId(e) != 0 ? element(e).specialtyId : 0; }
    QString specialtyName(const BillEntry &e) const
    {
        return segmentId(e) != 0 ? element(e).specialtyName : QString();
    }
    // By place, for listings: bill items and segments in the order made.
    size_t billCount() const { return m_bills.size(); }
    const BillItemTexts &billItemAt(size_t place) const { return m_bills[place]; }
    size_t segmentCount() const { return m_segments.size(); }
    const QString &segmentNameAt(size_t place) const { return m_segments[place].second; }
    double amount(const BillEntry &e) const { return billItem(e).price * e.slicedModelQuantity; }
    // The entry with all its texts.
    BillQuantityEntry describe(const BillEntry &e) const;

    bool isEmpty() const { return m_size == 0; }
    int size() const { return int(m_size); }
    // Every entry in the listing order, valid until the next entryIn; the
    // progress (may be null) pulsed.
    std::vector<const BillEntry *> ordered(EngineProgress *progress = nullptr) const;
    // Empties the map a few bill items at a time, pulsing between them.
    void releaseInSteps(EngineProgress *progress);

private:
    // A bill item's entries, in a table of their own found by open
    // addressing: a look-up touches the item's memory only, and no table
    // grows into a long rehash.
    struct Table
    {
        std::vector<BillEntry> places = std::vector<BillEntry>(8);
        size_t mask = 7;
        size_t count = 0;
    };
    static uint keyHash(int segment, quint64 floor, int expression)
    {
        quint64 h = (quint64(uint(segment)) * 0x9E3779B97F4A7C15ull) ^ (floor * 0xC2B2AE3D27D4EB4Full) ^ quint64(uint(expression));
        h ^= h >> 29;
        h *= 0xBF58476D1CE4E5B9ull;
        return uint(h >> 32);
    }
    static void grow(Table &t)
    {
        std::vector<BillEntry> before(t.places.size() * 2);
        before.swap(t.places);
        t.mask = t.places.size() - 1;
        for (const BillEntry &e : before) {
            if (e.segment < 0)
                continue;
            size_t i = keyHash(e.segment, e.floorId, e.expression) & t.mask;
            while (t.places[i].segment >= 0)
                i = (i + 1) & t.mask;
            t.places[i] = e;
        }
    }
    FlatIdMap m_billSlots{1024}; // bill id -> its place in m_bills
    struct RunPlace
    {
        quint64 billId = 0;
        int place = -1;
    };
    std::vector<RunPlace> m_runPlaces; // by the item's slot in the open run
    std::vector<BillItemTexts> m_bills;
    std::vector<Table> m_tables; // by bill item's place
    size_t m_size = 0;
    uint m_touches = 0;
    int m_zeroBill = -1;
    std::vector<std::pair<quint64, QString>> m_segments; // id and name by place
    QHash<quint64, int> m_segmentSlots;
    std::vector<BillEntryElementTexts> m_elements;
    QHash<QString, int> m_expressionIds;
    std::vector<int> m_runExpressions; // by the expression's number in the open run
    QVector<QString> m_expressions;
};

// The three entry maps of one set (per segment or whole).
struct BillEntrySet
{
    BillEntryMap bills;
    ResourceEntryMap resources;
    MeasureEntryMap measures;
    const QList<int> *resourceTypes = nullptr; // of the last collector call
    // Per bill item's place in bills: whether it has resources (-1 not yet
    // asked), and the quantity its measure costs are still to take. Both
    // are added by completeEntrySet (the costs are linear in it).
    struct BillPlace
    {
        signed char hasResources = -1;
        bool measured = false;
        bool totalRead = false;
        double measureQuantity = 0.0;
        double modelTotal = 0.0;
        double billQuantity = 0.0;
    };
    std::vector<BillPlace> billPlaces;
    void prefetchPlace(size_t place) const
    {
        if (place < billPlaces.size())
            __builtin_prefetch(&billPlaces[place]);
    }
    // The place with the bill item's quantity and its model total in
    // totals, read once per place (again when other totals come).
    const BillPlace &contractPlace(size_t place, quint64 billId, const BillModelTotals &totals)
    {
        if (totalsRead != &totals) {
            for (BillPlace &p : billPlaces)
                p.totalRead = false;
            totalsRead = &totals;
        }
        BillPlace &p = billPlace(place);
        if (!p.totalRead) {
            p.modelTotal = totals.value(billId, 0.0);
            p.billQuantity = bills.billItemAt(place).quantity;
            p.totalRead = true;
        }
        return p;
    }
    const BillModelTotals *totalsRead = nullptr;
    BillPlace &billPlace(size_t place)
    {
        if (place >= billPlaces.size())
            billPlaces.resize(place + 1);
        return billPlaces[place];
    }
};

// Empties the set a piece at a time, the progress (may be null) pulsed
// between pieces: millions of entries let go of at once hold it still.
void releaseInSteps(BillEntrySet &set, EngineProgress *progress);

// Once the set is complete: adds the resources of its bill entries, and
// each bill item's measure costs, evaluated over their sums. The resources
// are those that collecting them after every element would leave: a
// resource entry takes the texts of the element that first met its bill
// item, segment and floor, and the sums of the bill entry met last.
void completeEntrySet(BillEntrySet &set, EngineProgress *progress = nullptr);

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
