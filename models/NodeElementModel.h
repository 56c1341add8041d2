#pragma once
// The item model of the element tree: groups (and the one default group)
// at the top level, the model's elements below them, each with a check
// box that shows or hides the element. Keeps group check boxes tri-state
// over their elements, moves items between groups and carries them
// through drag and drop. GUI thread only.
#include "NodeElementStandardItem.h"

#include <QSet>
#include <QStandardItemModel>

#include <vector>

namespace QuillonModule {

class NodeElementModel : public QStandardItemModel
{
    Q_OBJECT
public:
    explicit NodeElementModel(QObject *parent = nullptr);
    ~NodeElementModel() override;

    QStringList mimeTypes() const override;
    // Items of one kind only; a drag that mixes kinds carries nothing.
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                         const QModelIndex &parent) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;

    // The first top-level row of kind 2; made as row 0 when missing.
    NodeElementStandardItem *defaultGroupItem();
    // Breadth-first, the first item with the id, of any kind.
    NodeElementStandardItem *findItem(UINT64 id) const;
    void removeItem(UINT64 id);
    QSet<UINT64> elementIds() const;
    QSet<UINT64> idsByCheckState(Qt::CheckState state) const;
    // The groups holding items with the ids (the first item of an id counts).
    QSet<UINT64> ancestorIds(const QSet<UINT64> &ids) const;
    // Moves the items as one block, in list order, to the row under the
    // parent (null: the top level).
    void moveItems(const QList<QStandardItem *> &items, int row, QStandardItem *parent);
    // The check state of the childless items with the ids; elements never
    // take the partial state.
    void setCheckedIds(const QSet<UINT64> &ids, Qt::CheckState state);

    // A rebuild of the whole tree, announced as one model reset: the rows
    // made meanwhile send no signals of their own.
    void beginRebuild();
    void endRebuild();

    // What a check-all sends, for a tree whose items are all ticked already
    // (one just built): no walk but for a listener's ids.
    void announceAllChecked();

    // Item changes between the two (a batch rename) send sigAllCheckedLeaf
    // and sigCheckedChanged once at the end instead of once per item.
    void beginBatchEdit();
    void endBatchEdit();

    // Every item of the tree breadth-first from the top-level rows; stops
    // when f returns false.
    template <class F>
    void forEachItem(F &&f) const;
    // Every item, the top-level rows in order, each depth first (an item
    // before its rows).
    template <class F>
    void forEachDepthFirst(F &&f) const;

signals:
    void sigAllCheckedLeaf(QSet<UINT64> checkedIds);
    void sigCheckedChanged();
    void sigResetNodeElement();

public slots:
    void SlotSelectAll();
    void SlotDeSelectAll();
    NodeElementStandardItem *SlotNewGroup();
    void SlotDelGroup(QuillonModule::NodeElementStandardItem *item);
    void SlotItemChanged(QStandardItem *item);
    void SlotRowsRemoved(const QModelIndex &parent, int first, int last);

private:
    // Check states written in bulk send one dataChanged per parent at the
    // end instead of one signal per item, and the model's own item-change
    // handling stays out of them.
    class QuietChecks;
    void setCheck(QStandardItem *item, Qt::CheckState state);
    void setCheckDownward(QStandardItem *item, Qt::CheckState state);
    void updateAncestorsCheckState(QStandardItem *item);
    void refreshGroupCheckStates();
    void setAllChecks(Qt::CheckState state);
    void flushQuietChecks();
    void emitCheckedLeaf();

    int m_quiet = 0;
    bool m_emittingRanges = false;
    bool m_wasBlocked = false;
    bool m_rebuildWasBlocked = false;
    bool m_moving = false;
    int m_batchEdit = 0;
    bool m_batchPending = false;
    std::vector<QStandardItem *> m_changed;
};

template <class F>
void NodeElementModel::forEachItem(F &&f) const
{
    std::vector<QStandardItem *> queue;
    queue.push_back(invisibleRootItem());
    for (size_t next = 0; next < queue.size(); ++next) {
        QStandardItem *entry = queue[next];
        const int rows = entry->rowCount();
        for (int row = 0; row < rows; ++row)
            if (QStandardItem *child = entry->child(row))
                queue.push_back(child);
        if (next == 0)
            continue;
        if (auto *item = dynamic_cast<NodeElementStandardItem *>(entry))
            if (!f(item))
                return;
    }
}

template <class F>
void NodeElementModel::forEachDepthFirst(F &&f) const
{
    std::vector<QStandardItem *> stack;
    QStandardItem *root = invisibleRootItem();
    for (int top = 0; top < root->rowCount(); ++top) {
        stack.push_back(root->child(top));
        while (!stack.empty()) {
            QStandardItem *item = stack.back();
            stack.pop_back();
            for (int row = item->rowCount() - 1; row >= 0; --row)
                if (QStandardItem *child = item->child(row))
                    stack.push_back(child);
            f(item);
        }
    }
}

} // namespace QuillonModule
