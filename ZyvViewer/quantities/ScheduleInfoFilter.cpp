/*
 * Collects the tasks linked to the given elements, climbs from each to its ancestors, and writes
 * the ids found as a filter expression.
 */
#include "ScheduleInfoFilter.h"

#include <QSet>
#include <QStringList>
#include <QVTRecord.h>
#include <QVTRecordList.h>

QString scheduleInfoFilter(const QVTTable &scheduleEdo, const QVTTable &schedule, const QList<quint64> &edoIds)
{
    QList<quint64> order;
    // Serves membership tests, while order keeps the sequence in which tasks were found for the
    // text.
    QSet<quint64> tasks;
    if (!scheduleEdo.isNull() && !schedule.isNull()) {
        for (quint64 edoId : edoIds) {
            const QVTRecordList links = scheduleEdo.createRecordList(QStringLiteral("edo_id = %1").arg(edoId));
            for (const QVTRecord &link : links) {
                quint64 t = link.asUInt64(QStringLiteral("schedule_id"));
                QVTRecord task = schedule.findByID64(t);
                // If task 7 has parent 3, the first walk adds 7 and 3. A later walk from 5, also
                // under 3, adds 5 and stops, since the ancestors of 3 are already in.
                while (!task.isNull() && !tasks.contains(t)) {
                    tasks.insert(t);
                    order << t;
                    t = task.asUInt64(QStringLiteral("parent_id"));
                    task = schedule.findByID64(t);
                }
            }
        }
    }
    if (order.isEmpty())
        return QStringLiteral("(false)");
    QStringList parts;
    for (quint64 id : order)
        parts << QStringLiteral(" (id = %1) ").arg(id);
    return parts.join(QStringLiteral("or"));
}
