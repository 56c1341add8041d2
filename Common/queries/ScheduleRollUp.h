#pragma once

#include <QDate>
#include <QString>
#include <QVector>

class QVTRecord;
class QVTTable;

// Date roll-up of the task tree in table "schedule" and re-sorting of
// tables by their order field.
namespace GlobalUtils {

// Summary tasks take the earliest start and latest end of their sub-tasks;
// leaves get their expected dates; every task its status. Only acts on the
// table named "schedule". A cycle in parent_id ends the walk up the tree.
void rollUpScheduleDates(QVTTable table);
void rollUpScheduleDates(QVTTable table, const QDate &today);

// schedule_status_dict_id from the planned and real dates: 1 planned,
// 2 started on time, 3 started late, 4 overdue, 5 finished in time,
// 6 finished late; null without dates.
void refreshScheduleStatus(QVTRecord record);
void refreshScheduleStatus(QVTRecord record, const QDate &today);

// Sorts each named table of the current project by "order_no" ("gantt_row"
// for "schedule") when that is an ordinary field.
void sortTablesByOrderField(const QVector<QString> &tableNames);

} // namespace GlobalUtils
