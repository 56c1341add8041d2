/*
 * Follows a bill item through its norm items, budget usage rows, resources and mixture rows, for
 * two results: unit rates written back to the bill record, and resource entries put into a map per
 * budget file. While a BillItemRun is alive, a file-wide memo holds the tables and the usages read
 * for each bill item, and collectBillResources draws on it. A ResourceEntryIndex goes one step
 * further and remembers the entries themselves, so a repeated call just rewrites their quantities.
 * That shortcut relies on usages being visited in the same order each time.
 */
#include "BillResources.h"

#include "MeasureCosts.h"

#include "QuantitySources.h"

#include <QHash>
#include <QVector>

using namespace QuantitySources;

namespace {
const QString kNormItem = QStringLiteral("norm_item");

QVTRecordList normItemsOf(const QVTRecord &bill)
{
    return bill.detailRecords(kNormItem, QStringLiteral("~bqitem_id"));
}
} // namespace

QString workDayUnit()
{
    return QStringLiteral("工日");
}

// Without a separator the parts 1, 23 and 12, 3 would both read 123.
QString joinKeyParts(const QStringList &parts)
{
    return parts.join(QChar(0x1f));
}

void refreshBillUnitRates(quint64 billId)
{
    recalculateUnitRates(billId, consultTable(QStringLiteral("bqitem")), consultTable(QStringLiteral("budget_usage")),
                         consultTable(QStringLiteral("resource")), consultTable(QStringLiteral("resource_mixture_ratio")));
}

// Works in two passes: first the quantity of each resource per unit of the bill item is gathered,
// then the quantities are priced and summed by resource type. The null checks make it a no-op for
// a missing table or bill item.
void recalculateUnitRates(quint64 billId, const QVTTable &bqitem, const QVTTable &budgetUsage, const QVTTable &resource,
                          const QVTTable &mixtureRatio)
{
    if (bqitem.isNull())
        return;
    QVTRecord bill = bqitem.findByID64(billId);
    // The flag is cleared at the end, so further calls return here until it is set again.
    if (bill.isNull() || !bill.asBoolean(QStringLiteral("bneed_calc_resource")))
        return;
    struct Usage
    {
        quint64 resourceId;
        double quantity;
    };
    QVector<Usage> usages;
    QHash<QString, int> seen;
    // The first quantity of a key is kept. The key holds the norm item and the used resource, so a
    // resource repeated within one norm item counts once, while its use under two norm items
    // counts twice.
    auto store = [&](const QString &key, quint64 id, double quantity) {
        if (seen.contains(key))
            return;
        seen.insert(key, usages.size());
        usages.append({id, quantity});
    };
    // With either table null the list stays empty, so the pricing loop does not touch resource and
    // the rates come out as zero.
    if (!budgetUsage.isNull() && !resource.isNull()) {
        for (const QVTRecord &norm : normItemsOf(bill)) {
            const double n = norm.asFloat(QStringLiteral("usage"));
            const QVTRecordList rows =
                budgetUsage.createRecordList(idFilter(QStringLiteral("norm_item_id"), norm.id64()));
            for (const QVTRecord &row : rows) {
                const quint64 r = row.asUInt64(QStringLiteral("resource_id"));
                const double u = row.asFloat(QStringLiteral("usage"));
                const QVTRecord res = resource.findByID64(r);
                if (res.isNull())
                    continue;
                const QVTRecordList mix = mixtureRatio.isNull()
                                              ? QVTRecordList::create()
                                              : mixtureRatio.createRecordList(idFilter(QStringLiteral("resource_id"), r));
                const QStringList head = {QString::number(billId), QString::number(norm.id64()), QString::number(r)};
                // A resource without mixture rows counts as itself. One with mixture rows is
                // replaced by its components, so that its cost is not counted on top of theirs.
                if (mix.isEmpty()) {
                    store(joinKeyParts(head + QStringList{QStringLiteral("-") + QString::number(r)}), r, u * n);
                    continue;
                }
                // Components are expanded one level deep. With norm usage 2, row usage 0.5 and
                // mixture usage 0.3, a component gets 2 * 0.5 * 0.3 = 0.3.
                for (const QVTRecord &m : mix) {
                    const quint64 c = m.asUInt64(QStringLiteral("mixture_resource_id"));
                    store(joinKeyParts(head + QStringList{QStringLiteral("-") + QString::number(c)}), c,
                          u * n * m.asFloat(QStringLiteral("usage")));
                }
            }
        }
    }
    double labour = 0, material = 0, machine = 0, equipment = 0, primary = 0, workDays = 0;
    for (const Usage &usage : usages) {
        const QVTRecord res = resource.findByID64(usage.resourceId);
        if (res.isNull())
            continue;
        const double amount = res.asFloat(QStringLiteral("market_price")) * usage.quantity;
        // A type outside 1 to 5 adds to no rate. Labour priced 200 with quantity 1.5 adds 300 to
        // the labour rate, and 1.5 work days if its unit is the work day.
        switch (res.asInteger(QStringLiteral("type"))) {
        case 1:
            labour += amount;
            if (res.asString(QStringLiteral("unit")) == workDayUnit())
                workDays += usage.quantity;
            break;
        case 2:
            material += amount;
            break;
        case 3:
            machine += amount;
            break;
        case 4:
            equipment += amount;
            break;
        case 5:
            primary += amount;
            break;
        default:
            break;
        }
    }
    bill.setAsBoolean(QStringLiteral("bneed_calc_resource"), false);
    bill.setAsFloat(QStringLiteral("unit_labor_rate"), labour);
    bill.setAsFloat(QStringLiteral("unit_material_rate"), material);
    bill.setAsFloat(QStringLiteral("unit_machine_rate"), machine);
    bill.setAsFloat(QStringLiteral("unit_equipment_rate"), equipment);
    bill.setAsFloat(QStringLiteral("unit_primary_material_rate"), primary);
    bill.setAsFloat(QStringLiteral("unit_work_day"), workDays);
}

namespace {

// A resource row of a bill item as collectBillResources reads it: the norm
// item and usage, and the resource with its mixture components (the
// resource first, then the components from the last row; a missing one
// ends the list).
struct ResourceVisit
{
    quint64 file, id;
    QString code, name, spec, unit, resourceTypeText, supplyType;
    int type, mixedResourceType;
    double marketPrice, ratio;
};
struct ResourceUsage
{
    quint64 normId, resourceId;
    // The norm item's own usage and that of the budget usage row; quantities are multiplied by
    // both.
    double normUsage, usage;
    int type; // of the resource
    // Number of mixture rows found, which can exceed the component visits when a component is
    // missing from the resource table.
    int mixtureRows;
    QVector<ResourceVisit> visits;
};

ResourceVisit visitOf(const QVTRecord &x, double ratio)
{
    ResourceVisit v;
    v.file = x.asUInt64(QStringLiteral("budget_file_id"));
    v.id = x.id64();
    v.code = x.asString(QStringLiteral("code"));
    v.name = x.asString(QStringLiteral("name"));
    v.spec = x.asString(QStringLiteral("specification"));
    v.unit = x.asString(QStringLiteral("unit"));
    v.type = x.asInteger(QStringLiteral("type"));
    v.resourceTypeText = x.asString(QStringLiteral("res_type"));
    // -1 marks a null field, so that it stays distinct from a stored 0.
    v.mixedResourceType = x.dataIsNull(QStringLiteral("mix_res_type")) ? -1 : x.asInteger(QStringLiteral("mix_res_type"));
    v.supplyType = x.asString(QStringLiteral("supply_type"));
    v.marketPrice = x.asFloat(QStringLiteral("market_price"));
    v.ratio = ratio;
    return v;
}

// Reads the usages without applying any type filter or model quantity, so one result serves all
// later calls for the bill item. Usage rows whose resource is missing are left out.
QVector<ResourceUsage> readResourceUsages(const QVTRecord &bill, const QVTTable &budgetUsage, const QVTTable &resource,
                                          const QVTTable &mixtureRatio)
{
    QVector<ResourceUsage> out;
    for (const QVTRecord &norm : normItemsOf(bill)) {
        const double n = norm.asFloat(QStringLiteral("usage"));
        for (const QVTRecord &row : budgetUsage.createRecordList(idFilter(QStringLiteral("norm_item_id"), norm.id64()))) {
            const quint64 r = row.asUInt64(QStringLiteral("resource_id"));
            const QVTRecord res = resource.findByID64(r);
            if (res.isNull())
                continue;
            const QVTRecordList mix = mixtureRatio.isNull()
                                          ? QVTRecordList::create()
                                          : mixtureRatio.createRecordList(idFilter(QStringLiteral("resource_id"), r));
            const int k = mix.count();
            ResourceUsage use{norm.id64(), r, n, row.asFloat(QStringLiteral("usage")), res.asInteger(QStringLiteral("type")),
                              k, {}};
            use.visits.append(visitOf(res, 1.0));
            // With three mixture rows this reads rows 2, 1 and 0. If the component of row 1 is
            // missing, the visits are the resource and the component of row 2, and row 0 is not
            // reached.
            for (int visit = 1; visit <= k; ++visit) {
                const QVTRecord mixRow = mix.at(k - visit);
                const QVTRecord x = resource.findByID64(mixRow.asUInt64(QStringLiteral("mixture_resource_id")));
                if (x.isNull())
                    break;
                use.visits.append(visitOf(x, mixRow.asFloat(QStringLiteral("usage"))));
            }
            out.append(use);
        }
    }
    return out;
}

struct ResourceMemo
{
    QVTTable bills, budgetUsage, resource, mixtureRatio;
    // Filled on demand, by bill item id; an empty list is kept too, so a bill item without
    // resources is not read again.
    QHash<quint64, QVector<ResourceUsage>> usages;
};
std::unique_ptr<ResourceMemo> openResourceMemo;

} // namespace

// The first run opens the memo and becomes its owner; one created while it is open leaves m_owner
// false and changes nothing. The owner has to outlive the inner runs, because its end takes the
// memo from them as well.
BillItemRun::BillItemRun()
{
    if (openResourceMemo)
        return;
    openResourceMemo = std::make_unique<ResourceMemo>();
    openResourceMemo->bills = consultTable(QStringLiteral("bqitem"));
    openResourceMemo->budgetUsage = consultTable(QStringLiteral("budget_usage"));
    openResourceMemo->resource = consultTable(QStringLiteral("resource"));
    openResourceMemo->mixtureRatio = consultTable(QStringLiteral("resource_mixture_ratio"));
    beginMeasureMemo();
    m_owner = true;
}

BillItemRun::~BillItemRun()
{
    if (!m_owner)
        return;
    endMeasureMemo();
    openResourceMemo.reset();
}

namespace {

// Null means that the memo does not cover this record, not that it has no resources. A record of
// another table is turned away because its id could match a different bill item here. The pointer
// leads into the memo, so use it before the run ends or another bill item is added.
const QVector<ResourceUsage> *memoUsages(const QVTRecord &bill)
{
    ResourceMemo *memo = openResourceMemo.get();
    if (!memo || !(bill.table() == memo->bills))
        return nullptr;
    auto it = memo->usages.find(bill.id64());
    if (it == memo->usages.end())
        it = memo->usages.insert(bill.id64(),
                                 readResourceUsages(bill, memo->budgetUsage, memo->resource, memo->mixtureRatio));
    return &it.value();
}

// The map and every budget file's map are not shared with a copy, so
// pointers into them stay theirs.
bool ownsEntries(const ResourceEntryMap &map)
{
    if (!map.isDetached())
        return false;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        if (!it->isDetached())
            return false;
    return true;
}

} // namespace

// Needed when entries are removed from a map that stays in use, since the index holds plain
// pointers to them and recognises the map by its address. The same goes for a types list whose
// contents change in place.
void ResourceEntryIndex::clear()
{
    m_groups.clear();
    m_map = nullptr;
    m_types = nullptr;
}

// When the memo does not cover the record, the answer is true without reading anything, so true
// then means no more than that collecting may find something.
bool billItemHasResources(const QVTRecord &bill)
{
    if (bill.isNull())
        return false;
    if (const QVector<ResourceUsage> *usages = memoUsages(bill))
        return !usages->isEmpty();
    return true;
}

// Sets quantities, it does not add them: a second call for the same bill item, segment and floor
// replaces the earlier figures, so the caller passes the full quantities. The descriptive fields
// stay as the call that created the entry set them.
void collectBillResources(const QList<int> *types, const ResourceEntryContext &context, const QVTRecord &bill,
                          double modelQuantity, double slicedQuantity, ResourceEntryMap &out,
                          ResourceEntryIndex *index)
{
    if (bill.isNull())
        return;
    const ResourceMemo *memo = openResourceMemo.get();
    const QVTTable budgetUsage = memo ? memo->budgetUsage : consultTable(QStringLiteral("budget_usage"));
    const QVTTable resource = memo ? memo->resource : consultTable(QStringLiteral("resource"));
    const QVTTable mixtureRatio = memo ? memo->mixtureRatio : consultTable(QStringLiteral("resource_mixture_ratio"));
    if (budgetUsage.isNull() || resource.isNull())
        return;
    // Owns the list that usages points to when the memo cannot supply it, so it has to live as
    // long as the function.
    QVector<ResourceUsage> read;
    const QVector<ResourceUsage> *usages = memoUsages(bill);
    if (!usages) {
        read = readResourceUsages(bill, budgetUsage, resource, mixtureRatio);
        usages = &read;
    }
    if (usages->isEmpty())
        return;
    // The amount follows the sliced quantity, not the model quantity, and needs marketPrice set
    // beforehand. With n 2, u 0.5, ratio 0.3, model quantity 10, sliced quantity 4 and price 200,
    // the results are 3, 1.2 and 240.
    const auto setQuantities = [&](ResourceQuantityEntry &e, const ResourceVisit &x, double n, double u) {
        e.modelQuantity = n * modelQuantity * u * x.ratio;
        e.slicedQuantity = n * slicedQuantity * u * x.ratio;
        e.amount = e.marketPrice * e.slicedQuantity;
    };
    // the entries of this bill item, segment and floor, in visit order,
    // when an earlier call made them (usages read once per run only)
    std::vector<ResourceQuantityEntry *> *group = nullptr;
    // Without an open run the index is ignored, as the usages could differ from one call to the
    // next.
    if (index && memo) {
        if (index->m_map != &out || index->m_types != types || !ownsEntries(out)) {
            index->clear();
            index->m_map = &out;
            index->m_types = types;
        }
        const ResourceEntryIndex::Key key{bill.id64(), context.segmentId, context.floorId};
        const auto known = index->m_groups.find(key);
        if (known != index->m_groups.end()) {
            size_t k = 0;
            // Entries are matched to visits by position alone, so this loop has to filter and walk
            // exactly as the one below that filled the group. A skip added to just one of them
            // would write quantities into the wrong entries.
            for (const ResourceUsage &use : *usages) {
                if (types && !types->contains(use.type))
                    continue;
                for (const ResourceVisit &x : use.visits)
                    setQuantities(*known.value()[k++], x, use.normUsage, use.usage);
            }
            return;
        }
        // The group is created even if the type filter then rejects every usage, so the next call
        // finds it empty and returns at once.
        group = &index->m_groups[key];
    }
    for (const ResourceUsage &use : *usages) {
        if (types && !types->contains(use.type))
            continue;
        const double n = use.normUsage, u = use.usage;
        // Bill item 7, norm item 3, segment 2, floor 5 and resource 11 give the parts 7, 3, 2, 5,
        // 11, followed by -11 for the resource itself or -12 for a component 12.
        const QStringList head = {QString::number(bill.id64()), QString::number(use.normId),
                                  QString::number(context.segmentId), QString::number(context.floorId),
                                  QString::number(use.resourceId)};
        QString ownKey;
        for (int visit = 0; visit < use.visits.size(); ++visit) {
            const bool own = visit == 0;
            const ResourceVisit &x = use.visits.at(visit);
            const QString key = joinKeyParts(head + QStringList{QStringLiteral("-") + QString::number(x.id)});
            // The file is that of the visited resource, so a component may be stored under another
            // budget file than the parent its parentKey names.
            QMap<QString, ResourceQuantityEntry> &entries = out[x.file];
            auto it = entries.find(key);
            if (it == entries.end()) {
                ResourceQuantityEntry e;
                e.key = key;
                e.parentKey = own ? QString() : ownKey;
                e.hasComponents = own && use.mixtureRows > 0;
                e.segmentId = context.segmentId;
                e.segmentName = context.segmentName;
                e.floorId = context.floorId;
                e.buildingName = context.buildingName;
                e.floorName = context.floorName;
                e.specialtyId = context.specialtyId;
                e.specialtyName = context.specialtyName;
                e.elementTypeName = context.elementTypeName;
                e.billId = bill.id64();
                e.normItemId = use.normId;
                e.code = x.code;
                e.name = x.name;
                e.specification = x.spec;
                e.unit = x.unit;
                e.type = x.type;
                e.resourceTypeText = x.resourceTypeText;
                e.mixedResourceType = x.mixedResourceType;
                e.supplyType = x.supplyType;
                e.marketPrice = x.marketPrice;
                e.earliestPlannedStart = context.earliestPlannedStart;
                it = entries.insert(key, e);
            }
            // The resource is visited first, so its key is ready as the parentKey of the
            // components that follow.
            if (own)
                ownKey = key;
            setQuantities(it.value(), x, n, u);
            // QMap keeps its nodes in place when others are inserted, so the pointer stays good as
            // the map grows. Two usage rows with the same key put the same entry in the group
            // twice, and the later one sets the final quantities here and on a repeated call
            // alike.
            if (group)
                group->push_back(&it.value());
        }
    }
}
