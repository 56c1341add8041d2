#pragma once
#include <QVTRecordList.h>

// For every row of "no_model_bill", in table order, the task its
// schedule_id names (rows of missing tasks skipped; a task with several
// bills comes several times). Fills and returns the list.
QVTRecordList &noModelBillTasks(QVTRecordList &tasks);
