/*
 * A check-tree card that enters its checked leaf keys into the filter record under "Specs".
 */
#include "SeiorQuerySpecsWgt.h"

SeiorQuerySpecsWgt::SeiorQuerySpecsWgt(QWidget *parent)
    : QuantityTreeCard(parent, QStringLiteral("SeiorQuerySpecsWgt"), QStringLiteral("m_labTitle"), cardTitle())
{
}

QString SeiorQuerySpecsWgt::cardTitle()
{
    return tr("规格型号");
}

QVector<TreeNodeData> SeiorQuerySpecsWgt::nodes(const QVTTable &meterage) const
{
    return specNodes(meterage);
}

void SeiorQuerySpecsWgt::collectFilter(QuantityFilterMap &filter)
{
    m_selection = checkedKeys();
    // With nothing checked no entry is made; otherwise the record points at this card's own
    // member.
    if (!m_selection.isEmpty())
        filter.insert(QStringLiteral("Specs"), &m_selection);
}
