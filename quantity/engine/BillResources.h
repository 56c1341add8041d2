#pragma once
// Resource usage of bill items: the unit rates computed from norm items,
// budget usages and mixture ratios, and the resource entries of the
// bill-quantity window.
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QVTRecord.h>
#include <QVTTable.h>

#include <vector>

// Unit of labour resources whose quantity also counts as work days.
QString workDayUnit();

// Parts of an entry key joined by a separator that no decimal id or text
// part holds, so that distinct tuples never give the same key.
QString joinKeyParts(const QStringList &parts);

struct ResourceQuantityEntry
{
    QString key;
    QString parentKey;
    bool hasComponents = false;
    quint64 segmentId = 0;
    QString segmentName;
    quint64 floorId = 0;
    QString buildingName;
    QString floorName;
    quint64 specialtyId = 0;
    QString specialtyName;
    QString elementTypeName;
    quint64 billId = 0;
    quint64 normItemId = 0;
    QString code, name, specification, unit;
    int type = 0;
    QString resourceTypeText;
    int mixedResourceType = -1;
    QString supplyType;
    double modelQuantity = 0.0;
    double slicedQuantity = 0.0;
    double marketPrice = 0.0;
    double amount = 0.0;
    double earliestPlannedStart = -1.0;
};

// budget_file_id -> entry key -> entry.
using ResourceEntryMap = QMap<quint64, QMap<QString, ResourceQuantityEntry>>;

// Recomputes the bill item's unit rates when its bneed_calc_resource is set.
void refreshBillUnitRates(quint64 billId);
void recalculateUnitRates(quint64 billId, const QVTTable &bqitem, const QVTTable &budgetUsage, const QVTTable &resource,
                          const QVTTable &mixtureRatio);

// What the caller's bill entry tells of the element it comes from.
struct ResourceEntryContext
{
    quint64 specialtyId = 0;
    quint64 segmentId = 0;
    quint64 floorId = 0;
    QString elementTypeName;
    QString specialtyName;
    QString segmentName;
    QString floorName;
    QString buildingName;
    double earliestPlannedStart = -1.0;
};

// While one is alive, collectBillResources, measureCost and
// collectBillMeasureCosts read a bill item's norm items, usages, resources,
// measure rows and unit rates (after their refresh) once and keep them: the
// consultation tables must not change meanwhile. A run inside another uses
// the outer's.
class BillItemRun
{
public:
    BillItemRun();
    ~BillItemRun();
    BillItemRun(const BillItemRun &) = delete;
    BillItemRun &operator=(const BillItemRun &) = delete;

private:
    bool m_owner = false;
};

// The entries that collectBillResources made or met for one map, per bill
// item, segment and floor, so that a later call for the same finds them
// without building their keys. It forgets them when used with another map
// or types list, or when the map or one of its budget files' maps is
// shared with a copy.
class ResourceEntryIndex
{
public:
    void clear();

private:
    friend void collectBillResources(const QList<int> *, const ResourceEntryContext &, const QVTRecord &, double,
                                     double, ResourceEntryMap &, ResourceEntryIndex *);
    struct Key
    {
        quint64 bill, segment, floor;
        bool operator==(const Key &o) const { return bill == o.bill && segment == o.segment && floor == o.floor; }
    };
    friend uint qHash(const Key &k, uint seed)
    {
        return qHash(k.bill, seed) ^ (qHash(k.segment, seed) * 31u) ^ (qHash(k.floor, seed) * 2654435761u);
    }
    QHash<Key, std::vector<ResourceQuantityEntry *>> m_groups;
    const ResourceEntryMap *m_map = nullptr;
    const QList<int> *m_types = nullptr;
};

// One entry per resource and mixture component of the bill item; types
// null collects every type. index (may be null) serves calls into the
// same map.
void collectBillResources(const QList<int> *types, const ResourceEntryContext &context, const QVTRecord &bill,
                          double modelQuantity, double slicedQuantity, ResourceEntryMap &out,
                          ResourceEntryIndex *index = nullptr);
// Whether the bill item has a resource for collectBillResources.
bool billItemHasResources(const QVTRecord &bill);
