#pragma once
// The element list of the colour, path and show/hide dialogs: an in-memory
// table "edo_list" (id, edo_id, name, building_floor) of its own model,
// one row per selected element with only its name filled, shown in a grid.
#include <QHash>
#include <QStringList>
#include <QVTModel.h>
#include <QVTTable.h>

class ContextMenuTableView;
class EdoNode;

class FeatureEdoList
{
public:
    FeatureEdoList();
    // The grid shows the list from the layout, sorted by the expression.
    void attach(ContextMenuTableView *grid, const QString &layout, const QString &sort);
    void setNodes(const QHash<quint64, EdoNode *> &nodes);
    QStringList names() const;
    QVTModel model() const { return m_model; }
    QVTTable table() const { return m_table; }

private:
    QVTModel m_model;
    QVTTable m_table;
};
