#pragma once
// One-column model of the element tree: building or site file -> floor or
// site -> specialty -> element type -> element. Element rows are made when
// their type node is first painted on screen, announced as inserted rows.
// The model also carries the element selection between the tree and the
// rest of the program.
#include "TreeDataNode.h"

#include <QAbstractItemModel>
#include <QSet>

class QAbstractItemView;

class TreeDataModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    explicit TreeDataModel(QAbstractItemView *view, QObject *parent = nullptr);
    ~TreeDataModel() override;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    // A type node whose elements are not made yet has children (an expander) but no rows.
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // An empty tree (a root only).
    void clear();
    void build(const FloorTypeEdoHash &data);
    // Selects, reveals and scrolls to the elements, also those whose type
    // node is not filled yet (they are selected when it is).
    void selectEdos(const QHash<EDOID, Edo *> &edos);
    void collectSelectedEdos(const TreeDataNode *node, FloorEdoIds &out) const;
    void clearSelectedFlags(TreeDataNode *node);
    QModelIndex indexForNode(const TreeDataNode *node) const;
    void scrollUntilVisible(const QModelIndex &index);
    // Makes the element rows of an unfilled type node.
    void populateElements(TreeDataNode *node, bool refresh);
    // Fills the type nodes the view has asked for that are on screen now; true if it filled one.
    bool populateVisible();

    TreeDataNode *root() const { return m_root; }
    TreeDataNode *nodeFromIndex(const QModelIndex &index) const;
    const FloorTypeEdoHash &edoData() const { return m_data; }
    const QSet<EDOID> &pendingSelection() const { return m_pending; }

private:
    void resetRoot();
    bool isOnScreen(const QModelIndex &index) const;
    bool isWhollyOnScreen(const QModelIndex &index) const;
    TreeDataNode *typeNodeOf(const Edo *edo) const;

    QAbstractItemView *m_view = nullptr;
    TreeDataNode *m_root = nullptr;
    QSet<EDOID> m_pending;
    FloorTypeEdoHash m_data;
    // Unfilled type nodes the view has asked to show, checked after the paint.
    mutable QSet<TreeDataNode *> m_asked;
    mutable bool m_checkQueued = false;
};
