/*
 * Joins schedule tasks with cost relations and spreads the resulting amounts over periods,
 * separately for plan and real. collectCostEntries indexes the relation tables by element, walks
 * the tasks through forEachTaskElement and keeps the matching records per task. taskRelationAmount
 * turns those entries into one amount, which spreadCostData books into the caller's period map.
 * The date functions settle the range beforehand and select the tasks that touch it.
 */
#include "CostData.h"

#include "CurvePeriods.h"

#include <CurrentSchedulePlan.h>
#include <EdoManager.h>
#include <MirelProject.h>
#include <ScheduleHelpers.h>

#include <QDateTime>
#include <EngineProgress.h>

#include <QHash>
#include <QVTFieldSchemas.h>
#include <QVTTableSchema.h>
#include <QVTView.h>

#include <algorithm>

namespace curves {

// A slice is looked up under its parent's id, so it finds the relations of the whole element;
// taskRelationAmount later scales them by the slice's own ratio. A slice without a parent falls
// back to its own id.
EDOID originElementId(const Edo *edo)
{
    return edo->isSlice() && edo->getParent() ? edo->getParent()->id() : edo->id();
}

bool skippedElementType(qint64 typeId)
{
    return typeId == 50000 || (typeId >= 20000 && typeId <= 20999);
}

// Groups the rows by edo_id in one pass, so an element later costs a lookup instead of a table
// scan. A null table or a missing edo_id field gives an empty index, which reads as no relations.
// The pulses come at rows 0, 1024, 2048 and so on.
RelationIndex indexRelations(const QVTTable &table, EngineProgress *progress)
{
    RelationIndex index;
    if (table.isNull())
        return index;
    const int field = table.tableSchema().fieldSchemas().indexOf(QStringLiteral("edo_id"));
    if (field < 0)
        return index;
    for (int i = 0; i < table.recordCount(); ++i) {
        const QVTRecord r = table.records(i);
        index[r.asUInt64(field)].insert(r.id64(), r);
        // Long tables: keep the progress window alive.
        if (progress && (i & 1023) == 0)
            progress->pulse();
    }
    return index;
}

// Erases item by item instead of clearing at once, so that the progress window can be pulsed after
// each 256 items. Erasing keeps the bucket array, hence the squeeze at the end.
void releaseRelations(RelationIndex &index, EngineProgress *progress)
{
    int n = 0;
    for (auto it = index.begin(); it != index.end();) {
        it = index.erase(it);
        if (progress && (++n & 255) == 0)
            progress->pulse();
    }
    index.squeeze();
}

// Calls visit for the element of a usable row and then for its direct children, not deeper ones.
// The same element comes up again when several rows name it, so visitors must accept repeats.
void forEachTaskElement(const QVTRecordList &tasks, EdoManager *manager, EngineProgress *progress,
                        const std::function<void(const QVTRecord &task, Edo *edo)> &visit)
{
    for (int i = 0; i < tasks.count(); ++i) {
        const QVTRecord task = tasks.at(i);
        if (progress)
            progress->step();
        if (task.evalExpr(QStringLiteral("~simulate_display_plan_id.plan_type")).asInteger() == 2)
            continue;
        const QVTRecordList rows = task.detailRecords(QStringLiteral("schedule_edo"), QStringLiteral("~schedule_id"));
        for (int j = 0; j < rows.count(); ++j) {
            const QVTRecord row = rows.at(j);
            if (skippedElementType(row.asInt64(QStringLiteral("element_type_id"))))
                continue;
            Edo *edo = manager ? manager->getEdo(row.asUInt64(QStringLiteral("floor_id")), row.asUInt64(QStringLiteral("edo_id")))
                               : nullptr;
            if (!edo)
                continue;
            visit(task, edo);
            for (int c = 0; c < edo->getChildCount(); ++c)
                if (Edo *child = edo->getChild(c))
                    visit(task, child);
        }
    }
}

TaskElements collectCostEntries(const QVTRecordList &tasks, const QVTTable &edoRelations, const QVTTable &barRelations,
                                EdoManager *manager, EngineProgress *progress)
{
    TaskElements out;
    RelationIndex edoIndex = indexRelations(edoRelations, progress);
    RelationIndex barIndex = indexRelations(barRelations, progress);
    forEachTaskElement(tasks, manager, progress, [&](const QVTRecord &task, Edo *edo) {
        const EDOID origin = originElementId(edo);
        const auto e = edoIndex.constFind(origin);
        const auto b = barIndex.constFind(origin);
        // One kind of relation is enough. Because out is touched after this test, a task without a
        // match gets no key, and the drawing code skips it.
        if (e == edoIndex.constEnd() && b == barIndex.constEnd())
            return;
        ElementCostEntry entry;
        entry.edo = edo;
        if (e != edoIndex.constEnd())
            entry.edoRelations = *e;
        if (b != barIndex.constEnd())
            entry.barRelations = *b;
        out[task.id64()].append(entry);
    });
    releaseRelations(edoIndex, progress);
    releaseRelations(barIndex, progress);
    return out;
}

// Scales each relation by the ratio of its element: amounts of 1000 and 500 at ratio 0.4 give 600.
// An entry without an element counts in full.
double taskRelationAmount(const QVector<ElementCostEntry> &entries)
{
    double sum = 0.0;
    for (const ElementCostEntry &entry : entries) {
        const double ratio = double(entry.edo ? entry.edo->getPercent() : 1.0f);
        for (const QVTRecord &r : entry.edoRelations)
            sum += r.asFloat(QStringLiteral("bq_amount")) * ratio;
        for (const QVTRecord &r : entry.barRelations)
            sum += r.asFloat(QStringLiteral("bq_amount")) * ratio;
    }
    return sum;
}

// Keeps tasks whose plan or real dates touch the range: the start lies in it, the end lies in it,
// or the span covers it. With a range end of 31 March the upper test is before 1 April, so a time
// of day on the 31st still passes. The parentheses around planFilter keep an "or" inside it from
// loosening the other conditions.
QString scheduleRangeFilter(const QDate &start, const QDate &end, const QString &planFilter)
{
    const QString s = start.toString(QStringLiteral("yyyy-MM-dd"));
    const QString e1 = end.addDays(1).toString(QStringLiteral("yyyy-MM-dd"));
    const QString e = end.toString(QStringLiteral("yyyy-MM-dd"));
    QStringList clauses;
    for (const char *half : {"plan", "real"}) {
        const QString st = QStringLiteral("start_date_%1").arg(QLatin1String(half));
        const QString en = QStringLiteral("end_date_%1").arg(QLatin1String(half));
        clauses << QStringLiteral("((%1 >= \"%2\") and (%1 < \"%3\"))").arg(st, s, e1)
                << QStringLiteral("((%1 >= \"%2\") \t\tand (%1 < \"%3\"))").arg(en, s, e1)
                << QStringLiteral("((%1 <= \"%2\") and (%3 >= \"%4\"))").arg(st, s, en, e);
    }
    return QStringLiteral("(~simulate_display_plan_id.plan_type = 1)") + QStringLiteral(" and ( %1)").arg(planFilter) +
           QStringLiteral(" and (") + clauses.join(QStringLiteral(" or ")) + QStringLiteral(")");
}

// In compute mode 1 add is called per day shared by task and range; otherwise it is called once
// for the start date, with the range ignored. parts is the divisor for the amount, not a share.
void spreadOverPeriods(const QDate &start, const QDate &end, int computeMode, int dateType, const QDate &rangeStart,
                       const QDate &rangeEnd, const std::function<void(const QString &key, double parts)> &add)
{
    if (computeMode != 1) {
        add(costDataKey(start, dateType), 1.0);
        return;
    }
    if (start > end)
        return;
    // Counts all days of the task, not the clipped ones. A task from 30 March to 2 April has n =
    // 4; if the range starts on 1 April, two calls book two quarters and the rest stays out.
    const double n = double(start.daysTo(end) + 1);
    const QDate first = std::max(start, rangeStart);
    const QDate last = std::min(end, rangeEnd);
    for (QDate d = first; d <= last; d = d.addDays(1))
        add(costDataKey(d, dateType), n);
}

void spreadCostData(PeriodValues &values, bool plan, double amount, const QDate &start, const QDate &end,
                    int computeMode, int dateType, const QDate &rangeStart, const QDate &rangeEnd)
{
    spreadOverPeriods(start, end, computeMode, dateType, rangeStart, rangeEnd, [&](const QString &key, double parts) {
        QPair<double, double> &sums = values[key];
        (plan ? sums.first : sums.second) += amount / parts;
    });
}

void bookedSpan(const QVTRecordList &tasks, int computeMode, const std::function<bool(quint64)> &hasEntries,
                QDate &first, QDate &last)
{
    // Mode 1 books days inside the range alone, so the axis needs no widening.
    if (computeMode == 1)
        return;
    auto widen = [&](const QDate &start) {
        first = first.isValid() ? std::min(first, start) : start;
        last = last.isValid() ? std::max(last, start) : start;
    };
    for (const QVTRecord &task : tasks) {
        if (!hasEntries(task.id64()))
            continue;
        const TaskDates d = taskDates(task);
        if (d.hasPlan())
            widen(d.planStart);
        if (d.hasReal())
            widen(d.realStart);
    }
}

QStringList orderedPeriodKeys(const PeriodValues &values)
{
    return orderedKeys(values.keys());
}

TaskDates taskDates(const QVTRecord &task)
{
    TaskDates d;
    d.planStart = isoDate(task.asString(QStringLiteral("start_date_plan")));
    d.planEnd = isoDate(task.asString(QStringLiteral("end_date_plan")));
    d.realStart = isoDate(task.asString(QStringLiteral("start_date_real")));
    d.realEnd = isoDate(task.asString(QStringLiteral("end_date_real")));
    return d;
}

namespace {

// The first or last date of the sorted rows whose field is set.
QDate edgeDate(const QVTTable &table, const QString &field, bool last)
{
    if (table.isNull())
        return QDate();
    // Rows without the date are filtered out so that they cannot end up at either end of the
    // sorting.
    QVTView view = table.createView(QStringLiteral("isNull(%1)=false").arg(field));
    view.sort(field);
    if (view.recordCount() == 0)
        return QDate();
    return isoDate(view.records(last ? view.recordCount() - 1 : 0).asString(field));
}

// A null date is earlier than every valid one.
bool earlier(const QDate &a, const QDate &b)
{
    if (!a.isValid())
        return b.isValid();
    return b.isValid() && a < b;
}

} // namespace

// Combines the project dates with the real start dates and lets payments pull the start back. With
// project dates 1 March to 30 June, real starts from 25 February to 10 July and a first payment on
// 20 February, the span is 20 February to 10 July.
bool wholeScheduleSpan(const QVTTable &scheduleOption, const QVTTable &schedule, const QVTTable &otherFee, QDate &start,
                       QDate &end)
{
    QDate grandStart, grandEnd;
    if (!scheduleOption.isNull() && scheduleOption.recordCount() == 1) {
        grandStart = isoDate(scheduleOption.records(0).asString(QStringLiteral("grand_start_time")));
        grandEnd = isoDate(scheduleOption.records(0).asString(QStringLiteral("grand_end_time")));
    }
    QDate firstReal = edgeDate(schedule, QStringLiteral("start_date_real"), false);
    QDate lastReal = edgeDate(schedule, QStringLiteral("start_date_real"), true);
    if (schedule.isNull() || schedule.createView(QStringLiteral("isNull(start_date_real)=false")).recordCount() == 0) {
        firstReal = grandStart;
        lastReal = grandEnd;
    }
    start = earlier(grandStart, firstReal) ? grandStart : firstReal;
    end = earlier(lastReal, grandEnd) ? grandEnd : lastReal;
    for (const char *field : {"plan_pay_date", "real_pay_date"}) {
        const QDate paid = edgeDate(otherFee, QString::fromLatin1(field), false);
        if (paid.isValid() && earlier(paid, start))
            start = paid;
    }
    return start.isValid() && end.isValid();
}

// rangeStart and rangeEnd are also outputs: wholeSpan overwrites them, but an invalid span leaves
// them as they were. The early returns give an empty list, so callers simply loop over nothing.
QVTRecordList curveTasksInRange(bool wholeSpan, int costSource, QDate &rangeStart, QDate &rangeEnd)
{
    if (wholeSpan) {
        QDateTime s, e;
        relatedScheduleDateRange(s, e, costSource);
        if (!s.isValid() || !e.isValid())
            return QVTRecordList::create();
        rangeStart = s.date();
        rangeEnd = e.date();
    }
    if (rangeStart.isNull() || rangeEnd.isNull())
        return QVTRecordList::create();
    const QVTTable schedule = MirelProject::instance()->table(QStringLiteral("schedule"));
    if (schedule.isNull())
        return QVTRecordList::create();
    return schedule.createRecordList(
        scheduleRangeFilter(rangeStart, rangeEnd, CurrentSchedulePlan::instance()->filterText()));
}

} // namespace curves
