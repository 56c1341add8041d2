/*
 * Holds what the tree-based filter cards share: a titled frame, a check tree filled from
 * "Meterage", and the keys of its checked leaves. A derived card supplies the nodes; setModel has
 * to come before initTree for the tree to have rows.
 */
#include "QuantityTreeCard.h"

#include "CardTitleBar.h"

#include <TreeWidget.h>

#include <QGridLayout>
#include <QVBoxLayout>

QuantityTreeCard::QuantityTreeCard(QWidget *parent, const QString &name, const QString &labelName,
                                   const QString &title)
    : QWidget(parent)
{
    QVBoxLayout *column = makeCardFrame(this, name, labelName, title, &m_title);
    m_treeWidget = new TreeWidget(this);
    m_treeWidget->setObjectName(QStringLiteral("m_treeWidget"));
    m_treeWidget->setHeaderLabels({QStringLiteral("1")});
    m_treeWidget->setHeaderHidden(true);
    column->addWidget(m_treeWidget);
}

// Rebuilds the tree with everything unchecked, so earlier checks are lost. Without a model the
// table stays null, for which the derived card's nodes() must be prepared.
void QuantityTreeCard::initTree()
{
    m_treeWidget->clearTree();
    const QVTTable meterage = m_model.isNull() ? QVTTable() : m_model.findTable(QStringLiteral("DB"), QStringLiteral("Meterage"));
    m_treeWidget->buildTree(nodes(meterage), Qt::Unchecked);
}

QSet<QString> QuantityTreeCard::checkedKeys() const
{
    QSet<QString> keys;
    m_treeWidget->collectLeafKeys(keys, 1);
    return keys;
}

bool QuantityTreeCard::isFilterEmpty() const
{
    return checkedKeys().isEmpty();
}
