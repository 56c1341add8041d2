/*
 * Builds a check tree of the element types that belong to a set of master ids, each of which may
 * be a floor, a segment or a site. The type ids are gathered first, then looked up in the element
 * type table and placed under their specialty and, where named, their parent type. The finished
 * nodes go to the base class, which builds the tree. Either everything is checked or the earlier
 * checks are applied again, and the outcome is sent out with the master ids.
 */
#include "ElementTypeTreeWidget.h"

#include "CommonServices.h"
#include "EdoTreeTypes.h"

#include <QVTField.h>
#include <QVTRecord.h>
#include <QVTRecordList.h>
#include <QVTTable.h>

#include <algorithm>
#include <set>

namespace {

TreeNodeData treeNode(UINT64 id, const QString &text, int order)
{
    TreeNodeData node;
    node.id = qint64(id);
    node.text = text;
    node.order = order;
    return node;
}

QVTRecordList recordsOf(const QVTTable &table, const char *field, UINT64 id)
{
    // A missing table gives an empty list, which lets collectTypeIds move on to its next source.
    if (table.isNull())
        return QVTRecordList();
    return table.createRecordList(QStringLiteral("%1 = %2").arg(QLatin1String(field)).arg(id));
}

// The element type ids found for one floor, segment or site.
void collectTypeIds(const QVTTable &floorTypes, const QVTTable &segmentTypes, UINT64 masterId, std::set<int> &ids)
{
    // The sources are tried in turn, and the next is asked only when the one before has no
    // records. An id with floor records is therefore never looked up as a segment or a site.
    QVTRecordList records = recordsOf(floorTypes, "floor_id", masterId);
    if (records.isEmpty())
        records = recordsOf(segmentTypes, "segment_id", masterId);
    if (records.isEmpty()) {
        QSet<UINT64> siteTypes;
        if (siteElementTypeIds(currentEdoManager(), masterId, siteTypes))
            for (UINT64 id : siteTypes)
                ids.insert(int(id));
        return;
    }
    for (const QVTRecord &record : records)
        ids.insert(record.asInteger(QStringLiteral("element_type_id")));
}

// Files the type node under its specialty, through its parent type when it has a named one.
void placeTypeNode(QVector<TreeNodeData> &tops, const TreeNodeData &specialty, const TreeNodeData &parentType,
                   const TreeNodeData &type)
{
    TreeNodeData *top = findTreeNodeById(tops, specialty.id);
    if (!top) {
        tops.append(specialty);
        // Fetched after the append, which may move the vector's content and would leave an older
        // pointer dangling.
        top = &tops.last();
    } else {
        for (TreeNodeData &child : top->children) {
            // For types 5 and 6 with parent 2 in specialty 1, the first call makes 1 > 2 > 5; the
            // second finds parent 2 here and only adds 6 below it.
            if (child.id == parentType.id) {
                child.children.append(type);
                return;
            }
        }
    }
    // A type whose parent is unset, missing or unnamed goes directly under the specialty.
    if (parentType.text.isEmpty()) {
        top->children.append(type);
    } else {
        TreeNodeData parent = parentType;
        // The type must be added before parent is appended, since the vector stores a copy.
        parent.children.append(type);
        top->children.append(parent);
    }
}

} // namespace

ElementTypeTreeWidget::ElementTypeTreeWidget(QWidget *parent)
    : TreeWidget(parent)
{
}

void ElementTypeTreeWidget::slotBuildElemTree(const QSet<UINT64> &masterIds)
{
    clearTree();
    const QVTTable floorTypes = CommonServices::table(QStringLiteral("floor_element_type"));
    const QVTTable segmentTypes = CommonServices::table(QStringLiteral("segment_element"));
    const QVTTable elementTypes = CommonServices::table(QStringLiteral("element_type"));

    // The set drops types found under several masters and yields the rest in ascending order.
    std::set<int> typeIds;
    for (UINT64 masterId : masterIds)
        collectTypeIds(floorTypes, segmentTypes, masterId, typeIds);

    QVector<TreeNodeData> tops;
    QList<UINT64> specialtyIds;
    for (int typeId : typeIds) {
        const QVTRecord record = elementTypes.isNull()
            ? QVTRecord() : elementTypes.locate(QStringLiteral("element_type_id"), typeId);
        // Type ids without a record in the table are left out of the tree.
        if (record.isNull())
            continue;
        const UINT64 specialtyId = record.asUInt64(QStringLiteral("specialty_id"));
        specialtyIds.append(specialtyId);
        const TreeNodeData specialty = treeNode(
            specialtyId, record.evalExpr(QStringLiteral("~specialty_id.name")).asString(), 0);
        TreeNodeData parentType;
        if (!record.isNull(QStringLiteral("parent_id"))) {
            const QVTRecord master = record.fieldByName(QStringLiteral("parent_id")).masterRecord();
            parentType = treeNode(record.asUInt64(QStringLiteral("parent_id")),
                                  master.isNull() ? QString() : master.asString(QStringLiteral("name")),
                                  master.isNull() ? -1 : master.recNo());
        }
        placeTypeNode(tops, specialty, parentType,
                      treeNode(UINT64(typeId), record.asString(QStringLiteral("name")), record.recNo()));
    }
    // Specialties in ascending id order (ids are 64-bit, orders are not).
    std::sort(specialtyIds.begin(), specialtyIds.end());
    // The order is the position of the first equal id in the sorted list. Ids 10, 10 and 30 give 0
    // and 2; the gap left by the repeated id does no harm to the sorting.
    for (TreeNodeData &top : tops)
        top.order = int(std::lower_bound(specialtyIds.begin(), specialtyIds.end(), UINT64(top.id)) - specialtyIds.begin());

    if (checkAllOnBuild()) {
        buildTree(tops, Qt::Checked);
        m_checkedIds.clear();
        collectLeafIds(m_checkedIds, 1);
    } else {
        // Copied before the build, so the earlier checks can be restored whatever buildTree does
        // to m_checkedIds.
        const QSet<UINT64> checked = m_checkedIds;
        buildTree(tops, Qt::Unchecked);
        setCheckedIds(checked, nullptr, Qt::Checked);
    }
    // Sent even when no type was found, so receivers also learn of an empty result.
    emit sigCheckedIds(masterIds, checkedIds());
}
