#pragma once

#include <AniObserver.h>

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QTreeView>

class AniAction;
class KeyFrameTreeViewModel;
class QMenu;
class QStandardItem;

// The action tree of the action editor: one row per action of the document
// (logo actions excepted), groups as parent rows, siblings in list-index
// order. It never builds itself from the document: as an observer it adds,
// removes and repositions single rows on the document's notifications.
// Edits other than copy and change of kind leave as signals or item changes
// for the owner to turn into document operations.
class KeyFrameTreeView : public QTreeView, public AniObserver
{
    Q_OBJECT
public:
    // The time line's row pitch.
    enum { RowHeight = 18 };

    explicit KeyFrameTreeView(QWidget *parent = nullptr);
    ~KeyFrameTreeView() override;

    KeyFrameTreeViewModel *treeModel() const { return m_model; }

    void onEvent(AniEvent code, AniAction *action) override;

    void clearRows();
    void clearSelectionAndNotify();
    uint currentActionId() const;
    QSet<uint> selectedIdSet() const;
    QList<uint> selectedIdsInTreeOrder() const;
    // direction 1 up, 0 down; empty when the selection cannot move that way.
    QList<uint> movableBlock(int direction) const;
    void selectActionRow(int id);

    // The column-0 cell of the action's row, or null.
    QStandardItem *itemForId(uint id) const;
    // The row's cells, columns 0 to 4, or empty.
    QList<QStandardItem *> rowCellsForId(uint id) const;
    // The context menu's entries: delete, up, down, batch rename, copy,
    // change of kind.
    const QList<QAction *> &contextActions() const { return m_contextActions; }

signals:
    void sigDelItem();
    void selectionChangedSignal(const QItemSelection &selected, const QItemSelection &deselected);
    void scrollContentsBySignal(int dx, int dy);
    void mouseDoubleClickSignal(QMouseEvent *event);
    void dragMoveEventSignal(QDragMoveEvent *event, int indicator);
    void dropEventSignal(QDropEvent *event, int indicator);
    void startDragSignal(Qt::DropActions supportedActions);
    void sigAniActionMoveUp();
    void sigAniActionMoveDown();
    void sigItemCollapsed(uint id, bool bCollapsed);
    void sigDragDropData(const QList<uint> &lsDragItemId, int dropRow, uint parentId);
    void sigBatchRename(const QMap<uint, QString> &mapChangeingName);
    void sigChangeType();

public slots:
    bool UpdateAniActionRow(AniAction *action);
    void SlotCollapsed(const QModelIndex &index);
    void SlotExpanded(const QModelIndex &index);
    void SlotHeaderSizeChanged();
    void SlotChangeType();
    void SlotBatchRenameClicked();
    void SlotCopy();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;

public:
    QRect visualRect(const QModelIndex &index) const override;

private:
    void addActionRow(AniAction *action);
    void removeActionRow(AniAction *action);
    void refreshActionRow(AniAction *action);
    // The parent cell and row index for the action's row; row -1 without a
    // parent. `self` is left out of the parent's children.
    int insertionRow(AniAction *action, QStandardItem *&parent, QStandardItem *self) const;
    int targetPosition(QStandardItem *parent, const AniAction *action, QStandardItem *self) const;
    QStandardItem *parentCellFor(uint parentId) const;
    void forgetSubtree(QStandardItem *cell);
    void updateMenuState();

    KeyFrameTreeViewModel *m_model = nullptr;
    bool m_inDragMove = false;
    QList<QAction *> m_contextActions;
    QMenu *m_typeMenu = nullptr;
    // Column-0 cell of every row by action id: the rows are found by id on
    // every notification, and a walk over all rows per lookup would make
    // filling a tree quadratic.
    QHash<uint, QStandardItem *> m_cellById;
};
