#pragma once
// The element tree restricted to the elements one action animates, with
// the groups that hold them; shown without check boxes.
#include "NodeElementStandardItem.h"

#include <QSet>
#include <QSortFilterProxyModel>

class AniAction;

namespace QuillonModule {

class AnimationFilterModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit AnimationFilterModel(QObject *parent = nullptr);
    ~AnimationFilterModel() override;

    // Null shows nothing.
    void setAction(const AniAction *action);
    const QSet<UINT64> &actionIds() const { return m_actionIds; }
    const QSet<UINT64> &visibleIds() const { return m_visibleIds; }

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

public slots:
    // Items of the tree were regrouped; the filter follows when any of them
    // is one of the action's elements (or when the set is empty: unknown).
    void SlotUpdateRelationNode(const QSet<UINT64> &movedIds);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    void updateVisibleIds();

    QSet<UINT64> m_actionIds;
    QSet<UINT64> m_visibleIds;
};

} // namespace QuillonModule
