/*
 * Shows the document's actions as a five-column tree and turns menu, key and drag input into
 * signals or document calls. Document events enter through onEvent, which adds, refreshes or
 * removes one row; the row's place comes from the action's parent id and list index. An index from
 * action id to column-0 cell is maintained by the model's row signals, so code that moves rows
 * need not touch it. Every selection change re-evaluates which menu actions apply, and expansion
 * changes are passed on so that the time line can follow.
 */
#include "KeyFrameTreeView.h"

#include "KeyFrameTreeItem.h"
#include "KeyFrameTreeViewModel.h"
#include "ModelAnimationResources.h"

#include <AniAction.h>
#include <AniActionFactory.h>
#include <AniActionKinds.h>
#include <AniActionManager.h>
#include <NodeElementRename.h>

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>
#include <map>

namespace {

AniActionManager *doc()
{
    return AniActionManager::instance();
}

// Null for a null cell, and otherwise whatever the document returns for the stored id; callers
// must handle null, as a row can outlast its action.
AniAction *actionOf(const QStandardItem *cell)
{
    return cell ? doc()->action(cell->data(KeyFrameTreeItem::IdRole).toUInt()) : nullptr;
}

bool isUncopyable(int aniType)
{
    return aniType == AniKindCamera || aniType == AniKindDistanceDim || aniType == AniKindAngleDim
        || aniType == AniKindTextDim || aniType == AniKindFollow;
}

// The camera test comes first, so a camera action gets CameraItem whatever isGroup says.
// updateMenuState relies on this kind to restrict the menu.
int rowKindFor(const AniAction *action)
{
    if (action->aniType() == AniKindCamera)
        return KeyFrameTreeItem::CameraItem;
    return action->isGroup() ? KeyFrameTreeItem::GroupItem : KeyFrameTreeItem::ActionItem;
}

// Restores undo merging as it was when the scope began.
class MergeUndo
{
public:
    // Construction only records the current state; merging starts with on(). A caller can thus
    // make its first document change under the old setting and merge just the changes after it.
    MergeUndo() : m_was(doc()->isUndoMerging()) {}
    ~MergeUndo() { doc()->setUndoMerging(m_was); }
    void on() { doc()->setUndoMerging(true); }
    // Not copyable, because a second object's destructor would write the remembered state back at
    // a different moment.
    MergeUndo(const MergeUndo &) = delete;
    MergeUndo &operator=(const MergeUndo &) = delete;

private:
    bool m_was;
};

// Rows as high as the time line's row pitch, so that both views line up.
class RowPitchDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(KeyFrameTreeView::RowHeight);
        return size;
    }
};

// The "change type" submenu is built from this list, so a kind left out here cannot be chosen as a
// conversion target.
const int kChangeTypeTargets[] = {AniKindPosition, AniKindMove,    AniKindRotate,  AniKindScale, AniKindPath,
                                  AniKindFadeIn,   AniKindFadeOut, AniKindColor,   AniKindTwinkle,
                                  AniKindJitter,   AniKindGrow,    AniKindTexture, AniKindFollow};

} // namespace

KeyFrameTreeView::KeyFrameTreeView(QWidget *parent)
    : QTreeView(parent)
{
    initModelAnimationResources();
    setIconSize(QSize(16, 16));
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::InternalMove);
    setDefaultDropAction(Qt::MoveAction);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::DoubleClicked);
    setItemDelegate(new RowPitchDelegate(this));
    // Lets the view measure one row and reuse that height for all; this holds because
    // RowPitchDelegate gives each cell the same fixed height.
    setUniformRowHeights(true);

    m_model = new KeyFrameTreeViewModel(this);
    m_model->setHorizontalHeaderLabels({QStringLiteral("名称"), QStringLiteral("类型"), QStringLiteral("激活"),
                                        QStringLiteral("循环"), QStringLiteral("回放")});
    setModel(m_model);
    // The id index follows every row that enters or leaves the model, so
    // that no path (a move, a removal, a reset) leaves a stale entry.
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &parent, int first, int last) {
        // The parent index may name another column, but children hang below the column-0 cell,
        // hence the step to the sibling in column 0.
        QStandardItem *p = parent.isValid() ? m_model->itemFromIndex(parent.sibling(parent.row(), 0))
                                            : m_model->invisibleRootItem();
        std::vector<QStandardItem *> stack;
        for (int r = first; r <= last; ++r)
            if (QStandardItem *c = p ? p->child(r, 0) : nullptr)
                stack.push_back(c);
        // A moved group arrives as one inserted row with its members already below it, so the
        // whole subtree is walked; indexing only first to last would lose the members.
        while (!stack.empty()) {
            QStandardItem *c = stack.back();
            stack.pop_back();
            const QVariant id = c->data(KeyFrameTreeItem::IdRole);
            // Cells without an id are left out of the index, so an id must be stored before the
            // row is inserted.
            if (id.isValid())
                m_cellById.insert(id.toUInt(), c);
            for (int r = 0; r < c->rowCount(); ++r)
                if (QStandardItem *k = c->child(r, 0))
                    stack.push_back(k);
        }
    });
    // Connected to the signal sent before the removal, while the cells still exist and their ids
    // and children can be read.
    connect(m_model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex &parent, int first, int last) {
                QStandardItem *p = parent.isValid() ? m_model->itemFromIndex(parent.sibling(parent.row(), 0))
                                                    : m_model->invisibleRootItem();
                for (int r = first; r <= last; ++r)
                    forgetSubtree(p ? p->child(r, 0) : nullptr);
            });
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_cellById.clear(); });

    QFont f(QStringLiteral("SimSun"), 9);
    f.setPixelSize(12);
    setFont(f);
    header()->setFont(f);

    // The order matters: the rest of the class addresses these actions by position, 0 delete, 1
    // up, 2 down, 3 batch rename, 4 copy, 5 change type. A new entry in the middle would shift
    // those indexes.
    const struct
    {
        const char *text;
        QKeySequence key;
    } entries[] = {
        {"删除", QKeySequence(Qt::Key_Delete)},
        {"上移", QKeySequence(QStringLiteral("Ctrl+Up"))},
        {"下移", QKeySequence(QStringLiteral("Ctrl+Down"))},
        {"批量重命名", QKeySequence()},
        {"复制", QKeySequence(QStringLiteral("Ctrl+C"))},
        {"更改类型", QKeySequence()},
    };
    for (const auto &e : entries) {
        auto *a = new QAction(QString::fromUtf8(e.text), this);
        a->setShortcut(e.key);
        // The shortcuts work only while the tree or one of its children has the focus, so Delete
        // or Ctrl+C pressed elsewhere in the window does not reach these actions.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // Disabled until updateMenuState sees a selection; a disabled action does not answer its
        // shortcut either.
        a->setEnabled(false);
        m_contextActions.append(a);
    }
    m_contextActions[3]->setIcon(QIcon(QStringLiteral(":/Common/Res/Pic/Common/batch_rename_24x24.png")));
    m_contextActions[3]->setIconVisibleInMenu(false);
    m_typeMenu = new QMenu(this);
    for (int kind : kChangeTypeTargets) {
        QAction *entry = m_typeMenu->addAction(aniTypeShortName(kind));
        // The kind travels in the entry's data, where SlotChangeType reads it back through
        // sender().
        entry->setData(kind);
        connect(entry, &QAction::triggered, this, &KeyFrameTreeView::SlotChangeType);
    }
    m_contextActions[5]->setMenu(m_typeMenu);
    connect(m_contextActions[0], &QAction::triggered, this, &KeyFrameTreeView::sigDelItem);
    connect(m_contextActions[1], &QAction::triggered, this, &KeyFrameTreeView::sigAniActionMoveUp);
    connect(m_contextActions[2], &QAction::triggered, this, &KeyFrameTreeView::sigAniActionMoveDown);
    connect(m_contextActions[3], &QAction::triggered, this, &KeyFrameTreeView::SlotBatchRenameClicked);
    connect(m_contextActions[4], &QAction::triggered, this, &KeyFrameTreeView::SlotCopy);
    // Adding the actions to the widget both activates their shortcuts and supplies the menu that
    // Qt::ActionsContextMenu shows.
    addActions(m_contextActions);
    setContextMenuPolicy(Qt::NoContextMenu);

    connect(this, &QTreeView::collapsed, this, &KeyFrameTreeView::SlotCollapsed);
    connect(this, &QTreeView::expanded, this, &KeyFrameTreeView::SlotExpanded);
    connect(m_model, &KeyFrameTreeViewModel::sigDragDropData, this, &KeyFrameTreeView::sigDragDropData);
    connect(header(), &QHeaderView::sectionResized, this, &KeyFrameTreeView::SlotHeaderSizeChanged);
    setMaximumWidth(328);
}

KeyFrameTreeView::~KeyFrameTreeView() = default;

// --- document ----------------------------------------------------------------

void KeyFrameTreeView::onEvent(AniEvent code, AniAction *p)
{
    auto *action = static_cast<AniAction *>(p);
    // Logo actions never get a row, so every later step can assume an action that belongs in the
    // tree.
    if (!action || action->aniType() == AniKindLogo)
        return;
    switch (code) {
    case AniActionManager::EventAdded:
        addActionRow(action);
        break;
    case AniActionManager::EventRemoved:
        removeActionRow(action);
        break;
    case AniActionManager::EventChanged:
        refreshActionRow(action);
        break;
    default:
        break;
    }
}

QStandardItem *KeyFrameTreeView::parentCellFor(uint parentId) const
{
    // Parent id 0 means the top level. For another id the result is null while that group has no
    // row yet.
    if (parentId == 0)
        return m_model->invisibleRootItem();
    return itemForId(parentId);
}

int KeyFrameTreeView::targetPosition(QStandardItem *parent, const AniAction *action, QStandardItem *self) const
{
    // First child whose action is gone or stands later in the order.
    int pos = 0;
    // The action's own row is neither compared nor counted, so the result is the row to use after
    // it has been taken out. With siblings at list indexes 0 and 1 and the action at 2, the result
    // is 2, wherever its row stands now. Equal list indexes place the action after its sibling.
    for (int r = 0; r < parent->rowCount(); ++r) {
        QStandardItem *cell = parent->child(r, 0);
        if (!cell || cell == self)
            continue;
        const AniAction *other = actionOf(cell);
        if (!other || other->listIndex() > action->listIndex())
            return pos;
        ++pos;
    }
    return pos;
}

int KeyFrameTreeView::insertionRow(AniAction *action, QStandardItem *&parent, QStandardItem *self) const
{
    // The parent is returned through the reference; -1 with a null parent tells the caller that
    // the group's row is absent.
    parent = parentCellFor(action->parentId());
    if (!parent)
        return -1;
    return targetPosition(parent, action, self);
}

void KeyFrameTreeView::addActionRow(AniAction *action)
{
    if (!action)
        return;
    // An action that already has a row is refreshed instead, so a repeated add does not produce a
    // second row for the same id.
    if (itemForId(action->id())) {
        refreshActionRow(action);
        return;
    }
    const int kind = rowKindFor(action);
    QList<QStandardItem *> cells;
    cells << new KeyFrameTreeItem(action->name(), kind) << new KeyFrameTreeItem(action->typeShortName(), kind);
    for (int c = 2; c < 5; ++c)
        cells << new KeyFrameTreeItem(kind);
    // The ids go in before insertRow, because the rowsInserted handler reads them to fill the
    // index. All five cells carry the id, so any selected column leads back to the action.
    for (QStandardItem *cell : cells)
        cell->setData(action->id(), KeyFrameTreeItem::IdRole);
    // Group rows get no check boxes; refreshActionRow tests isCheckable and so leaves their flag
    // columns alone.
    if (!action->isGroup()) {
        const bool flags[] = {action->isEnabled(), action->isLoop(), action->isPingPong()};
        for (int c = 2; c < 5; ++c) {
            cells[c]->setCheckable(true);
            cells[c]->setCheckState(flags[c - 2] ? Qt::Checked : Qt::Unchecked);
        }
    }
    // Only the name in column 0 can be edited as text. The check boxes still work, since
    // checkability is a separate item flag.
    for (int c = 1; c < 5; ++c)
        cells[c]->setEditable(false);

    QStandardItem *parent = nullptr;
    int row = insertionRow(action, parent, nullptr);
    if (!parent) {
        // A member announced before its group's row stands at the top level
        // until its next change, as on the time line, so that both views
        // keep the same rows.
        parent = m_model->invisibleRootItem();
        row = targetPosition(parent, action, nullptr);
    }
    parent->insertRow(row, cells);
    // A new group starts open, as its time-line row does, so that members
    // moved into it later show in both views alike.
    if (action->isGroup())
        setExpanded(cells[0]->index(), true);
    if (parent != m_model->invisibleRootItem())
        setExpanded(parent->index(), true);
    // Top-level rows report parent id 0, matching the meaning of 0 in parentCellFor.
    const uint parentId = parent == m_model->invisibleRootItem() ? 0 : parent->data(KeyFrameTreeItem::IdRole).toUInt();
    // The open state of the parent has to be announced even when the owner has blocked the view's
    // signals, since the expanded signal from setExpanded is swallowed then. The block is lifted
    // for this one emit and put back afterwards.
    const bool blocked = signalsBlocked();
    if (blocked)
        blockSignals(false);
    emit sigItemCollapsed(parentId, false);
    if (blocked)
        blockSignals(true);
}

void KeyFrameTreeView::refreshActionRow(AniAction *action)
{
    const QList<QStandardItem *> cells = rowCellsForId(action->id());
    // rowCellsForId returns an empty list for an unknown id, so a change to an action without a
    // row ends here.
    if (cells.size() != 5 || !cells[0])
        return;
    cells[0]->setText(action->name());
    cells[1]->setText(action->typeShortName());
    const bool flags[] = {action->isEnabled(), action->isLoop(), action->isPingPong()};
    for (int c = 2; c < 5; ++c)
        if (cells[c] && cells[c]->isCheckable())
            cells[c]->setCheckState(flags[c - 2] ? Qt::Checked : Qt::Unchecked);
    // The change may have altered the parent or list index as well, so the row's place is checked
    // after its texts and flags.
    UpdateAniActionRow(action);
}

bool KeyFrameTreeView::UpdateAniActionRow(AniAction *action)
{
    if (!action)
        return false;
    const QList<QStandardItem *> cells = rowCellsForId(action->id());
    if (cells.size() != 5 || !cells[0])
        return false;
    QStandardItem *cell = cells[0];
    QStandardItem *root = m_model->invisibleRootItem();
    // QStandardItem::parent() returns null for a top-level cell, so the invisible root has to be
    // substituted before parents are compared or rows taken.
    QStandardItem *current = cell->parent() ? cell->parent() : root;
    QStandardItem *target = action->parentId() ? itemForId(action->parentId()) : root;
    // As in addActionRow, a member whose group has no row is kept at the top level.
    if (!target)
        target = root;
    // A group never goes below itself.
    for (QStandardItem *up = target; up; up = up->parent())
        if (up == cell)
            return false;

    // -1 marks a row under a different parent. It can never equal targetPos, so a change of parent
    // always leads to a move, even when the row number would be the same.
    const int currentPos = current == target ? cell->row() : -1;
    const int targetPos = targetPosition(target, action, cell);
    if (currentPos == targetPos)
        return false;

    // Expanded rows of the moved subtree are expanded again, so that the
    // time line's collapsed rows stay those of the tree.
    std::vector<QStandardItem *> expanded, stack{cell};
    // Collected before takeRow, because the view forgets the expansion of rows that leave the
    // model.
    while (!stack.empty()) {
        QStandardItem *c = stack.back();
        stack.pop_back();
        if (c->hasChildren()) {
            if (isExpanded(c->index()))
                expanded.push_back(c);
            for (int r = 0; r < c->rowCount(); ++r)
                if (QStandardItem *k = c->child(r, 0))
                    stack.push_back(k);
        }
    }
    // takeRow hands over the cells without deleting them, so the pointers in expanded stay valid.
    // Taking and inserting also fire the model's row signals, which drop the subtree from the id
    // index and enter it again.
    const QList<QStandardItem *> row = current->takeRow(cell->row());
    target->insertRow(targetPos, row);
    for (QStandardItem *c : expanded)
        setExpanded(c->index(), true);
    return true;
}

void KeyFrameTreeView::removeActionRow(AniAction *action)
{
    QStandardItem *cell = itemForId(action->id());
    if (!cell)
        return;
    QStandardItem *parent = cell->parent() ? cell->parent() : m_model->invisibleRootItem();
    // Removes the rows below as well; rowsAboutToBeRemoved clears all of their index entries
    // first.
    parent->removeRow(cell->row());
}

void KeyFrameTreeView::forgetSubtree(QStandardItem *cell)
{
    std::vector<QStandardItem *> stack;
    if (cell)
        stack.push_back(cell);
    while (!stack.empty()) {
        QStandardItem *c = stack.back();
        stack.pop_back();
        const QVariant id = c->data(KeyFrameTreeItem::IdRole);
        if (id.isValid()) {
            auto it = m_cellById.find(id.toUInt());
            // The entry is erased only if it still points to this very cell. If another row has
            // since taken over the same id, its entry survives.
            if (it != m_cellById.end() && it.value() == c)
                m_cellById.erase(it);
        }
        for (int r = 0; r < c->rowCount(); ++r)
            if (QStandardItem *k = c->child(r, 0))
                stack.push_back(k);
    }
}

QStandardItem *KeyFrameTreeView::itemForId(uint id) const
{
    return m_cellById.value(id, nullptr);
}

QList<QStandardItem *> KeyFrameTreeView::rowCellsForId(uint id) const
{
    QList<QStandardItem *> cells;
    QStandardItem *cell = itemForId(id);
    if (!cell)
        return cells;
    QStandardItem *parent = cell->parent() ? cell->parent() : m_model->invisibleRootItem();
    const int row = cell->row();
    for (int c = 0; c < 5; ++c)
        cells << parent->child(row, c);
    return cells;
}

// --- owner operations -----------------------------------------------------------

void KeyFrameTreeView::clearRows()
{
    // Removes the rows but keeps the column headers, which QStandardItemModel::clear() would drop
    // too.
    m_model->setRowCount(0);
    m_cellById.clear();
}

void KeyFrameTreeView::clearSelectionAndNotify()
{
    clearSelection();
    // Clearing the selection leaves the current index in place, so it is reset separately;
    // otherwise currentActionId would keep returning the old row's id.
    selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    // Sent explicitly, because clearSelection reports nothing when nothing was selected and
    // listeners should hear of the clearing in that case too.
    emit selectionChangedSignal(QItemSelection(), QItemSelection());
}

uint KeyFrameTreeView::currentActionId() const
{
    // Follows the current row, not the selection, and the two can differ. 0 stands for no current
    // row.
    const QModelIndex index = currentIndex();
    return index.isValid() ? index.data(KeyFrameTreeItem::IdRole).toUInt() : 0;
}

QSet<uint> KeyFrameTreeView::selectedIdSet() const
{
    // Whole rows are selected, so each id turns up once per column; the set reduces them to one.
    // Its order is arbitrary, and selectedIdsInTreeOrder is the variant for callers that need row
    // order.
    QSet<uint> ids;
    for (const QModelIndex &index : selectionModel()->selectedIndexes())
        ids.insert(index.data(KeyFrameTreeItem::IdRole).toUInt());
    return ids;
}

QList<uint> KeyFrameTreeView::selectedIdsInTreeOrder() const
{
    return m_model->orderedIds(selectedIdSet());
}

namespace {

// Selected column-0 cells by parent, with their row numbers sorted.
std::map<QStandardItem *, std::vector<int>> selectedRowsByParent(const QStandardItemModel *model,
                                                                 const QModelIndexList &selected)
{
    std::map<QStandardItem *, std::vector<int>> byParent;
    for (const QModelIndex &index : selected) {
        // Counts each selected row once, although all of its columns are in the selection.
        if (index.column() != 0)
            continue;
        QStandardItem *cell = model->itemFromIndex(index);
        if (!cell)
            continue;
        QStandardItem *parent = cell->parent() ? cell->parent() : model->invisibleRootItem();
        byParent[parent].push_back(cell->row());
    }
    // Sorted so that callers can read front() and back() as the lowest and highest row; the
    // selection itself may come in any order.
    for (auto &entry : byParent)
        std::sort(entry.second.begin(), entry.second.end());
    return byParent;
}

} // namespace

QList<uint> KeyFrameTreeView::movableBlock(int direction) const
{
    QList<uint> ids;
    const auto byParent = selectedRowsByParent(m_model, selectionModel()->selectedIndexes());
    // Only rows under one common parent can move as a block; an empty selection fails this test as
    // well.
    if (byParent.size() != 1)
        return ids;
    QStandardItem *parent = byParent.begin()->first;
    const std::vector<int> &rows = byParent.begin()->second;
    // Without gaps the distance is one less than the count. Rows 2, 3, 4 give 2 against 3 and
    // pass; rows 2 and 4 give 2 against 2 and are refused.
    if (rows.back() - rows.front() >= int(rows.size()))
        return ids;
    // Direction 1 is up and is refused when the block already touches row 0; any other value is
    // down and is refused at the last row.
    if (direction == 1 ? rows.front() <= 0 : rows.back() >= parent->rowCount() - 1)
        return ids;
    for (int r : rows)
        ids << parent->child(r, 0)->data(KeyFrameTreeItem::IdRole).toUInt();
    return ids;
}

void KeyFrameTreeView::selectActionRow(int id)
{
    QStandardItem *cell = itemForId(uint(id));
    if (!cell)
        return;
    // Select without Clear adds the row to the existing selection and makes it current. An id
    // without a row is ignored above.
    selectionModel()->setCurrentIndex(cell->index(), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void KeyFrameTreeView::updateMenuState()
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    const auto byParent = selectedRowsByParent(m_model, selected);
    if (byParent.empty()) {
        setContextMenuPolicy(Qt::NoContextMenu);
        return;
    }
    // Starts with everything enabled, and the tests below only switch actions off, so their order
    // does not matter except for copy, which is set outright.
    for (QAction *a : m_contextActions)
        a->setEnabled(true);
    // One camera row anywhere in the selection is enough to block delete and change type for all
    // of it.
    bool camera = false;
    for (const QModelIndex &index : selected)
        if (index.column() == 0 && index.data(KeyFrameTreeItem::KindRole).toInt() == KeyFrameTreeItem::CameraItem)
            camera = true;
    if (camera) {
        m_contextActions[0]->setEnabled(false);
        m_contextActions[5]->setEnabled(false);
    }
    const QSet<uint> ids = selectedIdSet();
    // Copy needs exactly one action of a copyable kind, the same conditions SlotCopy checks again
    // before it acts.
    if (ids.size() == 1) {
        const AniAction *action = doc()->action(*ids.begin());
        m_contextActions[4]->setEnabled(action && !isUncopyable(action->aniType()));
        if (action && action->isGroup())
            m_contextActions[5]->setEnabled(false);
    } else {
        m_contextActions[4]->setEnabled(false);
    }
    if (byParent.size() == 1) {
        QStandardItem *parent = byParent.begin()->first;
        const std::vector<int> &rows = byParent.begin()->second;
        if (rows.size() == 1)
            m_contextActions[3]->setEnabled(false);
        // The same gap test as in movableBlock, the other way round: a block without gaps loses
        // only the direction in which it touches the edge, while one with gaps loses both.
        if (rows.back() - rows.front() < int(rows.size())) {
            if (rows.front() == 0)
                m_contextActions[1]->setEnabled(false);
            if (rows.back() == parent->rowCount() - 1)
                m_contextActions[2]->setEnabled(false);
        } else {
            m_contextActions[1]->setEnabled(false);
            m_contextActions[2]->setEnabled(false);
        }
    }
    setContextMenuPolicy(Qt::ActionsContextMenu);
}

// --- slots ------------------------------------------------------------------

void KeyFrameTreeView::SlotCollapsed(const QModelIndex &index)
{
    if (QStandardItem *cell = m_model->itemFromIndex(index))
        emit sigItemCollapsed(cell->data(KeyFrameTreeItem::IdRole).toUInt(), true);
}

void KeyFrameTreeView::SlotExpanded(const QModelIndex &index)
{
    if (QStandardItem *cell = m_model->itemFromIndex(index))
        emit sigItemCollapsed(cell->data(KeyFrameTreeItem::IdRole).toUInt(), false);
}

void KeyFrameTreeView::SlotHeaderSizeChanged()
{
    // The limit is 48 pixels plus the first four columns; the last column is not counted. Four
    // columns of 70 give 328, the maximum set in the constructor.
    int width = 48;
    for (int c = 0; c < 4; ++c)
        width += header()->sectionSize(c);
    setMaximumWidth(width);
}

void KeyFrameTreeView::SlotChangeType()
{
    auto *entry = qobject_cast<QAction *>(sender());
    if (!entry)
        return;
    const int target = entry->data().toInt();
    AniActionManager *d = doc();
    MergeUndo merge;
    // Works on a copy of the selected ids, because adding and removing rows changes the selection
    // during the loop.
    for (uint id : selectedIdSet()) {
        AniAction *old = d->action(id);
        // Skips groups, vanished actions and those already of the wanted kind, so a mixed
        // selection converts only where there is something to do.
        if (!old || old->isGroup() || old->aniType() == target)
            continue;
        AniAction *fresh = createAniAction(target, 0, int(old->parentId()), old->relatedNodes());
        // If no action of the target kind can be created, the old one stays untouched.
        if (!fresh)
            continue;
        fresh->convertKeyFramesFrom(*old);
        // Read while the old action still exists; the replacement takes over this place in the
        // order.
        const int listIndex = old->listIndex();
        d->addAction(fresh, true);
        // Switched on after the first addition, so that one runs under the previous setting and
        // the remaining changes of the loop run with merging on. The guard restores the setting on
        // return.
        merge.on();
        fresh->setListIndex(listIndex);
        d->removeAction(id);
        // The new row was placed before the list index was set, so the view handles a change event
        // itself to bring the row to its final position.
        onEvent(AniActionManager::EventChanged, fresh);
    }
    emit sigChangeType();
}

void KeyFrameTreeView::SlotBatchRenameClicked()
{
    NodeElementRename dialog(this, QStringLiteral("新动作"), true, true, 1);
    dialog.setModal(true);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QMap<uint, QString> names;
    // Counts on across all selection ranges, so names are numbered in the order of the ranges and,
    // within each, from top to bottom.
    int j = 0;
    for (const QItemSelectionRange &range : selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row) {
            const QModelIndex cell = m_model->index(row, 0, range.parent());
            if (!cell.isValid())
                continue;
            names[cell.data(KeyFrameTreeItem::IdRole).toUInt()] = dialog.resultName(j++);
        }
    }
    if (!names.isEmpty())
        emit sigBatchRename(names);
}

void KeyFrameTreeView::SlotCopy()
{
    const QSet<uint> ids = selectedIdSet();
    // The shortcut can arrive without the menu, so the conditions are checked here too.
    if (ids.size() != 1)
        return;
    AniActionManager *d = doc();
    AniAction *source = d->action(*ids.begin());
    if (!source || isUncopyable(source->aniType()))
        return;
    const QModelIndexList cells = selectionModel()->selectedIndexes();
    // All selected cells belong to one row here, so the first one gives its number; a source in
    // row 2 puts the copy at row 3.
    const int row = cells.isEmpty() ? 0 : cells.first().row() + 1;
    AniAction *copy = source->clone();
    // The clone must not enter the document under the source's id. The id returned by addAction is
    // the one used from here on.
    copy->setId(0);
    // A group is copied without its members.
    const uint32_t parent = source->parentId();
    const uint32_t id = d->addAction(copy, true);
    {
        MergeUndo merge;
        // The addition ran under the previous setting; only the move to the place behind the
        // source runs merged. The inner scope ends merging before the selection changes.
        merge.on();
        d->moveActions({id}, row, parent);
    }
    selectActionRow(int(id));
}

// --- view events ------------------------------------------------------------

void KeyFrameTreeView::keyPressEvent(QKeyEvent *event)
{
    QTreeView::keyPressEvent(event);
    if (event->key() == Qt::Key_Escape)
        clearSelectionAndNotify();
}

void KeyFrameTreeView::mousePressEvent(QMouseEvent *event)
{
    // A press on the empty area is not passed on, so it does not clear the selection.
    if (indexAt(event->pos()).isValid())
        QTreeView::mousePressEvent(event);
    updateMenuState();
}

void KeyFrameTreeView::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTreeView::mouseDoubleClickEvent(event);
    emit mouseDoubleClickSignal(event);
}

void KeyFrameTreeView::scrollContentsBy(int dx, int dy)
{
    QTreeView::scrollContentsBy(dx, dy);
    // The second argument is the scroll bar's absolute value, not dy, so a receiver can set its
    // own position directly without adding up steps.
    emit scrollContentsBySignal(dx, verticalScrollBar()->value());
}

void KeyFrameTreeView::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    QTreeView::selectionChanged(selected, deselected);
    // Sent after the base class has handled the change, so receivers that query the selection see
    // the new state.
    emit selectionChangedSignal(selected, deselected);
    updateMenuState();
}

void KeyFrameTreeView::dragMoveEvent(QDragMoveEvent *event)
{
    // The base handler calls visualRect to place the drop indicator. The flag widens the result
    // during that call only, so that painting and editors keep the single cell's rectangle.
    m_inDragMove = true;
    QTreeView::dragMoveEvent(event);
    m_inDragMove = false;
    emit dragMoveEventSignal(event, int(dropIndicatorPosition()));
}

void KeyFrameTreeView::dropEvent(QDropEvent *event)
{
    // The base class completes the drop first; the signal therefore tells of a drop already
    // handled, along with the indicator position at that point.
    QTreeView::dropEvent(event);
    emit dropEventSignal(event, int(dropIndicatorPosition()));
}

void KeyFrameTreeView::startDrag(Qt::DropActions supportedActions)
{
    // Has to come first, because the base call runs the whole drag and returns only when it has
    // ended.
    emit startDragSignal(supportedActions);
    QTreeView::startDrag(supportedActions);
}

QRect KeyFrameTreeView::visualRect(const QModelIndex &index) const
{
    QRect rect = QTreeView::visualRect(index);
    // Outside a drag move, or for an invalid index, the normal cell rectangle is returned.
    if (!m_inDragMove || !index.isValid())
        return rect;
    // The drop indicator spans the whole row.
    const int columns = m_model->columnCount();
    for (int c = 0; c < columns; ++c)
        rect = rect.united(QTreeView::visualRect(index.sibling(index.row(), c)));
    return rect;
}
