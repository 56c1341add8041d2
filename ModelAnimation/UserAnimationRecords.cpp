/*
 * Reads the stored user animations of one type out of the project and writes a dialog's edited
 * list back. A save runs in two steps: the plan compares the records with the list items by id
 * without touching the table, and applying it then adds, removes and changes records. The list
 * order comes from the order number, so both directions carry that number along.
 */
#include "UserAnimationRecords.h"

#include <MirelProject.h>
#include <QVTFilterText.h>
#include <QVTModel.h>
#include <QVTRecordList.h>

#include <QHash>

#include <algorithm>

namespace {

const QString kType = QStringLiteral("user_animation_type");
const QString kName = QStringLiteral("name");
const QString kOrderNo = QStringLiteral("order_no");
const QString kAnimation = QStringLiteral("animation");
const QString kUserAnimationId = QStringLiteral("user_animation_id");

} // namespace

QVTTable userAnimationTable()
{
    return MirelProject::instance()->table(QStringLiteral("user_animation"));
}

QList<QVTRecord> userAnimationRecords(const QVTTable &table, int type)
{
    QList<QVTRecord> out;
    if (table.isNull())
        return out;
    const QVTRecordList list = table.createRecordList(QStringLiteral("%1=%2").arg(kType).arg(type));
    struct Entry
    {
        int orderNo;
        // The place in the table breaks ties. std::sort does not keep equal entries in order, so
        // without it their order would be unspecified.
        int position;
        QVTRecord record;
    };
    std::vector<Entry> entries;
    entries.reserve(size_t(list.count()));
    for (int i = 0; i < list.count(); ++i)
        entries.push_back({list.at(i).asInteger(kOrderNo), i, list.at(i)});
    // Equal order numbers: the later record first, as the one-click list
    // has always shown them; none is dropped.
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        // Order numbers 2, 1, 1 at positions 0, 1, 2 come out as positions 2, 1, 0.
        return a.orderNo != b.orderNo ? a.orderNo < b.orderNo : a.position > b.position;
    });
    for (const Entry &e : entries)
        out.append(e.record);
    return out;
}

UserAnimationItem userAnimationItem(const QVTRecord &record)
{
    UserAnimationItem item;
    item.id = record.id64();
    item.name = record.asString(kName);
    item.orderNo = record.asInteger(kOrderNo);
    item.storedText = record.asString(kAnimation);
    item.protectedRecord = !record.dataIsNull(kUserAnimationId);
    return item;
}

UserAnimationSavePlan planUserAnimationSave(const QList<QVTRecord> &listed, const QList<UserAnimationItem> &items,
                                            bool enterprise)
{
    UserAnimationSavePlan plan;
    // Holds the listed records no item has claimed yet; what is left after the loop over the items
    // is what a removal may take.
    QHash<quint64, QVTRecord> byId;
    for (const QVTRecord &r : listed)
        byId.insert(r.id64(), r);
    for (const UserAnimationItem &item : items) {
        const auto it = byId.find(item.id);
        if (it == byId.end()) {
            plan.added.append(item);
            continue;
        }
        const QVTRecord record = it.value();
        // A claimed record leaves the hash, so a second item with the same id would count as
        // added.
        byId.erase(it);
        if (record.asString(kName) != item.name || record.asInteger(kOrderNo) != item.orderNo
            || record.asString(kAnimation) != item.storedText)
            plan.changed.append({record, item});
    }
    // Walks the listed records and not the hash, so the removals keep the list order.
    for (const QVTRecord &r : listed) {
        if (!byId.contains(r.id64()))
            continue;
        // The protection holds here, not only at the delete button.
        if (enterprise && !r.dataIsNull(kUserAnimationId))
            continue;
        plan.removed.append(r);
    }
    return plan;
}

void applyUserAnimationSave(QVTTable table, int type, const UserAnimationSavePlan &plan, bool keepItemIds)
{
    if (table.isNull())
        return;
    if (!plan.added.isEmpty()) {
        QVTRecordList added = QVTRecordList::create();
        for (const UserAnimationItem &item : plan.added) {
            QVTRecord r = table.newRecord();
            // Without this the item's own id is dropped, and a later plan made from the same list
            // would no longer find the record by it.
            if (keepItemIds)
                r.setID64(item.id);
            r.setAsInteger(kType, type);
            r.setAsString(kName, item.name);
            r.setAsInteger(kOrderNo, item.orderNo);
            r.setAsString(kAnimation, item.storedText);
            added.add(r);
        }
        table.append(added);
    }
    if (!plan.removed.isEmpty()) {
        QVTRecordList removed = QVTRecordList::create();
        for (const QVTRecord &r : plan.removed)
            removed.add(r);
        table.model().batchRemoveRecord(removed);
    }
    for (const auto &change : plan.changed) {
        QVTRecord r = change.first;
        const UserAnimationItem &item = change.second;
        // Compares again field by field, so that an item with just a new name leaves order number
        // and text unwritten.
        if (r.asString(kName) != item.name)
            r.setAsString(kName, item.name);
        if (r.asInteger(kOrderNo) != item.orderNo)
            r.setAsInteger(kOrderNo, item.orderNo);
        if (r.asString(kAnimation) != item.storedText)
            r.setAsString(kAnimation, item.storedText);
    }
}
