#pragma once
// The current record of a grid's table data source.
#include <QVTRecord.h>

class QVTTableView;
class QWidget;

// Null when the widget is no table-engine grid or has no current record.
QVTRecord gridCurrentRecord(const QWidget *grid);
