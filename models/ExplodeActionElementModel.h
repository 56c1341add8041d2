#pragma once
// The element list of the explosion dialog: a copy of the element tree
// holding only the chosen scene nodes and the groups that lead to them.
// Rows are reordered among their siblings only.
#include <AniAction.h>

#include <QStandardItemModel>

#include <map>

class ExplodeActionElementModel : public QStandardItemModel
{
    Q_OBJECT
public:
    explicit ExplodeActionElementModel(QObject *parent = nullptr);
    ~ExplodeActionElementModel() override;

    // Replaces the content by the nodes, filed by element id, and the part
    // of the element tree that holds them.
    void setNodes(const AniNodeList &nodes);
    const std::map<quint64, AniNodePtr> &nodeMap() const { return m_nodeMap; }
    QStandardItem *dragParent() const { return m_dragParent; }

    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                         const QModelIndex &parent) const override;

private:
    std::map<quint64, AniNodePtr> m_nodeMap;
    // Where the rows of the running drag lie (the invisible root for top-level rows).
    mutable QStandardItem *m_dragParent = nullptr;
};
