#include "BillResources.h"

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

QString joinKeyParts(const QStringList &parts)
{
    return parts.join(QChar(0x1f));
}

void refreshBillUnitRates(quint64 billId)
{
    recalculateUnitRates(billId, consultTable(QStringLiteral("bqitem")), consultTable(QStringLiteral("budget_usage")),
                         consultTable(QStringLiteral("resource")), consultTable(QStringLiteral("resource_mixture_ratio")));
}

void recalculateUnitRates(quint64 billId, const QVTTable &bqitem, const QVTTable &budgetUsage, const QVTTable &resource,
                          const QVTTable &mixtureRatio)
{
    if (bqitem.isNull())
        return;
    QVTRecord bill = bqitem.findByID64(billId);
    if (bill.isNull() || !bill.asBoolean(QStringLiteral("bneed_calc_resource")))
        return;
    struct Usage
    {
        quint64 resourceId;
        double quantity;
    };
    QVector<Usage> usages;
    QHash<QString, int> seen;
    auto store = [&](const QString &key, quint64 id, double quantity) {
        if (seen.contains(key))
            return;
        seen.insert(key, usages.size());
        usages.append({id, quantity});
    };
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
                if (mix.isEmpty()) {
                    store(joinKeyParts(head + QStringList{QStringLiteral("-") + QString::number(r)}), r, u * n);
                    continue;
                }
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

void collectBillResources(const QList<int> *types, const ResourceEntryContext &context, const QVTRecord &bill,
                          double modelQuantity, double slicedQuantity, ResourceEntryMap &out)
{
    if (bill.isNull())
        return;
    const QVTTable budgetUsage = consultTable(QStringLiteral("budget_usage"));
    const QVTTable resource = consultTable(QStringLiteral("resource"));
    const QVTTable mixtureRatio = consultTable(QStringLiteral("resource_mixture_ratio"));
    if (budgetUsage.isNull() || resource.isNull())
        return;
    for (const QVTRecord &norm : normItemsOf(bill)) {
        const double n = norm.asFloat(QStringLiteral("usage"));
        for (const QVTRecord &row : budgetUsage.createRecordList(idFilter(QStringLiteral("norm_item_id"), norm.id64()))) {
            const quint64 r = row.asUInt64(QStringLiteral("resource_id"));
            const double u = row.asFloat(QStringLiteral("usage"));
            const QVTRecord res = resource.findByID64(r);
            if (res.isNull())
                continue;
            if (types && !types->contains(res.asInteger(QStringLiteral("type"))))
                continue;
            const QVTRecordList mix = mixtureRatio.isNull()
                                          ? QVTRecordList::create()
                                          : mixtureRatio.createRecordList(idFilter(QStringLiteral("resource_id"), r));
            const int k = mix.count();
            const QStringList head = {QString::number(bill.id64()), QString::number(norm.id64()),
                                      QString::number(context.segmentId), QString::number(context.floorId),
                                      QString::number(r)};
            QString ownKey;
            for (int visit = 0; visit <= k; ++visit) {
                // the resource itself first, then the components from the last row
                const bool own = visit == 0;
                const QVTRecord mixRow = own ? QVTRecord() : mix.at(k - visit);
                const QVTRecord x =
                    own ? res : resource.findByID64(mixRow.asUInt64(QStringLiteral("mixture_resource_id")));
                if (x.isNull())
                    break;
                const QString key = joinKeyParts(head + QStringList{QStringLiteral("-") + QString::number(x.id64())});
                QMap<QString, ResourceQuantityEntry> &entries = out[x.asUInt64(QStringLiteral("budget_file_id"))];
                auto it = entries.find(key);
                if (it == entries.end()) {
                    ResourceQuantityEntry e;
                    e.key = key;
                    e.parentKey = own ? QString() : ownKey;
                    e.hasComponents = own && k > 0;
                    e.segmentId = context.segmentId;
                    e.segmentName = context.segmentName;
                    e.floorId = context.floorId;
                    e.buildingName = context.buildingName;
                    e.floorName = context.floorName;
                    e.specialtyId = context.specialtyId;
                    e.specialtyName = context.specialtyName;
                    e.elementTypeName = context.elementTypeName;
                    e.billId = bill.id64();
                    e.normItemId = norm.id64();
                    e.code = x.asString(QStringLiteral("code"));
                    e.name = x.asString(QStringLiteral("name"));
                    e.spec = x.asString(QStringLiteral("specification"));
                    e.unit = x.asString(QStringLiteral("unit"));
                    e.type = x.asInteger(QStringLiteral("type"));
                    e.resourceTypeText = x.asString(QStringLiteral("res_type"));
                    e.mixedResourceType =
                        x.dataIsNull(QStringLiteral("mix_res_type")) ? -1 : x.asInteger(QStringLiteral("mix_res_type"));
                    e.supplyType = x.asString(QStringLiteral("supply_type"));
                    e.marketPrice = x.asFloat(QStringLiteral("market_price"));
                    e.earliestPlannedStart = context.earliestPlannedStart;
                    it = entries.insert(key, e);
                }
                if (own)
                    ownKey = key;
                const double ratio = own ? 1.0 : mixRow.asFloat(QStringLiteral("usage"));
                it->modelQuantity = n * modelQuantity * u * ratio;
                it->slicedQuantity = n * slicedQuantity * u * ratio;
                it->amount = it->marketPrice * it->slicedQuantity;
            }
        }
    }
}
