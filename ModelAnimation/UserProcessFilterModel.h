#pragma once
// The element tree restricted to the elements of one process step and the
// groups above them; shown without check boxes.
#include <NodeElementStandardItem.h>

#include <QSet>
#include <QSortFilterProxyModel>

namespace QuillonModule {

class UserProcessFilterModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit UserProcessFilterModel(QObject *parent = nullptr);
    ~UserProcessFilterModel() override;

    void setRelationNodes(const QSet<UINT64> &ids);
    QSet<UINT64> relationNodes() const { return m_relationNodes; }
    const QSet<UINT64> &shownIds() const { return m_shownIds; }

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    void updateShownIds();

    QSet<UINT64> m_relationNodes;
    QSet<UINT64> m_shownIds;
};

} // namespace QuillonModule
