/*
 * Keeps a private in-memory table with one row per given node and shows it through a grid view.
 * The constructor builds model and table, attach() binds a grid to them, and setNodes() refills
 * the same table.
 */
#include "FeatureEdoList.h"

#include <ContextMenuTableView.h>
#include <Edo.h>
#include <EdoNode.h>
#include <QVTView.h>
#include <ScratchTables.h>

FeatureEdoList::FeatureEdoList()
{
    using Sim4DModule::ScratchField;
    m_model = Sim4DModule::createScratchModel();
    m_table = Sim4DModule::addScratchTable(m_model, QStringLiteral("edo_list"),
                                           {ScratchField{0, QStringLiteral("id"), 15},
                                            ScratchField{2, QStringLiteral("edo_id"), 15},
                                            ScratchField{2, QStringLiteral("name"), 0},
                                            ScratchField{2, QStringLiteral("building_floor"), 0}});
    m_model.setMode(2);
}

void FeatureEdoList::attach(ContextMenuTableView *grid, const QString &layout, const QString &sort)
{
    grid->initGridStyle(layout);
    grid->setViews({m_table.createView()});
    grid->sortViews(sort);
}

void FeatureEdoList::setNodes(const QHash<quint64, EdoNode *> &nodes)
{
    // Each call replaces the former rows. The hash has no defined order, so the display order
    // comes from the grid's sort expression.
    m_table.clear();
    for (EdoNode *node : nodes) {
        QVTRecord row = m_table.newRecord();
        // A null node, or one without an element, still gets a row with an empty name, which keeps
        // the row count equal to the node count.
        row.setAsString(QStringLiteral("name"), node && node->getEdo() ? node->getEdo()->name() : QString());
        m_table.append(row);
    }
}

QStringList FeatureEdoList::names() const
{
    QStringList out;
    for (int i = 0; i < m_table.recordCount(); ++i)
        out << m_table.records(i).asString(QStringLiteral("name"));
    // Sorted here because table order follows the hash; duplicate names stay.
    out.sort();
    return out;
}
