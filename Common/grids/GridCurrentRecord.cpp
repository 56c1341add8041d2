/*
 * Casts the widget to the table-engine grid and asks its data source for the record; a failed cast
 * or missing source gives a default record.
 */
#include "GridCurrentRecord.h"

#include "QVTDataSource.h"
#include "QVTTableView.h"

QVTRecord gridCurrentRecord(const QWidget *grid)
{
    const auto *view = qobject_cast<const QVTTableView *>(grid);
    const QVTDataSource *source = view ? view->dataSource() : nullptr;
    return source ? source->currentRecord() : QVTRecord();
}
