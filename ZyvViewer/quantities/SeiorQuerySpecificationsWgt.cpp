/*
 * Offers the specifications found in "Meterage" as a check tree and enters the checked keys into
 * the filter record.
 */
#include "SeiorQuerySpecificationsWgt.h"

SeiorQuerySpecificationsWgt::SeiorQuerySpecificationsWgt(QWidget *parent)
    : QuantityTreeCard(parent, QStringLiteral("SeiorQuerySpecificationsWgt"), QStringLiteral("m_labTitle"), cardTitle())
{
}

QString SeiorQuerySpecificationsWgt::cardTitle()
{
    return tr("规格型号");
}

QVector<TreeNodeData> SeiorQuerySpecificationsWgt::nodes(const QVTTable &meterage) const
{
    return specificationNodes(meterage);
}

void SeiorQuerySpecificationsWgt::collectFilter(QuantityFilterMap &filter)
{
    // The record receives a pointer to this member, so the card must outlive the record's use, and
    // another call changes the set behind it.
    m_selection = checkedKeys();
    if (!m_selection.isEmpty())
        filter.insert(QStringLiteral("Specifications"), &m_selection);
}
