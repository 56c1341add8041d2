/*
 * Gives the tree card its quantity-type nodes and turns the checked keys into a selection for the
 * filter map.
 */
#include "SeniorQueryElementQuantityTypeWgt.h"

SeniorQueryElementQuantityTypeWgt::SeniorQueryElementQuantityTypeWgt(QWidget *parent)
    : QuantityTreeCard(parent, QStringLiteral("SeniorQueryElementQuantityTypeWgt"), QStringLiteral("label"), cardTitle())
{
}

QString SeniorQueryElementQuantityTypeWgt::cardTitle()
{
    return tr("工程量类型");
}

QVector<TreeNodeData> SeniorQueryElementQuantityTypeWgt::nodes(const QVTTable &meterage) const
{
    return quantityTypeNodes(meterage);
}

void SeniorQueryElementQuantityTypeWgt::collectFilter(QuantityFilterMap &filter)
{
    m_selection = elementTypeCodesFromKeys(checkedKeys());
    // The map gets the member's address, so this card must outlive the filter.
    if (!m_selection.isEmpty())
        filter.insert(QStringLiteral("ElementTypeQuantityCode"), &m_selection);
}
