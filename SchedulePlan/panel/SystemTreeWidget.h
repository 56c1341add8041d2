#pragma once
// Check tree of the building-services systems on the chosen floors, under
// their specialty and parent system, restricted to the specialties of the
// chosen element types. Its checked leaves are system ids.
#include <TreeWidget.h>

class SystemTreeWidget : public TreeWidget
{
    Q_OBJECT
public:
    explicit SystemTreeWidget(QWidget *parent = nullptr);

    // Element type 1000..1999 belongs to specialty 1.
    static QSet<UINT64> specialtyIdsOf(const QSet<UINT64> &elementTypeIds);
    void rebuildTree(const QSet<UINT64> &floorIds, const QSet<UINT64> &specialtyIds);
    QVector<TreeNodeData> buildSystemNodes(const QSet<UINT64> &floorIds, const QSet<UINT64> &specialtyIds) const;
    QSet<UINT64> floorIds() const { return m_floorIds; }

public slots:
    void slotBuildSystemTree(const QSet<UINT64> &floorIds, const QSet<UINT64> &elementTypeIds);
    void slotBuildSysTree(const QSet<UINT64> &elementTypeIds);

private:
    QSet<UINT64> m_floorIds;
};
