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

// Items in blocks of thousands: one allocation per block, and an item
// made stays at its index.
template <class T>
class ItemBlocks
{
public:
    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    T &operator[](size_t i) { return m_blocks[i / kBlock][i % kBlock]; }
    const T &operator[](size_t i) const { return m_blocks[i / kBlock][i % kBlock]; }
    T &back() { return (*this)[m_size - 1]; }
    void push_back(T &&item)
    {
        if (m_blocks.empty() || m_blocks.back().size() == kBlock) {
            m_blocks.emplace_back();
            m_blocks.back().reserve(kBlock);
        }
        m_blocks.back().push_back(std::move(item));
        ++m_size;
    }
    // Lets go of the last block; false when there is none.
    bool popBlock()
    {
        if (m_blocks.empty())
            return false;
        m_size -= m_blocks.back().size();
        m_blocks.pop_back();
        return true;
    }

private:
    static constexpr size_t kBlock = 4096;
    std::vector<std::vector<T>> m_blocks;
    size_t m_size = 0;
};

// The bill entries of a set, one per bill item, segment, floor and
// quantity expression (the item's texts follow from its id). They are found
// by hash and listed by budget_file_id, then in the order of their keys'
// joined texts (bill, segment, floor, code, name, feature, unit,
// expression, each id as its decimal text).
class BillEntryMap
{
public:
    // The entry of the key; a new one is made by make(&file, sibling) and
    // filed under the budget file. sibling is an entry of the same bill item
    // (its texts, numbers and file are the item's), or null for its first.
    template <class Make>
    BillQuantityEntry &entry(quint64 billId, quint64 segmentId, quint64 floorId, const QString &expression, Make make)
    {
        const int expr = expressionId(expression);
        return entryIn(billSlot(billId), segmentId, floorId, expr, make);
    }
    // The same by a bill item's place (billSlot) and an expression's number
    // (expressionId), found once for many look-ups.
    template <class Make>
    BillQuantityEntry &entryIn(size_t slot, quint64 segmentId, quint64 floorId, int expr, Make make)
    {
        Bill &bill = m_bills[slot];
        const uint hash = keyHash(segmentId, floorId, expr);
        if ((bill.count + 1) * 4 > bill.table.size() * 3)
            grow(bill);
        const size_t mask = bill.table.size() - 1;
        size_t i = hash & mask;
        for (; bill.table[i].item >= 0; i = (i + 1) & mask) {
            const Probe &p = bill.table[i];
            if (p.hash != hash)
                continue;
            Item &item = m_items[size_t(p.item)];
            if (item.expression == expr && item.entry.segmentId == segmentId && item.entry.floorId == floorId)
                return item.entry;
        }
        const Item *sibling = bill.first >= 0 ? &m_items[size_t(bill.first)] : nullptr;
        quint64 file = sibling ? sibling->file : 0;
        BillQuantityEntry e = make(&file, sibling ? &sibling->entry : nullptr);
        const int at = int(m_items.size());
        m_items.push_back(Item{file, expr, std::move(e)});
        if (bill.first < 0)
            bill.first = at;
        bill.table[i] = Probe{hash, at};
        ++bill.count;
        return m_items.back().entry;
    }
    // Asks the memory for the place entryIn looks at first, so that many
    // look-ups wait for it side by side instead of one after another.
    void prefetch(size_t slot, quint64 segmentId, quint64 floorId, int expr) const
    {
        const Bill &bill = m_bills[slot];
        const size_t mask = bill.table.size() - 1;
        __builtin_prefetch(&bill.table[keyHash(segmentId, floorId, expr) & mask]);
    }
    // A bill item's place, made on first use; it stays while the map does.
    size_t billSlot(quint64 billId)
    {
        if (billId == 0) {
            if (m_zeroBill < 0) {
                m_zeroBill = int(m_bills.size());
                m_bills.emplace_back();
            }
            return size_t(m_zeroBill);
        }
        FlatIdMap::Range *slot = m_billSlots.find(billId, true);
        if (slot->second == 0) {
            slot->second = 1;
            slot->first = int(m_bills.size());
            m_bills.emplace_back();
        }
        return size_t(slot->first);
    }
    int expressionId(const QString &expression)
    {
        const auto it = m_expressionIds.constFind(expression);
        if (it != m_expressionIds.constEnd())
            return it.value();
        m_expressions.append(expression);
        return *m_expressionIds.insert(expression, m_expressions.size() - 1);
    }
    bool isEmpty() const { return m_items.empty(); }
    int size() const { return int(m_items.size()); }
    // Every entry in the listing order; the progress (may be null) pulsed.
    std::vector<const BillQuantityEntry *> ordered(EngineProgress *progress = nullptr) const;
    // Empties the map a block of entries at a time, pulsing between blocks.
    void releaseInSteps(EngineProgress *progress);

private:
    // A bill item's entries, found by open addressing in a small table of
    // their places (per bill item, so that none grows into a long rehash).
    struct Probe
    {
        uint hash = 0;
        int item = -1;
    };
    struct Bill
    {
        int first = -1; // the item's first entry
        size_t count = 0;
        std::vector<Probe> table = std::vector<Probe>(8);
    };
    struct Item
    {
        quint64 file;
        int expression;
        BillQuantityEntry entry;
    };
    static uint keyHash(quint64 segment, quint64 floor, int expression)
    {
        quint64 h = (segment * 0x9E3779B97F4A7C15ull) ^ (floor * 0xC2B2AE3D27D4EB4Full) ^ quint64(uint(expression));
        h ^= h >> 29;
        h *= 0xBF58476D1CE4E5B9ull;
        return uint(h >> 32);
    }
    static void grow(Bill &bill)
    {
        std::vector<Probe> before(bill.table.size() * 2);
        before.swap(bill.table);
        const size_t mask = bill.table.size() - 1;
        for (const Probe &p : before) {
            if (p.item < 0)
                continue;
            size_t i = p.hash & mask;
            while (bill.table[i].item >= 0)
                i = (i + 1) & mask;
            bill.table[i] = p;
        }
    }
    ItemBlocks<Item> m_items;
    FlatIdMap m_billSlots{1024}; // bill id -> its place in m_bills
    std::vector<Bill> m_bills;
    int m_zeroBill = -1;
    QHash<QString, int> m_expressionIds;
    QVector<QString> m_expressions;
};

// The three entry maps of one set (per segment or whole).
struct BillEntrySet
{
    BillEntryMap bills;
    ResourceEntryMap resources;
    MeasureEntryMap measures;
    ResourceEntryIndex resourceIndex; // of resources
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
    // the element's earliest planned start, read on first use
    mutable bool startRead = false;
    mutable double start = -1.0;
};

// Empties the set a piece at a time, the progress (may be null) pulsed
// between pieces: millions of entries let go of at once hold it still.
void releaseInSteps(BillEntrySet &set, EngineProgress *progress);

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
