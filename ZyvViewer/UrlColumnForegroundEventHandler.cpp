/*
 * Answers the foreground colour query for the given columns with a fully transparent colour; other
 * queries keep their value.
 */
#include "UrlColumnForegroundEventHandler.h"

#include <QColor>

void UrlColumnForegroundEventHandler::onQueryCellAttribute(QVTCustomRowNode *, int column, const QVTField &,
                                                           const QVTRecord &, int role, QVariant &value)
{
    if (role == Qt::ForegroundRole && m_columns.contains(column))
        value = QColor(0, 0, 0, 0);
}
