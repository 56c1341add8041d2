/*
 * Filters a tree model by element id. setAction gathers the ids of one action's nodes,
 * updateVisibleIds adds their ancestors, and filterAcceptsRow tests rows against the result. The
 * source model must be a NodeElementModel and in place before the ids are worked out, otherwise
 * the visible set stays empty.
 */
#include "AnimationFilterModel.h"

#include "NodeElementModel.h"

#include <AniAction.h>

namespace QuillonModule {

AnimationFilterModel::AnimationFilterModel(QObject *parent) : QSortFilterProxyModel(parent) {}

AnimationFilterModel::~AnimationFilterModel() = default;

void AnimationFilterModel::setAction(const AniAction *action)
{
    m_actionIds.clear();
    if (action)
        for (const AniNodePtr &node : action->relatedNodes())
            if (node)
                m_actionIds.insert(UINT64(aniObjectId(node.get())));
    updateVisibleIds();
    invalidateFilter();
}

void AnimationFilterModel::SlotUpdateRelationNode(const QSet<UINT64> &movedIds)
{
    // An empty set passes this test and refreshes unconditionally.
    if (!movedIds.isEmpty() && !movedIds.intersects(m_actionIds))
        return;
    updateVisibleIds();
    invalidateFilter();
}

void AnimationFilterModel::updateVisibleIds()
{
    m_visibleIds.clear();
    auto *tree = qobject_cast<NodeElementModel *>(sourceModel());
    if (!tree)
        return;
    m_visibleIds = m_actionIds;
    // The proxy drops the whole subtree of a rejected row, so the ancestors must be accepted too.
    m_visibleIds.unite(tree->ancestorIds(m_actionIds));
}

QVariant AnimationFilterModel::data(const QModelIndex &index, int role) const
{
    if (role == Qt::CheckStateRole)
        return QVariant();
    return QSortFilterProxyModel::data(index, role);
}

bool AnimationFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    auto *tree = qobject_cast<NodeElementModel *>(sourceModel());
    // An empty set hides the whole tree instead of lifting the filter.
    if (!tree || m_visibleIds.isEmpty())
        return false;
    const QModelIndex index = tree->index(sourceRow, 0, sourceParent);
    return m_visibleIds.contains(index.data(NodeElementIdRole).toULongLong());
}

} // namespace QuillonModule
