/*
 * Fills a check tree from nested node data and keeps parent and child check marks in step.
 * buildTree creates the items and appends the top ones to m_topItems, where the leaf walks start;
 * it adds to what is there, so clearTree has to come first when a tree is replaced. A user's check
 * reaches slotItemChanged, which passes it down, then up, then reports the checked leaves. Code
 * that sets check states itself first drops the itemChanged connection and restores it at the end,
 * as each setCheckState would otherwise re-enter that slot.
 */
#include "TreeWidget.h"

#include <QAction>
#include <QHeaderView>

#include <algorithm>
#include <functional>

namespace {

// Covers the descendants only; the caller sets the item itself.
void setStateDown(QTreeWidgetItem *item, Qt::CheckState state)
{
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem *child = item->child(i);
        child->setCheckState(0, state);
        setStateDown(child, state);
    }
}

// Works upwards from the item's parent, judging each parent by its direct children. With three
// children, two checked and one unchecked, checked and touched are both 2, so the parent becomes
// partial; a single partial child counts as touched but not checked and has the same effect.
void updateAncestors(QTreeWidgetItem *item)
{
    for (QTreeWidgetItem *parent = item->parent(); parent; parent = parent->parent()) {
        int checked = 0, touched = 0;
        for (int i = 0; i < parent->childCount(); ++i) {
            const Qt::CheckState s = parent->child(i)->checkState(0);
            if (s == Qt::Checked)
                ++checked;
            if (s != Qt::Unchecked)
                ++touched;
        }
        if (checked == parent->childCount()) {
            parent->setCheckState(0, Qt::Checked);
        } else if (touched == 0) {
            parent->setCheckState(0, Qt::Unchecked);
        } else {
            // Above a partial item no ancestor can be fully checked or unchecked, so the rest of
            // the chain is marked without counting.
            for (QTreeWidgetItem *p = parent; p; p = p->parent())
                p->setCheckState(0, Qt::PartiallyChecked);
            return;
        }
    }
}

bool modeMatches(Qt::CheckState state, int mode)
{
    switch (mode) {
    case 0: return state == Qt::Unchecked;
    case 1: return state == Qt::Checked;
    case 2: return true;
    default: return false;
    }
}

// An item without children is a leaf, even at the top level.
void visitLeaves(QTreeWidgetItem *item, const std::function<void(QTreeWidgetItem *)> &visit)
{
    if (item->childCount() == 0) {
        visit(item);
        return;
    }
    for (int i = 0; i < item->childCount(); ++i)
        visitLeaves(item->child(i), visit);
}

} // namespace

// The pointer goes into the vector's own storage and stays valid only until the vector is resized,
// detached or destroyed.
TreeNodeData *findTreeNodeById(QVector<TreeNodeData> &nodes, qint64 id)
{
    for (TreeNodeData &node : nodes) { // non-const access detaches
        if (node.id == id)
            return &node;
    }
    return nullptr;
}

TreeWidget::TreeWidget(QWidget *parent)
    : QTreeWidget(parent)
{
    // Lets the signals that carry these sets be used in queued connections.
    qRegisterMetaType<QSet<UINT64>>("QSet<UINT64>");
    qRegisterMetaType<QSet<EDOID>>("QSet<EDOID>");
    m_checkAll = new QAction(QStringLiteral("全部勾选"), this);
    m_uncheckAll = new QAction(QStringLiteral("全部取消"), this);
    m_expandAll = new QAction(QStringLiteral("全部展开"), this);
    m_collapseAll = new QAction(QStringLiteral("全部折叠"), this);
    addAction(m_checkAll);
    addAction(m_uncheckAll);
    addAction(m_expandAll);
    addAction(m_collapseAll);
    header()->hide();
    setDragEnabled(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setContextMenuPolicy(Qt::ActionsContextMenu);
}

template <typename Visit> void TreeWidget::forEachLeaf(Visit visit) const
{
    for (QTreeWidgetItem *top : m_topItems)
        visitLeaves(top, visit);
}

// Sorts each level in place, then adds its items and recurses into the children with the same
// check state.
void TreeWidget::buildLevel(QVector<TreeNodeData> &nodes, QTreeWidgetItem *parent,
                            Qt::CheckState state)
{
    // Equal order values keep the order they were handed in.
    std::stable_sort(nodes.begin(), nodes.end(),
              [](const TreeNodeData &a, const TreeNodeData &b) { return a.order < b.order; });
    for (TreeNodeData &node : nodes) {
        auto *item = new QTreeWidgetItem(QStringList{node.text});
        if (parent) {
            parent->addChild(item);
        } else {
            addTopLevelItem(item);
            m_topItems.append(item);
        }
        // The type stored here matters later: setCheckedIds recognises a keyed node by its string
        // value.
        if (node.id == -1)
            item->setData(0, Qt::UserRole, node.key);
        else
            item->setData(0, Qt::UserRole, quint64(node.id));
        item->setCheckState(0, state);
        buildLevel(node.children, item, state);
    }
}

void TreeWidget::buildTree(QVector<TreeNodeData> nodes, Qt::CheckState state)
{
    disconnectItemChanged();
    buildLevel(nodes, nullptr, state);
    // The actions outlive any one tree, so they are connected on the first build only.
    if (!m_connected) {
        m_connected = true;
        connect(m_checkAll, &QAction::triggered, this, &TreeWidget::slotSelectAll);
        connect(m_uncheckAll, &QAction::triggered, this, &TreeWidget::slotDeSelectAll);
        connect(m_expandAll, &QAction::triggered, this, &TreeWidget::slotExpandAll);
        connect(m_collapseAll, &QAction::triggered, this, &TreeWidget::slotCollapseAll);
    }
    connectItemChanged();
    expandAll();
    // Dropped before it is made again, so a second build does not double the signal.
    disconnect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
               &TreeWidget::slotSelectionChanged);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TreeWidget::slotSelectionChanged);
}

void TreeWidget::clearTree()
{
    // clear() deletes the items, so the pointers to them go first.
    m_topItems.clear();
    clear();
}

void TreeWidget::connectItemChanged()
{
    connect(this, &QTreeWidget::itemChanged, this, &TreeWidget::slotItemChanged,
            Qt::UniqueConnection);
}

void TreeWidget::disconnectItemChanged()
{
    disconnect(this, &QTreeWidget::itemChanged, this, &TreeWidget::slotItemChanged);
}

void TreeWidget::collectLeafIds(QSet<UINT64> &ids, int mode) const
{
    forEachLeaf([&](QTreeWidgetItem *leaf) {
        if (modeMatches(leaf->checkState(0), mode))
            ids.insert(leaf->data(0, Qt::UserRole).toULongLong());
    });
}

// A leaf with a numeric id yields its decimal text, so 42 comes out as "42".
void TreeWidget::collectLeafKeys(QSet<QString> &keys, int mode) const
{
    forEachLeaf([&](QTreeWidgetItem *leaf) {
        if (modeMatches(leaf->checkState(0), mode))
            keys.insert(leaf->data(0, Qt::UserRole).toString());
    });
}

void TreeWidget::slotItemChanged(QTreeWidgetItem *item, int)
{
    if (!item)
        return;
    disconnectItemChanged();
    setStateDown(item, item->checkState(0));
    updateAncestors(item);
    connectItemChanged();
    m_checkAllOnBuild = 0;
    QSet<UINT64> checked;
    collectLeafIds(checked, 1);
    m_checkedIds = checked;
    emit sigAllCheckedLeaf(m_checkedIds);
    emit sigCheckedChanged();
}

// The signal carries a freshly collected set; m_checkedIds is not touched here, and slotSelectAll
// and slotDeSelectAll update it once this returns.
void TreeWidget::setAllCheckState(Qt::CheckState state)
{
    disconnectItemChanged();
    for (QTreeWidgetItem *top : m_topItems) {
        top->setCheckState(0, state);
        setStateDown(top, state);
    }
    QSet<UINT64> checked;
    collectLeafIds(checked, 1);
    emit sigAllCheckedLeaf(checked);
    emit sigCheckedChanged();
    connectItemChanged();
}

void TreeWidget::slotSelectAll()
{
    setAllCheckState(Qt::Checked);
    collectLeafIds(m_checkedIds, 1);
    m_checkAllOnBuild = 0;
}

void TreeWidget::slotDeSelectAll()
{
    setAllCheckState(Qt::Unchecked);
    m_checkedIds.clear();
    m_checkAllOnBuild = 0;
}

void TreeWidget::slotExpandAll()
{
    expandAll();
}

void TreeWidget::slotCollapseAll()
{
    collapseAll();
}

// With keys given, only they are compared, and ids serves for m_checkedIds and the signal; with
// null, ids are compared. Leaves that do not match keep their state.
void TreeWidget::setCheckedIds(const QSet<UINT64> &ids, const QSet<QString> *keys,
                               Qt::CheckState state)
{
    disconnectItemChanged();
    forEachLeaf([&](QTreeWidgetItem *leaf) {
        const QVariant data = leaf->data(0, Qt::UserRole);
        // A keyed node is matched through its key only.
        const bool keyed = data.userType() == QMetaType::QString;
        const bool match = keys ? keys->contains(data.toString())
                                : !keyed && ids.contains(data.toULongLong());
        if (!match)
            return;
        leaf->setCheckState(0, state);
        updateAncestors(leaf);
    });
    m_checkedIds = ids;
    emit sigAllCheckedLeaf(ids);
    connectItemChanged();
}

// Looks at every item, parents included, and scrolls to the first match in tree order.
void TreeWidget::selectIds(const QSet<UINT64> &ids)
{
    clearSelection();
    setCurrentItem(nullptr);
    QTreeWidgetItem *first = nullptr;
    for (QTreeWidgetItemIterator it(this); *it; ++it) {
        QTreeWidgetItem *item = *it;
        if (!ids.contains(item->data(0, Qt::UserRole).toULongLong()))
            continue;
        // Each call can change the selection, so sigSelectedEDOIds may go out several times with a
        // growing set.
        item->setSelected(true);
        if (!first)
            first = item;
    }
    if (first)
        scrollToItem(first, QAbstractItemView::PositionAtCenter);
}

// Reads the whole selection instead of the two deltas, so receivers get the full set at each
// change.
void TreeWidget::slotSelectionChanged(const QItemSelection &, const QItemSelection &)
{
    QSet<EDOID> selected;
    for (QTreeWidgetItem *item : selectedItems())
        selected.insert(item->data(0, Qt::UserRole).toULongLong());
    emit sigSelectedEDOIds(selected);
}
