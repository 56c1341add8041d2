#pragma once
// The tree view of the element list: the one element tree model with its
// check boxes, and a context menu of twelve actions (check or uncheck all,
// expand or collapse all, sort by name, new group, ungroup, move to a
// group, rename, batch rename, move up and down). Selecting a group
// selects its elements; every selection change is reported as element ids
// for the 3D view, and a selection made there comes back through
// SetSelectIds.
#include "NodeElementStandardItem.h"

#include <QSet>
#include <QTreeView>

class QAction;
class QMenu;

namespace QuillonModule {
class NodeElementModel;
}

class NodeElementView : public QTreeView
{
    Q_OBJECT
public:
    // Positions in actions().
    enum ActionIndex {
        ActionCheckAll = 0,
        ActionUncheckAll,
        ActionExpandAll,
        ActionCollapseAll,
        ActionSortByName,
        ActionNewGroup,
        ActionDelGroup,
        ActionMoveTo,
        ActionRename,
        ActionBatchRename,
        ActionMoveUp,
        ActionMoveDown,
        ActionCount
    };

    explicit NodeElementView(QWidget *parent = nullptr);
    ~NodeElementView() override;

    QAction *elementAction(int index) const { return m_actions.value(index); }
    QMenu *moveToMenu() const { return m_moveToMenu; }

    QSet<UINT64> checkedIds(Qt::CheckState state) const;
    void setCheckedIds(const QSet<UINT64> &ids, Qt::CheckState state);
    // Bit i enables action i, from the current selection.
    quint32 menuStateMask() const;
    void moveSelectionToGroup(UINT64 groupId);
    void selectChildrenOfSelection();
    // Expands every item that has rows.
    void expandGroups();

signals:
    void sigAllCheckedLeaf(QSet<UINT64> checkedIds);
    void sigCheckedChanged();
    void sigSelectedEDOIds(QSet<EDOID> selectedIds);
    void sigItemsPosMoved(QSet<UINT64> movedID);

public slots:
    void SetSelectIds(const QSet<UINT64> &selectIds);
    void GetSelectIds(QSet<UINT64> &ids) const;
    void SlotNewGroup();
    void SlotDelGroup();
    void SlotRename();
    void SlotMoveUp();
    void SlotMoveDown();
    void SlotMoveItemsToGroup(QAction *action);
    void NodeElementReset();
    void SlotBatchRenameClicked();
    void SlotSortByNameClicked();
    void SlotSelectionChanged(const QItemSelection &selected, const QItemSelection &deselected);
    void ContextMenuStateUpdate();

protected:
    void connectNotify(const QMetaMethod &signal) override;
    void disconnectNotify(const QMetaMethod &signal) override;
    void dropEvent(QDropEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    // The rows that move up or down together: the selected groups, or the
    // selected elements of one group, in row order; empty when the
    // selection is no such block. parent is null for groups.
    struct Block
    {
        QList<QStandardItem *> items;
        QStandardItem *parent = nullptr;
        int first = -1, last = -1, siblings = 0;
        bool canUp() const { return !items.isEmpty() && first > 0; }
        bool canDown() const { return !items.isEmpty() && last < siblings - 1; }
    };
    Block selectedBlock() const;
    void moveBlock(bool up);
    QuillonModule::NodeElementModel *elementModel() const;
    void connectSelection(bool on);

    QList<QAction *> m_actions;
    bool m_dropAccepted = false;
    QMenu *m_moveToMenu = nullptr;
};
