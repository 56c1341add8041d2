/*
 * Declares the check tree's interface: nodes go in through buildTree, checks are read or set in
 * bulk by id or key, and changes come out as signals. Checks are reported for leaves, while the
 * selection covers any item.
 */
#pragma once

#include "TreeNodeData.h"

#include <QItemSelection>
#include <QSet>
#include <QTreeWidget>

using UINT64 = quint64;
using EDOID = quint64;

// Check tree over an id tree: checks propagate down to descendants and up
// to ancestors; reports the ids of its checked leaves.
class TreeWidget : public QTreeWidget
{
    Q_OBJECT
public:
    explicit TreeWidget(QWidget *parent = nullptr);

    // Takes the nodes by value, as building sorts them.
    void buildTree(QVector<TreeNodeData> nodes, Qt::CheckState state);
    void clearTree();
    // mode 0: unchecked leaves, 1: checked leaves, 2: all leaves.
    void collectLeafIds(QSet<UINT64> &ids, int mode) const;
    void collectLeafKeys(QSet<QString> &keys, int mode) const;
    void setAllCheckState(Qt::CheckState state);
    void setCheckedIds(const QSet<UINT64> &ids, const QSet<QString> *keys, Qt::CheckState state);
    void selectIds(const QSet<UINT64> &ids);

    QSet<UINT64> checkedIds() const { return m_checkedIds; }
    int checkAllOnBuild() const { return m_checkAllOnBuild; }
    const QVector<QTreeWidgetItem *> &topLevelNodes() const { return m_topItems; }

signals:
    void sigAllCheckedLeaf(QSet<UINT64> checkedIds);
    void sigCheckedChanged();
    void sigSelectedEDOIds(QSet<EDOID> selectedIds);

public slots:
    void slotItemChanged(QTreeWidgetItem *item, int column);
    void slotSelectAll();
    void slotDeSelectAll();
    void slotExpandAll();
    void slotCollapseAll();
    void slotSelectionChanged(const QItemSelection &selected, const QItemSelection &deselected);

protected:
    // Stays 1 until a check change reaches slotItemChanged or the check-all or uncheck-all slot
    // runs, then 0; buildTree does not set it back.
    int m_checkAllOnBuild = 1;
    QSet<UINT64> m_checkedIds;
    // Not owned: the tree deletes the items, so remove them through clearTree, which empties this
    // list too.
    QVector<QTreeWidgetItem *> m_topItems;

private:
    void buildLevel(QVector<TreeNodeData> &nodes, QTreeWidgetItem *parent, Qt::CheckState state);
    void connectItemChanged();
    void disconnectItemChanged();
    template <typename Visit> void forEachLeaf(Visit visit) const;

    QAction *m_checkAll = nullptr;
    QAction *m_uncheckAll = nullptr;
    QAction *m_expandAll = nullptr;
    QAction *m_collapseAll = nullptr;
    bool m_connected = false;
};
