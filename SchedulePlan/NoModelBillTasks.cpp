/*
 * Looks up the schedule task behind each bill row and appends it to the caller's list, behind the
 * tasks already there.
 */
#include "NoModelBillTasks.h"

#include <MirelProject.h>
#include <QVTTable.h>

QVTRecordList &noModelBillTasks(QVTRecordList &tasks)
{
    // Done before the tables are checked, so the caller gets a usable list even when one of them
    // is missing.
    if (tasks.isNull())
        tasks = QVTRecordList::create();
    MirelProject *project = MirelProject::instance();
    const QVTTable bills = project->table(QStringLiteral("no_model_bill"));
    const QVTTable schedule = project->table(QStringLiteral("schedule"));
    if (bills.isNull() || schedule.isNull())
        return tasks;
    for (int i = 0; i < bills.recordCount(); ++i) {
        const QVTRecord task = schedule.findByID64(bills.records(i).asUInt64(QStringLiteral("schedule_id")));
        if (!task.isNull())
            tasks.add(task);
    }
    return tasks;
}
