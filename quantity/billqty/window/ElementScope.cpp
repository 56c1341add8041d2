/*
 * Keeps the rows and range given by setSchedules and derives the element set and calculation
 * options from the range when elements() or options() is first called after that. Both go through
 * update(), which returns at once unless dirty is set, so another plan value alone changes nothing
 * until setSchedules marks the scope again.
 */
#include "ElementScope.h"

#include <QVTEngine.h>

ElementScope::ElementScope() : schedules(qvtEngine(QString()).createRecordList()) {}

void ElementScope::setSchedules(const QVTRecordList &rows, const QDate &from, const QDate &to)
{
    start = from;
    end = to;
    schedules.clear();
    if (rows.isNull())
        return;
    for (int i = 0; i < rows.count(); ++i) {
        const QVTRecord r = rows.at(i);
        if (!r.dataIsNull(QStringLiteral("simulate_display_plan_id"))
            && r.evalExpr(QStringLiteral("~simulate_display_plan_id.plan_type")).asInteger() == 2)
            continue;
        schedules.add(r);
    }
    dirty = true;
}

void ElementScope::update(bool plan)
{
    if (!dirty)
        return;
    elementSet.clear();
    segments.clear();
    ElementDaysMap days;
    elementsInDateRange(QVTRecordList(), days, segments, start, end, plan);
    elementsWithDirectChildren(days, elementSet, true);
    // Holds the address of the member, so this object must stay in place while the options are
    // used.
    calcOptions.insert(QStringLiteral("ScheduleSegment"), &segments);
    dirty = false;
}

const ElementSet *ElementScope::elements(bool plan)
{
    update(plan);
    return &elementSet;
}

const CalcOptions *ElementScope::options(bool plan)
{
    update(plan);
    return &calcOptions;
}

bool ElementScope::schedulesDiffer(const QVTRecordList &rows) const
{
    // No rows always count as a difference, even against empty schedules.
    if (rows.isNull() || rows.isEmpty() || rows.count() != schedules.count())
        return true;
    for (int i = 0; i < rows.count(); ++i)
        if (!schedules.contains(rows.at(i)))
            return true;
    return false;
}
