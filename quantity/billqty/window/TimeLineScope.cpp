/*
 * Turns a date range into schedule rows. set() only marks the scope as changed and schedules()
 * queries on the next request, so repeated requests for one range share one result. That cached
 * path filters by planned start, while schedulesStartingIn() queries on each call and can also use
 * the real start.
 */
#include "TimeLineScope.h"

#include <QuantitySources.h>

#include <QVTEngine.h>
#include <QVTFilterRecordEvent.h>
#include <QVTTable.h>

void TimeLineScope::set(const QDate &from, const QDate &to, bool force)
{
    if (from != start || to != end) {
        start = from;
        end = to;
        changed = true;
    }
    if (force)
        changed = true;
}

QVTRecordList TimeLineScope::schedules()
{
    if (changed) {
        querySchedules();
        // Reset only after the query, so that an exception leaves the mark set and the next call
        // tries again.
        changed = false;
    }
    return scheduleRows;
}

QString scheduleStartFilter(const QDate &from, const QDate &to, bool plan)
{
    const QString filter = plan ? QStringLiteral("(start_date_plan >= \"%1\") and (start_date_plan < \"%2\")")
                                : QStringLiteral("(start_date_real >= \"%1\") and (start_date_real < \"%2\")");
    // The exclusive bound one day later keeps times within the last day: for an end of 31 March
    // the filter is "< 1 April".
    return filter.arg(from.toString(Qt::ISODate), to.addDays(1).toString(Qt::ISODate));
}

void TimeLineScope::querySchedules()
{
    if (scheduleRows.isNull())
        scheduleRows = qvtEngine(QString()).createRecordList();
    scheduleRows.clear();
    const QVTTable table = QuantitySources::mainTable(QStringLiteral("schedule"));
    if (table.isNull() || !start.isValid() || !end.isValid())
        return;
    scheduleRows = table.createRecordList(scheduleStartFilter(start, end, true), QVTFilterRecordEvent(nullptr));
}

QVTRecordList schedulesStartingIn(const TimeLineScope &scope, bool plan)
{
    if (scope.start.isNull() || scope.end.isNull())
        return qvtEngine(QString()).createRecordList();
    const QVTTable table = QuantitySources::mainTable(QStringLiteral("schedule"));
    if (table.isNull())
        return qvtEngine(QString()).createRecordList();
    return table.createRecordList(scheduleStartFilter(scope.start, scope.end, plan), QVTFilterRecordEvent(nullptr));
}
