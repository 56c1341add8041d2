/*
 * Shows the element tree of the manager singleton's model and turns menu actions, shortcuts and
 * drags into changes of that model. A selection change is the hub: SlotSelectionChanged() extends
 * the selection to the children, updates which actions apply and then emits the selected ids.
 * Slots that move rows collect the items or ids first, because indexes shift with the rows, and
 * report the move through sigItemsPosMoved afterwards.
 */
#include "NodeElementView.h"

#include "NodeElementManager.h"
#include "NodeElementModel.h"
#include "NodeElementRename.h"

#include <ControlResources.h>
#include <MessageBoxes.h>

#include <QAction>
#include <QDropEvent>
#include <QHeaderView>
#include <QMap>
#include <QMetaMethod>
#include <QMenu>

using namespace QuillonModule;

namespace {

// Blocks the action's signals while an operation it started runs.
class ActionGuard
{
public:
    // blockSignals() returns the earlier state, and the destructor puts that back instead of plain
    // false, so an inner guard on the same action does not unblock it for an outer one. A null
    // action is accepted and ignored.
    explicit ActionGuard(QAction *action) : m_action(action), m_was(action ? action->blockSignals(true) : false) {}
    ~ActionGuard()
    {
        if (m_action)
            m_action->blockSignals(m_was);
    }
    ActionGuard(const ActionGuard &) = delete;
    ActionGuard &operator=(const ActionGuard &) = delete;

private:
    QAction *m_action;
    bool m_was;
};

bool isGroupKind(int kind)
{
    return kind == NodeElementKindGroup || kind == NodeElementKindDefaultGroup;
}

} // namespace

NodeElementView::NodeElementView(QWidget *parent) : QTreeView(parent)
{
    Q_INIT_RESOURCE(elementtree);
    initControlResources();
    NodeElementManager *manager = Singleton<NodeElementManager>::instance();
    // Also creates the selection model, which connectSelection() at the end of this constructor
    // needs.
    setModel(manager->model());
    // Every row is one line of text: the view need not measure each of a
    // hundred thousand rows.
    setUniformRowHeights(true);

    struct ActionLook
    {
        const char *text;
        const char *icon;
    };
    // The position in this table is the action's index in m_actions and its bit in
    // menuStateMask(), so the rows must stay in the order of the Action values.
    const ActionLook looks[ActionCount] = {
        {"全部勾选", nullptr},
        {"全部取消", nullptr},
        {"全部展开", nullptr},
        {"全部折叠", nullptr},
        {"按名称排序", ":/Common/Res/Pic/Common/sort_24x24.png"},
        {"新建编组", ":/Common/Res/Pic/Common/new_group_24x24.png"},
        {"解组", ":/Common/Res/Pic/Common/remove_group_24x24.png"},
        {"移动到", nullptr},
        {"重命名", nullptr},
        {"批量重命名", ":/Common/Res/Pic/Common/batch_rename_24x24.png"},
        {"上移", nullptr},
        {"下移", nullptr},
    };
    for (const ActionLook &look : looks) {
        auto *action = new QAction(QString::fromUtf8(look.text), this);
        if (look.icon)
            action->setIcon(QIcon(QString::fromLatin1(look.icon)));
        m_actions << action;
    }
    // SlotSortByNameClicked() flips this value before it sorts, so a start of 1 makes the first
    // click sort ascending.
    m_actions[ActionSortByName]->setData(1);
    m_actions[ActionMoveUp]->setShortcut(QKeySequence(QStringLiteral("Ctrl+Up")));
    // Ctrl+Up then works while the view or one of its child widgets has the focus, and not
    // elsewhere in the window.
    m_actions[ActionMoveUp]->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    m_actions[ActionMoveDown]->setShortcut(QKeySequence(QStringLiteral("Ctrl+Down")));
    m_actions[ActionMoveDown]->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // The shortcuts need their actions added to the widget, and Qt::ActionsContextMenu builds its
    // menu from the same list.
    addActions(m_actions);
    m_moveToMenu = new QMenu(QStringLiteral("Group"), this);
    m_actions[ActionMoveTo]->setMenu(m_moveToMenu);
    connect(m_moveToMenu, &QMenu::triggered, this, &NodeElementView::SlotMoveItemsToGroup);

    NodeElementModel *model = manager->model();
    connect(m_actions[ActionCheckAll], &QAction::triggered, model, &NodeElementModel::SlotSelectAll);
    connect(m_actions[ActionUncheckAll], &QAction::triggered, model, &NodeElementModel::SlotDeSelectAll);
    connect(m_actions[ActionExpandAll], &QAction::triggered, this, &NodeElementView::expandGroups);
    connect(m_actions[ActionCollapseAll], &QAction::triggered, this, &QTreeView::collapseAll);
    connect(m_actions[ActionSortByName], &QAction::triggered, this, &NodeElementView::SlotSortByNameClicked);
    connect(m_actions[ActionNewGroup], &QAction::triggered, this, &NodeElementView::SlotNewGroup);
    connect(m_actions[ActionDelGroup], &QAction::triggered, this, &NodeElementView::SlotDelGroup);
    connect(m_actions[ActionRename], &QAction::triggered, this, &NodeElementView::SlotRename);
    connect(m_actions[ActionBatchRename], &QAction::triggered, this, &NodeElementView::SlotBatchRenameClicked);
    connect(m_actions[ActionMoveUp], &QAction::triggered, this, &NodeElementView::SlotMoveUp);
    connect(m_actions[ActionMoveDown], &QAction::triggered, this, &NodeElementView::SlotMoveDown);

    connect(model, &NodeElementModel::sigCheckedChanged, this, &NodeElementView::sigCheckedChanged);
    // sigAllCheckedLeaf is passed on while someone listens (connectNotify).
    connect(model, &NodeElementModel::sigResetNodeElement, this, &NodeElementView::expandGroups);
    connect(model, &NodeElementModel::sigResetNodeElement, this, &NodeElementView::NodeElementReset);

    connectSelection(true);
    // There is no context menu until NodeElementReset() finds rows in the model.
    setContextMenuPolicy(Qt::NoContextMenu);
    setDragDropMode(QAbstractItemView::InternalMove);
}

NodeElementView::~NodeElementView() = default;

void NodeElementView::expandGroups()
{
    // Expanding the items with rows is expanding all; the view need not
    // remember every element as expanded (a hundred thousand of them).
    NodeElementModel *m = elementModel();
    if (!m)
        return;
    // An explicit stack takes the place of recursion, and items without rows never enter it. The
    // root is walked but not expanded, having no index of its own.
    std::vector<QStandardItem *> stack{m->invisibleRootItem()};
    while (!stack.empty()) {
        QStandardItem *item = stack.back();
        stack.pop_back();
        for (int row = 0; row < item->rowCount(); ++row) {
            QStandardItem *child = item->child(row);
            if (child && child->rowCount() > 0) {
                expand(child->index());
                stack.push_back(child);
            }
        }
    }
}

void NodeElementView::connectNotify(const QMetaMethod &signal)
{
    QTreeView::connectNotify(signal);
    // This runs for each new listener; the unique connection keeps a second one from doubling the
    // signal.
    if (signal == QMetaMethod::fromSignal(&NodeElementView::sigAllCheckedLeaf) && elementModel())
        connect(elementModel(), &NodeElementModel::sigAllCheckedLeaf, this, &NodeElementView::sigAllCheckedLeaf,
                Qt::UniqueConnection);
}

void NodeElementView::disconnectNotify(const QMetaMethod &signal)
{
    QTreeView::disconnectNotify(signal);
    // The link to the model is cut when the last listener has gone; while isSignalConnected()
    // still finds one, it stays.
    if (signal == QMetaMethod::fromSignal(&NodeElementView::sigAllCheckedLeaf) && elementModel() &&
        !isSignalConnected(signal))
        disconnect(elementModel(), &NodeElementModel::sigAllCheckedLeaf, this, &NodeElementView::sigAllCheckedLeaf);
}

NodeElementModel *NodeElementView::elementModel() const
{
    // Null without a model or with one of another class, hence the tests in the callers.
    return qobject_cast<NodeElementModel *>(model());
}

void NodeElementView::connectSelection(bool on)
{
    if (!selectionModel())
        return;
    // selectChildrenOfSelection() switches this off while it changes the selection itself. The
    // unique connection allows repeated calls with true without the slot running twice per change.
    if (on)
        connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
                &NodeElementView::SlotSelectionChanged, Qt::UniqueConnection);
    else
        disconnect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
                   &NodeElementView::SlotSelectionChanged);
}

QSet<UINT64> NodeElementView::checkedIds(Qt::CheckState state) const
{
    NodeElementModel *m = elementModel();
    return m ? m->idsByCheckState(state) : QSet<UINT64>();
}

void NodeElementView::setCheckedIds(const QSet<UINT64> &ids, Qt::CheckState state)
{
    if (NodeElementModel *m = elementModel())
        m->setCheckedIds(ids, state);
}

// Finds a run of neighbouring rows that can move as one: either groups together with their
// contents, or elements of a single parent. Other selections return a block without items, which
// moveBlock() and the menu state rely on.
NodeElementView::Block NodeElementView::selectedBlock() const
{
    Block block;
    NodeElementModel *m = elementModel();
    if (!m || !selectionModel())
        return block;
    // Keyed by row, so the items come out in tree order whatever order they were selected in, and
    // the first and last key give the span.
    QMap<int, QStandardItem *> groups;
    // The outer key is the row of the parent, or -1 for elements at the top level, which form no
    // block.
    QMap<int, QMap<int, QStandardItem *>> elements;
    for (const QModelIndex &index : selectionModel()->selectedIndexes()) {
        QStandardItem *item = m->itemFromIndex(index);
        if (!item)
            continue;
        if (isGroupKind(nodeElementItemKind(item)))
            groups.insert(index.row(), item);
        else if (nodeElementItemKind(item) == NodeElementKindElement)
            elements[index.parent().isValid() ? index.parent().row() : -1].insert(index.row(), item);
    }
    // Selected elements do not spoil a group block as long as their own group is selected too,
    // since they travel with it.
    bool groupBlock = !groups.isEmpty();
    for (auto it = elements.cbegin(); groupBlock && it != elements.cend(); ++it)
        groupBlock = it.key() >= 0 && groups.contains(it.key());
    if (groupBlock) {
        // Rows without gaps span as many rows as they count. Rows 2, 3 and 5 span 4 but are 3, so
        // they are no block.
        if (groups.lastKey() - groups.firstKey() + 1 != groups.size())
            return block;
        block.items = groups.values();
        block.first = groups.firstKey();
        block.last = groups.lastKey();
        block.siblings = m->rowCount();
        return block;
    }
    if (elements.size() != 1 || elements.firstKey() < 0)
        return block;
    const QMap<int, QStandardItem *> &rows = elements.first();
    if (rows.lastKey() - rows.firstKey() + 1 != rows.size())
        return block;
    block.items = rows.values();
    block.parent = block.items.first()->parent();
    block.first = rows.firstKey();
    block.last = rows.lastKey();
    block.siblings = block.parent ? block.parent->rowCount() : m->rowCount();
    return block;
}

quint32 NodeElementView::menuStateMask() const
{
    // Bits 0 to 5, together 63, stay on whatever is selected; the others are added below as the
    // selection allows.
    quint32 mask = (1u << 6) - 1; // check all .. new group
    NodeElementModel *m = elementModel();
    if (!m || !selectionModel())
        return mask;
    QSet<int> groupRows;
    int elements = 0;
    bool defaultGroup = false;
    for (const QModelIndex &index : selectionModel()->selectedIndexes()) {
        const int kind = nodeElementItemKind(m->itemFromIndex(index));
        if (isGroupKind(kind)) {
            groupRows.insert(index.row());
            defaultGroup = defaultGroup || kind == NodeElementKindDefaultGroup;
        } else if (kind == NodeElementKindElement) {
            ++elements;
        }
    }
    // Selecting a group brings its children into the selection, so a group with three elements
    // counts as 4 and offers the batch rename, not the single one.
    const int count = groupRows.size() + elements;
    // One default group in the selection is enough to withhold ungrouping from the whole of it.
    if (!groupRows.isEmpty() && !defaultGroup)
        mask |= 1u << ActionDelGroup;
    if (elements > 0)
        mask |= 1u << ActionMoveTo;
    if (count == 1)
        mask |= 1u << ActionRename;
    if (count > 1)
        mask |= 1u << ActionBatchRename;
    const Block block = selectedBlock();
    if (block.canUp())
        mask |= 1u << ActionMoveUp;
    if (block.canDown())
        mask |= 1u << ActionMoveDown;
    return mask;
}

void NodeElementView::ContextMenuStateUpdate()
{
    const quint32 mask = menuStateMask();
    for (int i = 0; i < m_actions.size(); ++i)
        m_actions[i]->setEnabled(mask & (1u << i));
    // The entry being triggered may be the caller: delete entries later.
    for (QAction *entry : m_moveToMenu->actions()) {
        m_moveToMenu->removeAction(entry);
        entry->deleteLater();
    }
    NodeElementModel *m = elementModel();
    // The old entries are gone by now, so the submenu stays empty when no element is selected.
    if (!m || !m_actions[ActionMoveTo]->isEnabled())
        return;
    for (int row = 0; row < m->rowCount(); ++row) {
        QStandardItem *top = m->item(row);
        QAction *entry = m_moveToMenu->addAction(top->data(Qt::DisplayRole).toString());
        // The entry keeps the id and not the item pointer; moveSelectionToGroup() looks the group
        // up again when the entry is chosen.
        entry->setData(QVariant::fromValue<quint64>(nodeElementItemId(top)));
    }
}

void NodeElementView::NodeElementReset()
{
    const bool rows = model() && model()->rowCount() > 0;
    setContextMenuPolicy(rows ? Qt::ActionsContextMenu : Qt::NoContextMenu);
    // These follow the row count alone for now; the next selection change sets them by what is
    // selected.
    for (int index : {ActionSortByName, ActionNewGroup, ActionDelGroup, ActionBatchRename})
        m_actions[index]->setEnabled(rows);
}

void NodeElementView::selectChildrenOfSelection()
{
    QItemSelectionModel *selection = selectionModel();
    if (!selection || !selection->hasSelection())
        return;
    // Otherwise the select() below would run SlotSelectionChanged() again from within itself. The
    // early return lies before this line, so no path leaves the slot disconnected.
    connectSelection(false);
    QModelIndexList work = selection->selectedIndexes();
    QSet<QModelIndex> collected(work.begin(), work.end());
    QItemSelection added;
    // The list grows while it is walked, so deeper levels are reached as well. The index is copied
    // because append() may move the list's storage.
    for (int i = 0; i < work.size(); ++i) {
        const QModelIndex index = work.at(i);
        const int rows = model()->rowCount(index);
        const int columns = model()->columnCount(index);
        if (rows <= 0 || columns <= 0)
            continue;
        bool contributed = false;
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < columns; ++column) {
                const QModelIndex child = model()->index(row, column, index);
                if (collected.contains(child))
                    continue;
                collected.insert(child);
                work.append(child);
                contributed = true;
            }
        // One range covers the children of a parent, those already selected included. A child
        // deselected while its group stays selected is therefore selected again here.
        if (contributed)
            added.select(model()->index(0, 0, index), model()->index(rows - 1, columns - 1, index));
    }
    if (!added.isEmpty())
        selection->select(added, QItemSelectionModel::Select);
    connectSelection(true);
}

void NodeElementView::SlotSelectionChanged(const QItemSelection &, const QItemSelection &)
{
    // The extension comes first, so that the action states and the emitted ids include the added
    // children.
    selectChildrenOfSelection();
    ContextMenuStateUpdate();
    QSet<UINT64> ids;
    GetSelectIds(ids);
    emit sigSelectedEDOIds(ids);
}

void NodeElementView::SetSelectIds(const QSet<UINT64> &selectIds)
{
    NodeElementModel *m = elementModel();
    if (!m || !selectionModel())
        return;
    // Clearing a selection that is not empty runs SlotSelectionChanged(), so listeners get an
    // empty set before the new one. When none of the ids is found, the selection stays empty.
    selectionModel()->clear();
    // Depth first from each top-level row; neighbouring rows of one parent
    // make one range, so a whole group is one range.
    QItemSelection selection;
    QModelIndex first, runStart, runEnd;
    auto closeRun = [&] {
        if (runStart.isValid())
            selection.append(QItemSelectionRange(runStart, runEnd));
        runStart = runEnd = QModelIndex();
    };
    m->forEachDepthFirst([&](QStandardItem *item) {
        if (!selectIds.contains(nodeElementItemId(item)))
            return;
        const QModelIndex index = item->index();
        if (!first.isValid())
            first = index;
        // Wanted ids on rows 2, 3 and 5 of one parent give the ranges 2 to 3 and 5. A wanted child
        // visited between two groups also ends the run, as its parent differs.
        if (runEnd.isValid() && runEnd.parent() == index.parent() && runEnd.row() + 1 == index.row()) {
            runEnd = index;
        } else {
            closeRun();
            runStart = runEnd = index;
        }
    });
    // The last run is still open when the walk ends.
    closeRun();
    if (selection.isEmpty())
        return;
    selectionModel()->select(selection, QItemSelectionModel::Select);
    scrollTo(first, QAbstractItemView::PositionAtCenter);
}

void NodeElementView::GetSelectIds(QSet<UINT64> &ids) const
{
    NodeElementModel *m = elementModel();
    if (!m || !selectionModel())
        return;
    // Adds to the caller's set without clearing it first.
    for (const QModelIndex &index : selectionModel()->selectedIndexes())
        ids.insert(nodeElementItemId(m->itemFromIndex(index)));
}

void NodeElementView::moveSelectionToGroup(UINT64 groupId)
{
    NodeElementModel *m = elementModel();
    if (!m || !selectionModel())
        return;
    NodeElementStandardItem *target = m->findItem(groupId);
    if (!target)
        return;
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    // Collected before the move, because moving rows makes the selected indexes stale.
    QList<QStandardItem *> items;
    QSet<UINT64> ids;
    for (const QModelIndex &index : selected) {
        QStandardItem *item = m->itemFromIndex(index);
        // A group in the selection cancels the whole move before anything has changed. Elements
        // already in the target are merely left out below.
        if (isGroupKind(nodeElementItemKind(item)))
            return;
        if (item && nodeElementItemKind(item) == NodeElementKindElement && item->parent() != target) {
            items << item;
            ids.insert(nodeElementItemId(item));
        }
    }
    if (items.isEmpty())
        return;
    m->moveItems(items, target->rowCount(), target);
    expand(target->index());
    // Selects the moved rows by id, which holds wherever they now are; the target was expanded
    // first so that they can be seen.
    SetSelectIds(ids);
    emit sigItemsPosMoved(ids);
}

void NodeElementView::SlotNewGroup()
{
    ActionGuard guard(m_actions[ActionNewGroup]);
    NodeElementModel *m = elementModel();
    if (!m)
        return;
    NodeElementStandardItem *group = m->SlotNewGroup();
    // Selected elements go into the new group. If the selection holds a group, nothing is moved
    // and the new one stays empty.
    moveSelectionToGroup(nodeElementItemId(group));
    // Taken after the move, so that scrolling, selecting and the name editor work on the row as it
    // is now.
    const QModelIndex index = group->index();
    scrollTo(index);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    edit(index);
}

void NodeElementView::SlotDelGroup()
{
    ActionGuard guard(m_actions[ActionDelGroup]);
    NodeElementModel *m = elementModel();
    if (!m || !selectionModel())
        return;
    // Persistent indexes follow their rows while the loop below dissolves one group after another
    // and the remaining rows shift.
    QList<QPersistentModelIndex> groups;
    for (const QModelIndex &index : selectionModel()->selectedIndexes())
        if (nodeElementItemKind(m->itemFromIndex(index)) == NodeElementKindGroup)
            groups << QPersistentModelIndex(index);
    QSet<UINT64> moved;
    for (const QPersistentModelIndex &index : groups) {
        auto *group = dynamic_cast<NodeElementStandardItem *>(m->itemFromIndex(index));
        if (!group)
            continue;
        // The child ids are noted while the elements are still under their group; one signal after
        // the loop then covers the groups together.
        for (int row = 0; row < group->rowCount(); ++row)
            moved.insert(nodeElementItemId(group->child(row)));
        m->SlotDelGroup(group);
    }
    if (!moved.isEmpty())
        emit sigItemsPosMoved(moved);
    // Default groups were not collected above and so remain. The user is told about the first one
    // found, and the loop ends there.
    for (const QModelIndex &index : selectionModel()->selectedIndexes()) {
        QStandardItem *item = m->itemFromIndex(index);
        if (nodeElementItemKind(item) != NodeElementKindDefaultGroup)
            continue;
        showCaptionedWarning(QStringLiteral("ZYV+技术管理系统"),
                             item->data(Qt::DisplayRole).toString() + QStringLiteral(" 是默认分组，不能解组！"),
                             messageBoxMainWindow());
        break;
    }
}

void NodeElementView::SlotRename()
{
    if (currentIndex().isValid())
        edit(currentIndex());
}

void NodeElementView::moveBlock(bool up)
{
    NodeElementModel *m = elementModel();
    if (!m)
        return;
    const Block block = selectedBlock();
    if (up ? !block.canUp() : !block.canDown())
        return;
    // Noted before the move to find the current row again: with row 3 current and a move up, the
    // block's item now at row 2 becomes current.
    const int current = currentIndex().row();
    // The target row is counted as the rows stand before the move, and the block goes in front of
    // it. For rows 2 to 3, up gives 1 and down gives 5, which leaves the former row 4 above the
    // block.
    m->moveItems(block.items, up ? block.first - 1 : block.last + 2, block.parent);
    QSet<UINT64> moved;
    // Select without Clear adds to the selection, so the block is selected as a whole at the end.
    for (QStandardItem *item : block.items) {
        moved.insert(nodeElementItemId(item));
        const QModelIndex index = item->index();
        if (index.row() == (up ? current - 1 : current + 1))
            selectionModel()->setCurrentIndex(index, QItemSelectionModel::Select);
        else
            selectionModel()->select(index, QItemSelectionModel::Select);
    }
    emit sigItemsPosMoved(moved);
}

void NodeElementView::SlotMoveUp()
{
    ActionGuard guard(m_actions[ActionMoveUp]);
    moveBlock(true);
}

void NodeElementView::SlotMoveDown()
{
    ActionGuard guard(m_actions[ActionMoveDown]);
    moveBlock(false);
}

void NodeElementView::SlotMoveItemsToGroup(QAction *action)
{
    ActionGuard guard(m_actions[ActionMoveTo]);
    // The id is read before the move begins, because the new selection rebuilds the submenu and
    // removes this entry.
    if (action)
        moveSelectionToGroup(action->data().toULongLong());
}

void NodeElementView::SlotBatchRenameClicked()
{
    NodeElementModel *m = elementModel();
    if (!m || !selectionModel())
        return;
    auto *dialog = new NodeElementRename(this, QStringLiteral("构件名称"), true, true, 1);
    if (dialog->exec() == QDialog::Accepted) {
        // The closed dialog still holds the chosen values, so it is deleted after the loop. The
        // position in this list is the offset of the number: with a start of 1, position 0 gets 1
        // and position 4 gets 5.
        const QModelIndexList indexes = selectionModel()->selection().indexes();
        // One notification for the whole batch.
        m->beginBatchEdit();
        for (int i = 0; i < indexes.size(); ++i)
            m->setData(indexes.at(i), dialog->resultName(i), Qt::DisplayRole);
        m->endBatchEdit();
    }
    delete dialog;
}

void NodeElementView::SlotSortByNameClicked()
{
    QAction *action = m_actions[ActionSortByName];
    // 0 stands for ascending and 1 for descending; the action's data carries the last order from
    // one click to the next.
    const int order = (action->data().toInt() + 1) % 2;
    action->setData(order);
    // With sorting off the view sorts the model once, every level.
    sortByColumn(0, order == 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void NodeElementView::dropEvent(QDropEvent *event)
{
    m_dropAccepted = false;
    QTreeView::dropEvent(event);
    // A drop from this view's own drag arrives while startDrag() is still inside its base call;
    // the flag carries the outcome back to it.
    m_dropAccepted = event->isAccepted();
}

void NodeElementView::startDrag(Qt::DropActions supportedActions)
{
    // Reset here as well, since a drag that is cancelled or dropped elsewhere does not come
    // through dropEvent().
    m_dropAccepted = false;
    QTreeView::startDrag(supportedActions);
    // Tested after the base call, which removes the dragged source rows of a move once the drop is
    // done, so listeners find the finished tree. The set is empty because a drag does not collect
    // the moved ids.
    if (m_dropAccepted)
        emit sigItemsPosMoved(QSet<UINT64>());
}
