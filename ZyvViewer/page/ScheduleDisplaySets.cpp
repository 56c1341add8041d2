/*
 * Reads the production plan's tasks with their element ids from the project tables and sorts the
 * ids into display sets. The reading and the sorting are separate, so the set logic needs no
 * database.
 */
#include "ScheduleDisplaySets.h"

#include "MirelProject.h"
#include "ProductionPlanDeriver.h"

#include <QVTRecordList.h>
#include <QVTTable.h>

ScheduleDisplaySets deriveScheduleSets(const QSet<quint64> &allElements, const QList<ScheduleTaskElements> &tasks)
{
    ScheduleDisplaySets sets;
    sets.unlinked = allElements;
    for (const ScheduleTaskElements &task : tasks)
        for (quint64 id : task.elements) {
            // With elements 1, 2, 3, a started task holding 1 and 2 and an unstarted one holding
            // 2, unlinked ends as {3} and notStarted as {2}.
            sets.unlinked.remove(id);
            if (!task.started)
                sets.notStarted.insert(id);
        }
    return sets;
}

bool readProductionTasks(QList<ScheduleTaskElements> &tasks)
{
    tasks.clear();
    MirelProject *project = MirelProject::instance();
    if (!project)
        return false;
    const QVTTable categories = project->table(QStringLiteral("plan_customer_category"));
    if (categories.isNull())
        return false;
    const QVTRecordList matching = categories.createRecordList(QStringLiteral("type=1"));
    if (matching.count() == 0)
        return false;
    // Further matching categories are ignored.
    const quint64 categoryId = matching.at(0).id64();
    ProductionPlanDeriver::instance()->ensure(categoryId);

    const QVTTable schedule = project->table(QStringLiteral("schedule"));
    // No schedule table still counts as success, with an empty task list.
    if (schedule.isNull())
        return true;
    const QVTRecordList records =
        schedule.createRecordList(QStringLiteral("plan_customer_category_id=%1").arg(categoryId));
    for (const QVTRecord &task : records) {
        ScheduleTaskElements t;
        // A task counts as started once its real start date is filled.
        t.started = !task.isNull(QStringLiteral("start_date_real"));
        for (const QVTRecord &row : task.detailRecords(QStringLiteral("schedule_edo"), QStringLiteral("schedule_id")))
            t.elements.append(row.asUInt64(QStringLiteral("edo_id")));
        tasks.append(t);
    }
    return true;
}
