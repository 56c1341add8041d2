/*
 * Puts an optional question in front of the inherited delete, which runs only after canExecute()
 * and the answer permit it.
 */
#include "QVTGridDeleteAction.h"

#include "KRVTableView.h"
#include "QVTDataSourceModel.h"

#include <KRVMessages.h>

QVTGridDeleteAction::QVTGridDeleteAction(const QString &text, QObject *parent) : QVTDeleteAction(text, parent) {}

void QVTGridDeleteAction::setGrid(KRVTableView *grid)
{
    m_grid = grid;
    // Reads the model the grid has now; after a model change setGrid() must run again.
    auto *model = grid ? qobject_cast<QVTDataSourceModel *>(grid->model()) : nullptr;
    setDataSource(model ? model->dataSource() : nullptr);
}

bool QVTGridDeleteAction::execute()
{
    if (!canExecute())
        return false;
    if (!m_message.isEmpty() && confirmDlg(m_message, false, m_grid ? m_grid->window() : nullptr) != 1)
        return false;
    return QVTDeleteAction::execute();
}
