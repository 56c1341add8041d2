#pragma once
// The model viewer page's "构件工程量" panel: the quantities of the
// elements selected in the 3D view, summed by specialty, element type,
// specification, quantity kind and unit.
#include "ComponentWidgetBase.h"
#include "ElementQuantityTable.h"

#include <QHash>

class EdoNode;
class QGridLayout;

class ElementQuantityWgt : public ComponentWidgetBase
{
    Q_OBJECT
public:
    explicit ElementQuantityWgt(QWidget *parent = nullptr);
    ~ElementQuantityWgt() override;

    void init() override;
    // Refills "Meterage" from the selected nodes' elements and the
    // summary. A failure empties the summary and is logged, not thrown.
    void calculateFromSelection(QHash<quint64, EdoNode *> &nodes, const GlobalUtils::SegmentFilterMap *filter);
    // The model viewer page's entry on a new 3D selection; the same work.
    void setSelectedNodes(QHash<quint64, EdoNode *> &nodes, const GlobalUtils::SegmentFilterMap &params);
    void refreshSummary();
    void fillSummary();

    ElementQuantityTable &quantities() { return m_table; }

private:
    ElementQuantityTable m_table;
    TransBackgroundTableView *m_tableView;
    QGridLayout *m_layout;
};
