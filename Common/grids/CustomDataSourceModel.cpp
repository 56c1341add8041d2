/*
 * Answers tool tip requests with the text of a cell's button or its display text, and passes the
 * other roles to the data source model.
 */
#include "CustomDataSourceModel.h"

#include "KorvanAbstractItemView.h"

#include <QPushButton>

CustomDataSourceModel::CustomDataSourceModel(KorvanAbstractItemView *view)
    : QVTGridDataSourceModel(view)
    , m_view(view)
{
}

QVariant CustomDataSourceModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::ToolTipRole)
        return QVTDataSourceModel::data(index, role);
    // A null view, a cell without a widget, or a widget with no button or several all fall through
    // to the display text.
    if (QWidget *widget = m_view ? m_view->indexWidget(index) : nullptr) {
        const QList<QPushButton *> buttons = widget->findChildren<QPushButton *>();
        if (buttons.size() == 1)
            return buttons.front()->text();
    }
    return QVTDataSourceModel::data(index, Qt::DisplayRole);
}
