/*
 * Rebuilds a two-level check tree from the project's tables, buildings with floors and site files
 * with sites, and carries the ticks over. refresh notes the ticked leaves before it clears the
 * tree, has appendLevel gather the nodes of both groups, builds the tree unticked and then ticks
 * again what still exists.
 */
#include "BuildFloorTreeWidget.h"

#include "IntegrationTables.h"

#include <QVTRecord.h>
#include <QVTTable.h>
#include <QVTView.h>

namespace {
// Site files sort after the buildings.
constexpr int kSiteFileOrderOffset = 10000;

TreeNodeData nodeOf(const QVTRecord &r, int order)
{
    TreeNodeData node;
    node.id = static_cast<qint64>(r.id64());
    node.text = r.asString(QStringLiteral("name"));
    node.order = order;
    return node;
}

// One top node per record of the top table, each with its child records.
void appendLevel(QVector<TreeNodeData> &nodes, const QString &topTable, const QString &childTable,
                 const QString &parentField, int orderOffset, bool childOrderByRecNo)
{
    // A null top table adds no nodes; a null child table still gives the top nodes, without
    // children.
    const QVTTable top = projectTable(topTable);
    const QVTTable child = projectTable(childTable);
    for (int i = 0; !top.isNull() && i < top.recordCount(); ++i) {
        const QVTRecord r = top.records(i);
        // A site file with order_no 3 gets 10003 and so follows a building with order_no 12.
        TreeNodeData node = nodeOf(r, r.asInteger(QStringLiteral("order_no")) + orderOffset);
        if (!child.isNull()) {
            // The view holds only this parent's children, for example "building_id=7".
            QVTView view = child.createView(QStringLiteral("%1=%2").arg(parentField).arg(r.id64()));
            for (int k = 0; k < view.recordCount(); ++k) {
                const QVTRecord c = view.records(k);
                node.children << nodeOf(c, childOrderByRecNo ? c.recNo() : c.asInteger(QStringLiteral("order_no")));
            }
        }
        nodes << node;
    }
}
} // namespace

BuildFloorTreeWidget::BuildFloorTreeWidget(QWidget *parent) : TreeWidget(parent) {}

void BuildFloorTreeWidget::refresh()
{
    QSet<UINT64> ticked;
    // Must come before clearTree, which takes the ticks away.
    collectLeafIds(ticked, 1);
    clearTree();
    QVector<TreeNodeData> nodes;
    appendLevel(nodes, QStringLiteral("building"), QStringLiteral("floor"), QStringLiteral("building_id"), 0, false);
    appendLevel(nodes, QStringLiteral("site_file"), QStringLiteral("site"), QStringLiteral("site_file_id"),
                kSiteFileOrderOffset, true);
    buildTree(nodes, Qt::Unchecked);
    // Only leaves of the new tree are passed on as ticked.
    QSet<UINT64> leaves;
    collectLeafIds(leaves, 2);
    // The intersection drops ids deleted since: ticked 5 and 8 with new leaves 5 and 9 leaves only
    // 5.
    setCheckedIds(ticked & leaves, nullptr, Qt::Checked);
}
