/*
 * Works out a cell's edit style in two steps: the index overload takes the data source's style
 * into m_pending, then calls the overridable node overload, which answers with it unless the cell
 * is read-only.
 */
#include "QVTDefaultItemDelegate.h"

#include "QVTDataSourceModel.h"
#include "QVTGridDataSource.h"

int QVTDefaultItemDelegate::fixedColumns(const QModelIndex &index)
{
    auto *g = qobject_cast<QVTGridDataSource *>(dataSourceOf(index));
    return g && g->gridSetting() ? g->gridSetting()->fixedCols() : 0;
}

int QVTDefaultItemDelegate::editStyle(QVTCustomRowNode *node, int dataColumn, bool readOnly) const
{
    (void)node;
    (void)dataColumn;
    return readOnly ? esNone : m_pending;
}

int QVTDefaultItemDelegate::editStyle(const QModelIndex &index) const
{
    auto *m = qobject_cast<const QVTDataSourceModel *>(index.model());
    QVTCustomRowNode *n = m ? m->rowNode(index) : nullptr;
    if (!n)
        return esNone;
    // Must be set before the call below, whose default answer reads it back.
    m_pending = m->dataSource()->cellEditStyle(n, index.column());
    const bool readOnly = !m->dataSource()->isCellEditable(n, index.column());
    return editStyle(n, index.column() - fixedColumns(index), readOnly);
}
