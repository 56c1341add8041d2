#pragma once
// Bill-quantity entries of one model element: one entry per bill item,
// segment and floor, collected once per flow segment and once for the
// element as a whole, with the resource and measure entries of the same
// bill items.
#include <BillResources.h>
#include <ElementBillQuantities.h>
#include <MeasureCosts.h>
#include <SegmentShares.h>

#include <QHash>
#include <QMap>
#include <QString>
#include <QVector>

#include <deque>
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
        const Key key{segmentId, floorId, expressionId(expression)};
        QHash<Key, int> &ofBill = m_index[billId];
        const auto found = ofBill.constFind(key);
        if (found != ofBill.constEnd())
            return m_items[size_t(found.value())].entry;
        const Item *sibling = ofBill.isEmpty() ? nullptr : &m_items[size_t(ofBill.cbegin().value())];
        quint64 file = sibling ? sibling->file : 0;
        BillQuantityEntry e = make(&file, sibling ? &sibling->entry : nullptr);
        ofBill.insert(key, int(m_items.size()));
        m_items.push_back(Item{file, key.expression, std::move(e)});
        return m_items.back().entry;
    }
    bool isEmpty() const { return m_items.empty(); }
    int size() const { return int(m_items.size()); }
    // Every entry in the listing order; the progress (may be null) pulsed.
    std::vector<const BillQuantityEntry *> ordered(EngineProgress *progress = nullptr) const;

private:
    // The key within a bill item's entries.
    struct Key
    {
        quint64 segment, floor;
        int expression;
        bool operator==(const Key &o) const
        {
            return segment == o.segment && floor == o.floor && expression == o.expression;
        }
    };
    friend uint qHash(const Key &k, uint seed)
    {
        return qHash(k.segment, seed) ^ (qHash(k.floor, seed) * 31u) ^ (uint(k.expression) * 2654435761u);
    }
    struct Item
    {
        quint64 file;
        int expression;
        BillQuantityEntry entry;
    };
    int expressionId(const QString &expression)
    {
        const auto it = m_expressionIds.constFind(expression);
        if (it != m_expressionIds.constEnd())
            return it.value();
        m_expressions.append(expression);
        return *m_expressionIds.insert(expression, m_expressions.size() - 1);
    }

    std::deque<Item> m_items;
    // per bill item: small tables, so that none grows into a long rehash
    QHash<quint64, QHash<Key, int>> m_index;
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
