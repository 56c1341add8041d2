/*
 * Shows a step's elements by keeping two id sets: the elements themselves, and those plus their
 * ancestors, which the row filter tests. The second set depends on the source tree, so
 * setRelationNodes must run again after setSourceModel.
 */
#include "UserProcessFilterModel.h"

#include <NodeElementModel.h>

namespace QuillonModule {

UserProcessFilterModel::UserProcessFilterModel(QObject *parent) : QSortFilterProxyModel(parent) {}

UserProcessFilterModel::~UserProcessFilterModel() = default;

void UserProcessFilterModel::setRelationNodes(const QSet<UINT64> &ids)
{
    m_relationNodes = ids;
    updateShownIds();
    invalidateFilter();
}

void UserProcessFilterModel::updateShownIds()
{
    m_shownIds.clear();
    auto *tree = qobject_cast<NodeElementModel *>(sourceModel());
    if (!tree)
        return;
    m_shownIds = m_relationNodes;
    // Ancestors must pass too, because the base class by default hides everything below a rejected
    // row.
    m_shownIds.unite(tree->ancestorIds(m_relationNodes));
}

QVariant UserProcessFilterModel::data(const QModelIndex &index, int role) const
{
    if (role == Qt::CheckStateRole)
        return QVariant();
    return QSortFilterProxyModel::data(index, role);
}

bool UserProcessFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    auto *tree = qobject_cast<NodeElementModel *>(sourceModel());
    // No ids means no rows, not the whole tree.
    if (!tree || m_shownIds.isEmpty())
        return false;
    const QModelIndex index = tree->index(sourceRow, 0, sourceParent);
    return m_shownIds.contains(index.data(NodeElementIdRole).toULongLong());
}

} // namespace QuillonModule
