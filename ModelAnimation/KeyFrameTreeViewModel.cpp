/*
 * Supplies the action tree's icons and turns a drag of rows into a request for the document. When
 * a drag starts, mimeData collects the dragged ids and sets which rows accept the drop;
 * dropMimeData later puts those ids in display order, converts the drop row and emits
 * sigDragDropData. The model itself inserts or moves no row here, so the tree changes only once
 * its owner acts on the signal.
 */
#include "KeyFrameTreeViewModel.h"

#include "KeyFrameTreeItem.h"
#include "KeyFrameTreeMimeData.h"
#include "ModelAnimationResources.h"

#include <QIcon>

#include <deque>

KeyFrameTreeViewModel::KeyFrameTreeViewModel(QObject *parent)
    : QStandardItemModel(0, 5, parent)
{
    initModelAnimationResources();
}

QVariant KeyFrameTreeViewModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    if (role == Qt::DecorationRole && index.column() == 0) {
        static const QIcon group(QStringLiteral(":/Animation/Res/Pic/Animation/group.png"));
        static const QIcon action(QStringLiteral(":/Animation/Res/Pic/Animation/action.png"));
        // The kind is read through the base class, so this lookup does not come back into the
        // override; every kind other than a group gets the action icon.
        const int kind = QStandardItemModel::data(index, KeyFrameTreeItem::KindRole).toInt();
        return kind == KeyFrameTreeItem::GroupItem ? group : action;
    }
    return QStandardItemModel::data(index, role);
}

QStringList KeyFrameTreeViewModel::mimeTypes() const
{
    return {KeyFrameTreeMimeData::format()};
}

void KeyFrameTreeViewModel::setDropTargets(bool topLevel, bool groups) const
{
    QStandardItem *root = invisibleRootItem();
    root->setDropEnabled(topLevel);
    // Breadth-first walk from the invisible root, whose own flag decides about drops between
    // top-level rows. Children hang on the column-0 cell, so only that cell is queued, while the
    // flag is set on the group cells of each column.
    std::deque<QStandardItem *> queue{root};
    while (!queue.empty()) {
        QStandardItem *parent = queue.front();
        queue.pop_front();
        for (int r = 0; r < parent->rowCount(); ++r) {
            for (int c = 0; c < parent->columnCount(); ++c) {
                QStandardItem *cell = parent->child(r, c);
                if (!cell)
                    continue;
                if (cell->data(KeyFrameTreeItem::KindRole).toInt() == KeyFrameTreeItem::GroupItem)
                    cell->setDropEnabled(groups);
            }
            if (QStandardItem *first = parent->child(r, 0))
                if (first->hasChildren())
                    queue.push_back(first);
        }
    }
}

QMimeData *KeyFrameTreeViewModel::mimeData(const QModelIndexList &indexes) const
{
    // A selected row can contribute one index per column; the sets reduce these to one id per row.
    QSet<uint> groups, actions;
    for (const QModelIndex &index : indexes) {
        const uint id = index.data(KeyFrameTreeItem::IdRole).toUInt();
        const int kind = index.data(KeyFrameTreeItem::KindRole).toInt();
        if (kind == KeyFrameTreeItem::GroupItem)
            groups.insert(id);
        else if (kind == KeyFrameTreeItem::ActionItem || kind == KeyFrameTreeItem::CameraItem)
            actions.insert(id);
    }
    const bool onlyGroups = !groups.isEmpty() && actions.isEmpty();
    const bool onlyActions = groups.isEmpty() && !actions.isEmpty();
    // Groups move only among the top-level rows; actions also into groups;
    // a mixed drag lands nowhere.
    setDropTargets(onlyGroups || onlyActions, onlyActions);
    return new KeyFrameTreeMimeData(onlyGroups ? groups : onlyActions ? actions : QSet<uint>());
}

QList<uint> KeyFrameTreeViewModel::orderedIds(const QSet<uint> &ids) const
{
    QList<uint> out;
    if (ids.isEmpty())
        return out;
    std::vector<QStandardItem *> stack{invisibleRootItem()};
    bool first = true;
    while (!stack.empty() && out.size() < ids.size()) {
        QStandardItem *item = stack.back();
        stack.pop_back();
        if (!first) {
            const uint id = item->data(KeyFrameTreeItem::IdRole).toUInt();
            if (ids.contains(id))
                out.append(id);
        }
        first = false;
        // Children are pushed last to first, so that row 0 is popped first and the result comes
        // out in pre-order.
        for (int r = item->rowCount() - 1; r >= 0; --r)
            if (QStandardItem *child = item->child(r, 0))
                stack.push_back(child);
    }
    return out;
}

bool KeyFrameTreeViewModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                                         const QModelIndex &parent)
{
    Q_UNUSED(action);
    Q_UNUSED(column);
    const auto *drag = qobject_cast<const KeyFrameTreeMimeData *>(data);
    if (!drag)
        return false;
    QStandardItem *parentCell = parent.isValid() ? itemFromIndex(parent.sibling(parent.row(), 0)) : nullptr;
    // A drop on empty space names neither a parent nor a row, so there is no position to hand on.
    if (!parentCell && row == -1)
        return false;
    const uint parentId = parentCell ? parentCell->data(KeyFrameTreeItem::IdRole).toUInt() : 0;
    QStandardItem *siblings = parentCell ? parentCell : invisibleRootItem();
    // A drop on the row itself, not between its children, appends at the end.
    if (row == -1)
        row = siblings->rowCount();

    const QList<uint> ids = orderedIds(drag->ids());
    // The view counts the drop row with the dragged rows still in place; the
    // document counts it among the siblings once they are taken out. Rows of
    // this parent that are dragged and stand above the drop row would
    // otherwise push the drop as many rows further down.
    int above = 0;
    for (int r = 0; r < row && r < siblings->rowCount(); ++r) {
        QStandardItem *cell = siblings->child(r, 0);
        if (cell && drag->ids().contains(cell->data(KeyFrameTreeItem::IdRole).toUInt()))
            ++above;
    }
    // With siblings A, B, C, D and A and B dropped between C and D, row is 3 and above is 2, so 1
    // is sent: the place after C once A and B are out.
    emit sigDragDropData(ids, row - above, parentId);
    // False even for a drop that was handed on: true would tell a Qt view that the model took the
    // data, and after a move the view would remove the dragged rows.
    return false;
}
