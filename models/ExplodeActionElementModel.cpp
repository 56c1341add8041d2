#include "ExplodeActionElementModel.h"

#include "NodeElementManager.h"
#include "NodeElementModel.h"

#include <QMimeData>

#include <functional>

using namespace QuillonModule;

namespace {

// Selectable, drag-enabled, enabled; not drop-enabled.
constexpr Qt::ItemFlags kRowFlags = Qt::ItemFlags(37);
// The same, drop-enabled: the parent of the rows being dragged.
constexpr Qt::ItemFlags kDragParentFlags = Qt::ItemFlags(45);

} // namespace

ExplodeActionElementModel::ExplodeActionElementModel(QObject *parent) : QStandardItemModel(parent)
{
    setColumnCount(1);
    connect(this, &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_dragParent = nullptr; });
}

ExplodeActionElementModel::~ExplodeActionElementModel() = default;

void ExplodeActionElementModel::setNodes(const AniNodeList &nodes)
{
    // The element tree and the document know an element by its object id;
    // the scene ids of the loaded nodes are not set.
    clear();
    setColumnCount(1);
    m_dragParent = nullptr;
    m_nodeMap.clear();
    for (const AniNodePtr &node : nodes)
        if (node)
            m_nodeMap[quint64(aniObjectId(node.get()))] = node;

    NodeElementModel *tree = Singleton<NodeElementManager>::instance()->model();
    // Children first: a row is kept when it is a chosen element or keeps a
    // row of its own.
    std::function<QList<QStandardItem *>(QStandardItem *)> copy = [&](QStandardItem *from) {
        QList<QStandardItem *> kept;
        for (int row = 0; row < from->rowCount(); ++row) {
            QStandardItem *source = from->child(row);
            if (!source)
                continue;
            const QList<QStandardItem *> children = copy(source);
            const quint64 id = nodeElementItemId(source);
            if (children.isEmpty() && m_nodeMap.find(id) == m_nodeMap.end())
                continue;
            auto *item = new QStandardItem(source->data(Qt::DisplayRole).toString());
            item->setFlags(kRowFlags);
            item->setData(QVariant::fromValue<quint64>(id), NodeElementIdRole);
            item->setData(nodeElementItemKind(source), NodeElementKindRole);
            item->setColumnCount(1);
            if (!children.isEmpty())
                item->appendRows(children);
            kept << item;
        }
        return kept;
    };
    const QList<QStandardItem *> rows = copy(tree->invisibleRootItem());
    if (rows.isEmpty())
        return;
    // Nothing is dropped at the top level until a drag starts there.
    invisibleRootItem()->setFlags(Qt::NoItemFlags);
    insertItemRows(invisibleRootItem(), 0, rows);
}

QMimeData *ExplodeActionElementModel::mimeData(const QModelIndexList &indexes) const
{
    if (indexes.isEmpty())
        return nullptr;
    if (m_dragParent) {
        m_dragParent->setFlags(kRowFlags);
        m_dragParent = nullptr;
    }
    const QModelIndex parent = indexes.first().parent();
    bool sameParent = true;
    for (const QModelIndex &index : indexes)
        sameParent = sameParent && index.parent() == parent;
    if (sameParent) {
        QStandardItem *item = parent.isValid() ? itemFromIndex(parent) : invisibleRootItem();
        m_dragParent = item;
        item->setFlags(kDragParentFlags);
    }
    return QStandardItemModel::mimeData(indexes);
}

bool ExplodeActionElementModel::canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                                                const QModelIndex &parent) const
{
    if (row == -1 || !m_dragParent)
        return false;
    QStandardItem *target = parent.isValid() ? itemFromIndex(parent) : invisibleRootItem();
    if (target != m_dragParent)
        return false;
    return QStandardItemModel::canDropMimeData(data, action, row, column, parent);
}
