/*
 * Shows segment groups as a tree with their segments beneath, and keeps the check marks of both
 * consistent. loadSegments rebuilds the tree from the two tables, reusing map entries by record id
 * so that checked segments stay checked. A click spreads an item's state down with setAll, then
 * settle works the group states out again from the bottom up. sigCheckChanged goes out from the
 * click handler, and only when the set of checked segments differs from the last one recorded
 * there.
 */
#include "SegmentWBSTree.h"

#include <ScheduleQueries.h>

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QStandardItemModel>
#include <QVTRecordList.h>

#include <functional>
#include <map>

namespace Sim4DModule {

namespace {

// Sets the descendants only; the caller deals with the item itself.
void setAll(QStandardItem *item, Qt::CheckState state)
{
    for (int i = 0; i < item->rowCount(); ++i) {
        QStandardItem *child = item->child(i);
        child->setCheckState(state);
        setAll(child, state);
    }
}

// A leaf keeps its own state and a group takes one from its children. With children checked,
// unchecked and unchecked, checked is 1 of 3 and some is true, so the group becomes partially
// checked. A partially checked child counts for some but not for checked.
Qt::CheckState settle(QStandardItem *item)
{
    if (item->rowCount() == 0)
        return item->checkState();
    int checked = 0;
    bool some = false;
    for (int i = 0; i < item->rowCount(); ++i) {
        // No early exit once the result is known, because each call also settles the subtree below
        // that child.
        const Qt::CheckState s = settle(item->child(i));
        if (s == Qt::Checked)
            ++checked;
        if (s != Qt::Unchecked)
            some = true;
    }
    const Qt::CheckState state =
        checked == item->rowCount() ? Qt::Checked : (some ? Qt::PartiallyChecked : Qt::Unchecked);
    item->setCheckState(state);
    return state;
}

} // namespace

// The item model has no parent, so the destructor deletes it; it is attached to the view at the
// first loadSegments.
SegmentWBSTree::SegmentWBSTree(QWidget *parent) : QTreeView(parent), m_model(new QStandardItemModel)
{
    header()->hide();
    connect(this, &QTreeView::clicked, this, &SegmentWBSTree::slotClicked);
    setProperty("_q_no_animation", true);
    m_menu = new QMenu(this);
    connect(m_menu->addAction(tr("全部勾选")), &QAction::triggered, this, &SegmentWBSTree::slotCheckAll);
    connect(m_menu->addAction(tr("全部取消")), &QAction::triggered, this, &SegmentWBSTree::slotUncheckAll);
    m_menu->addSeparator();
    connect(m_menu->addAction(tr("全部展开")), &QAction::triggered, this, &SegmentWBSTree::slotExpandAll);
    connect(m_menu->addAction(tr("全部折叠")), &QAction::triggered, this, &SegmentWBSTree::slotUnExpandAll);
}

SegmentWBSTree::~SegmentWBSTree()
{
    // The view lets go of the model before the model is deleted.
    setModel(nullptr);
    // Items detached from the model belong to the maps.
    for (QStandardItem *item : m_groupItems)
        if (item && !item->model())
            delete item;
    for (QStandardItem *item : m_segmentItems)
        if (item && !item->model())
            delete item;
    delete m_model;
}

QStandardItem *SegmentWBSTree::newItem(const QString &text, bool segment, bool checked) const
{
    auto *item = new QStandardItem(text);
    item->setEditable(false);
    item->setCheckable(true);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    if (segment)
        item->setBackground(QColor(255, 255, 220));
    return item;
}

void SegmentWBSTree::loadSegments(const QVTTable &groups, const QVTTable &segments, bool skipSpecialty)
{
    // 1. Fresh items in place of the old ones, then the model is emptied.
    for (auto it = m_groupItems.begin(); it != m_groupItems.end(); ++it)
        if (it.key() != 0 && it.value())
            it.value() = newItem(it.value()->text(), false, false);
    for (auto it = m_segmentItems.begin(); it != m_segmentItems.end(); ++it)
        if (it.value())
            it.value() = newItem(it.value()->text(), true, m_checkedIds.contains(it.key()));
    m_model->clear();

    // 2. Records gone.
    for (auto it = m_groupItems.begin(); it != m_groupItems.end();) {
        if (groups.isNull() || groups.findByID64(it.key()).isNull()) {
            // Can be deleted directly: the replacement items have no model and no parent yet.
            delete it.value();
            it = m_groupItems.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = m_segmentItems.begin(); it != m_segmentItems.end();) {
        if (segments.isNull() || segments.findByID64(it.key()).isNull()) {
            delete it.value();
            it = m_segmentItems.erase(it);
        } else {
            ++it;
        }
    }
    // With a table missing there is nothing to place, so the view shows the emptied model.
    if (groups.isNull() || segments.isNull()) {
        setModel(m_model);
        return;
    }

    // 3. Groups by level, table order within a level.
    std::map<int, QList<QVTRecord>> byLevel;
    for (int i = 0; i < groups.recordCount(); ++i) {
        const QVTRecord g = groups.records(i);
        // std::map runs through the levels in ascending order, so a parent group has its item
        // before its children look for it. Without this, a child listed ahead of its parent in the
        // table would land at the top.
        byLevel[g.level(QStringLiteral("parent_id"))] << g;
    }
    // 4. Group items.
    int topRow = 0;
    for (const auto &level : byLevel) {
        for (const QVTRecord &g : level.second) {
            const quint64 id = g.id64();
            // A group without related segments gets no item. take gives null for an unknown id,
            // which delete accepts.
            if (!GlobalUtils::segmentGroupHasRelatedSegment(g, skipSpecialty)) {
                delete m_groupItems.take(id);
                continue;
            }
            QStandardItem *item = m_groupItems.value(id);
            if (item)
                item->setText(g.asString(QStringLiteral("name")));
            else
                item = newItem(g.asString(QStringLiteral("name")), false, false);
            item->setData(QVariant::fromValue(id), IdRole);
            // A group goes to the top level when it has no parent, when its parent was dropped
            // above, or when it names itself as parent.
            QStandardItem *parent = g.dataIsNull(QStringLiteral("parent_id"))
                                        ? nullptr
                                        : m_groupItems.value(g.asUInt64(QStringLiteral("parent_id")));
            if (parent && parent != item)
                parent->appendRow(item);
            else
                m_model->setItem(topRow++, item);
            m_groupItems.insert(id, item);
        }
    }
    // 5. Segment items.
    for (int i = 0; i < groups.recordCount(); ++i) {
        const QVTRecord g = groups.records(i);
        QStandardItem *groupItem = m_groupItems.value(g.id64());
        if (!groupItem)
            continue;
        // Segments come from each group's details; the segments table itself only decides which
        // old items are dropped.
        const QVTRecordList list = g.detailRecords(QStringLiteral("segment"));
        for (int k = 0; k < list.count(); ++k) {
            const QVTRecord s = list.items(k);
            if (!s.asBoolean(QStringLiteral("is_related_edo")))
                continue;
            // An item found here carries the check restored in step 1; a segment seen for the
            // first time starts unchecked.
            QStandardItem *item = m_segmentItems.value(s.id64());
            if (item)
                item->setText(s.asString(QStringLiteral("name")));
            else
                item = newItem(s.asString(QStringLiteral("name")), true, false);
            item->setData(QVariant::fromValue(s.id64()), IdRole);
            groupItem->appendRow(item);
            m_segmentItems.insert(s.id64(), item);
        }
    }
    // 6.
    setModel(m_model);
    expandAll();
    // Group items were all made unchecked, so their states are worked out once the segments are in
    // place.
    updateGroupStates();
}

// Goes through the map and not the tree, so a checked segment whose item is not placed at the
// moment still counts. Ids come out ascending, as QMap orders its keys, which lets slotClicked
// compare two lists directly.
QList<quint64> SegmentWBSTree::checkedSegmentIds() const
{
    QList<quint64> ids;
    for (auto it = m_segmentItems.begin(); it != m_segmentItems.end(); ++it)
        if (it.value() && it.value()->checkState() == Qt::Checked)
            ids << it.key();
    return ids;
}

// Only adds checks: segments already checked stay so, and ids without an item are skipped.
void SegmentWBSTree::setCheckedSegments(const QList<quint64> &ids)
{
    for (quint64 id : ids)
        if (QStandardItem *item = m_segmentItems.value(id))
            item->setCheckState(Qt::Checked);
    updateGroupStates();
}

bool SegmentWBSTree::isChecked(const QModelIndex &index) const
{
    const QStandardItem *item = m_model->itemFromIndex(index);
    return item && item->isCheckable() && item->checkState() == Qt::Checked;
}

// An invalid index stands for the root, so it gives false whenever the tree has rows.
bool SegmentWBSTree::isLeaf(const QModelIndex &index) const
{
    return !m_model->hasChildren(index);
}

void SegmentWBSTree::updateGroupStates()
{
    for (int r = 0; r < m_model->rowCount(); ++r) {
        QStandardItem *top = m_model->item(r);
        // A top group without children is left alone, as it has nothing to derive a state from.
        if (top && top->rowCount() > 0)
            settle(top);
    }
}

void SegmentWBSTree::slotClicked(const QModelIndex &index)
{
    QStandardItem *item = m_model->itemFromIndex(index);
    if (!item)
        return;
    // The check box has already toggled when clicked arrives, so the state is the new one.
    // Clicking the box of a partially checked group makes it checked; the state is still partial
    // only if the text was clicked, and then the children must keep their mixed states.
    if (item->checkState() != Qt::PartiallyChecked)
        setAll(item, item->isCheckable() && item->checkState() == Qt::Checked ? Qt::Checked : Qt::Unchecked);
    updateGroupStates();
    const QList<quint64> ids = checkedSegmentIds();
    // Clicks that only select or expand leave the ids equal and send no signal.
    if (ids != m_checkedIds) {
        m_checkedIds = ids;
        emit sigCheckChanged();
    }
}

void SegmentWBSTree::slotCheckAll()
{
    for (int r = 0; r < m_model->rowCount(); ++r) {
        // The top item is set here because setAll covers only what lies below it.
        m_model->item(r)->setCheckState(Qt::Checked);
        setAll(m_model->item(r), Qt::Checked);
    }
}

void SegmentWBSTree::slotUncheckAll()
{
    for (int r = 0; r < m_model->rowCount(); ++r) {
        m_model->item(r)->setCheckState(Qt::Unchecked);
        setAll(m_model->item(r), Qt::Unchecked);
    }
}

void SegmentWBSTree::slotExpandAll()
{
    expandAll();
}

void SegmentWBSTree::slotUnExpandAll()
{
    collapseAll();
}

void SegmentWBSTree::contextMenuEvent(QContextMenuEvent *event)
{
    // Depends on the current item, not on the one under the mouse; with no current item there is
    // no menu.
    if (m_model->itemFromIndex(currentIndex()))
        m_menu->exec(event->globalPos());
}

} // namespace Sim4DModule
