/*
 * Turns schedule tasks, date ranges and id lists into elements, with working days, shares and flow
 * segments keyed by id. The task-based functions share one walk over the schedule_edo rows, which
 * hands each task and element id to a callback; the day counts add a task window on top of it.
 * Results are added to the caller's containers, which are not cleared first, so repeated calls
 * accumulate. Slice ids are gathered during a walk and their segments read in one query after it.
 * Planned starts come from a map held by an open PlannedStartRun, or else from a query per
 * element.
 */
#include "ElementSelection.h"

#include "EdoIndex.h"
#include "EngineProgress.h"
#include "QuantitySources.h"

#include <PXMRestDay.h>
#include <QVTDates.h>
#include <QVTDatabase.h>
#include <QVTTable.h>
#include <XSqlTable.h>

#include <functional>
#include <memory>

using namespace QuantitySources;

namespace {
const QString kPreparing = QStringLiteral("正在准备数据...");

QDate isoDate(const QVTRecord &task, const char *field)
{
    // Only the first ten characters are parsed, so "2024-03-05T08:00:00" and "2024-03-05" give the
    // same day; an empty or unreadable text gives an invalid date, which taskWindow tests for.
    return QDate::fromString(task.asString(QLatin1String(field)).left(10), Qt::ISODate);
}

bool skippedByPlan(const QVTRecord &task)
{
    const QVTRecord plan = linkedRecord(task, QStringLiteral("simulate_display_plan_id"), QStringLiteral("simulate_display_plan"));
    // A task without a linked plan is kept; only a plan of type 2 leaves its task out.
    return !plan.isNull() && plan.asInteger(QStringLiteral("plan_type")) == 2;
}

// Common steps: the used tasks' relation rows, element id read at the
// column position of "edo_id".
void eachRelation(const QVTRecordList &tasks, const std::function<void(const QVTRecord &task, EDOID id)> &onRow)
{
    if (tasks.isNull() || tasks.isEmpty())
        return;
    // The relation table is looked up once, in the database of the first task, so the tasks of one
    // list must come from the same database.
    const QVTTable taskTable = tasks.at(0).table();
    const QVTTable relations = taskTable.isNull() ? QVTTable() : taskTable.database().findTable(QStringLiteral("schedule_edo"));
    if (relations.isNull())
        return;
    const int column = relations.tableSchema().fieldSchemas().indexOf(QStringLiteral("edo_id"));
    if (column < 0)
        return;
    for (const QVTRecord &task : tasks) {
        if (skippedByPlan(task))
            continue;
        for (const QVTRecord &row : task.detailRecords(relations.name(), QStringLiteral("~schedule_id")))
            onRow(task, row.asUInt64(column));
    }
}

// The counted window of a task; false when its dates give none.
bool taskWindow(const QVTRecord &task, bool planned, PXMRestDay &calendar, QDate *start, QDate *end)
{
    const QDate ps = isoDate(task, "start_date_plan");
    const QDate pe = isoDate(task, "end_date_plan");
    if (planned) {
        if (!ps.isValid() || !pe.isValid())
            return false;
        *start = ps;
        *end = pe;
        return true;
    }
    const QDate rs = isoDate(task, "start_date_real");
    if (!rs.isValid())
        return false;
    *start = rs;
    const QDate re = isoDate(task, "end_date_real");
    if (re.isValid()) {
        *end = re;
        return true;
    }
    if (!ps.isValid() || !pe.isValid())
        return false;
    // A started task without an actual end gets the planned number of working days, counted from
    // its actual start. With n = 5, a Wednesday start and weekends off, Thursday and Friday pass,
    // Saturday and Sunday are stepped over, Monday and Tuesday pass, and the window ends on
    // Tuesday. The start day counts as the first without a rest-day test, and n of 0 or 1 ends the
    // window on the start day.
    const int n = calendar.workDayCount(ps, pe);
    QDate e = rs;
    int passed = 0;
    while (n > 1 && passed < n - 1) {
        e = e.addDays(1);
        if (!calendar.isRestDay(e))
            ++passed;
    }
    *end = e;
    return true;
}

// Working days of the window [s, e] inside the range [a, b] and in all.
ElementWorkDays windowDays(const QDate &s, const QDate &e, const QDate &a, const QDate &b, PXMRestDay &calendar)
{
    ElementWorkDays w;
    // the days of the range that are not rest days, up to the window's end
    // and from its start: those of the overlap of range and window
    const QDate first = qMax(a, s);
    // When window and range do not meet, first lies after last and the loop does not run:
    // daysInRange stays 0 while totalDays still gets the whole window.
    const QDate last = qMin(b, e);
    for (QDate d = first; d <= last; d = d.addDays(1))
        if (!calendar.isRestDay(d))
            ++w.daysInRange;
    w.totalDays = calendar.workDayCount(s, e);
    return w;
}

// Adds the working days of each task's window to the elements of that task. An element in two
// tasks gets the sums, for example 3 of 5 days and 2 of 4 days make 5 of 9. A task without a
// window adds no entry and does not reach onCounted, while a window outside the range still makes
// an entry with no days in range.
void countDays(const QVTRecordList &tasks, ElementDaysMap &days, const QDate &from, const QDate &to, bool planned,
               const std::function<void(EDOID)> &onCounted)
{
    PXMRestDay calendar;
    calendar.loadFromTable(mainTable(QStringLiteral("schedule_calendar")));
    // the rows of one task come together: its window is worked out once
    QVTRecord current;
    bool hasWindow = false;
    ElementWorkDays counts;
    eachRelation(tasks, [&](const QVTRecord &task, EDOID id) {
        if (task != current) {
            current = task;
            QDate s, e;
            hasWindow = taskWindow(task, planned, calendar, &s, &e);
            if (hasWindow)
                counts = windowDays(s, e, from, to, calendar);
        }
        if (!hasWindow)
            return;
        ElementWorkDays &w = days[id];
        w.daysInRange += counts.daysInRange;
        w.totalDays += counts.totalDays;
        onCounted(id);
    });
}

QList<quint64> toList(const QSet<quint64> &ids)
{
    QList<quint64> list(ids.cbegin(), ids.cend());
    // Sorted because a QSet has no fixed order; the id list in the filter text is then the same
    // for the same ids.
    std::sort(list.begin(), list.end());
    return list;
}
} // namespace

QString scheduleRangeFilter(const QDate &from, const QDate &to, bool usePlannedDates)
{
    const QString start = usePlannedDates ? QStringLiteral("start_date_plan") : QStringLiteral("start_date_real");
    const QString end = usePlannedDates ? QStringLiteral("end_date_plan") : QStringLiteral("end_date_real");
    // A window matches when it starts in the range, ends in it, or encloses it. The upper bound is
    // the day after the range with a strict comparison, so for a range ending 2024-03-31 a value
    // of "2024-03-31T08:00" still matches, being below "2024-04-01".
    return QStringLiteral("((%1 >= \"%3\") and (%1 < \"%4\"))\t\tor\t\t((%2 >= \"%3\") and (%2 < \"%4\"))\t\tor\t\t"
                          "((%1 <= \"%3\") and (%2 >= \"%5\"))")
        .arg(start, end, from.toString(Qt::ISODate), to.addDays(1).toString(Qt::ISODate), to.toString(Qt::ISODate));
}

void elementsInDateRange(QVTRecordList tasks, ElementDaysMap &days, SegmentMultiMap &segments, const QDate &from,
                         const QDate &to, bool usePlannedDates)
{
    // Only a null list asks for the schedule's own tasks; an empty one is taken as given and
    // selects nothing. Without both dates a null list leaves the outputs untouched.
    if (tasks.isNull()) {
        if (from.isNull() || to.isNull())
            return;
        const QVTTable schedule = mainTable(QStringLiteral("schedule"));
        tasks = schedule.isNull() ? QVTRecordList::create()
                                  : schedule.createRecordList(scheduleRangeFilter(from, to, usePlannedDates));
    }
    const EdoIndex &index = allEdoIndex();
    QSet<quint64> slices;
    countDays(tasks, days, from, to, usePlannedDates, [&](EDOID id) {
        Edo *edo = index.findEdoById(id);
        // An id the index does not know keeps its days but is not looked up as a slice. The set
        // holds a slice once however many tasks use it.
        if (edo && edo->isSlice())
            slices.insert(id);
    });
    sliceSegments(slices, segments);
}

void taskElementDaysInRange(QVTRecordList tasks, ElementDaysMap &days, ElementShareSums &shares, const QDate &from,
                            const QDate &to, bool usePlannedDates)
{
    const EdoIndex &index = allEdoIndex();
    countDays(tasks, days, from, to, usePlannedDates, [&](EDOID id) {
        // A slice adds its percent and a whole element 1, once per counted row: a slice of 0.25 in
        // two tasks sums to 0.5, a whole element to 2. An id unknown to the index gets days but no
        // share.
        if (Edo *edo = index.findEdoById(id))
            shares[id] += edo->isSlice() ? double(edo->getPercent()) : 1.0;
    });
}

void elementsWithDirectChildren(const ElementDaysMap &days, ElementSetMap &out, bool showProgress)
{
    EngineProgress progress(showProgress);
    // One more than the number of elements, so that the maximum is reached only by the last call
    // after the loop, which is shown however short the time since the previous showing.
    progress.start(kPreparing, days.size() + 1);
    const EdoIndex &index = allEdoIndex();
    int done = 0;
    for (auto it = days.cbegin(); it != days.cend(); ++it) {
        progress.setValue(done++);
        Edo *edo = index.findEdoById(it.key());
        if (!edo)
            continue;
        out.insert(edo->edoID(), edo);
        // Only one level of children is taken. An element that is both listed and a child keeps a
        // single entry, as inserting the same id replaces it.
        for (int j = 0; j < edo->getChildCount(); ++j)
            if (Edo *child = edo->getChild(j))
                out.insert(child->edoID(), child);
    }
    progress.setValue(days.size() + 1);
    progress.close();
}

void elementsByIdsWithChildren(const QList<quint64> &ids, ElementSetMap &out, bool showProgress)
{
    if (ids.isEmpty())
        return;
    EngineProgress progress(showProgress);
    progress.start(kPreparing, ids.size() + 1);
    XSQLite::XSqlTable all = modelTable(QStringLiteral("edo"));
    all.Open("id, parent_id", "", "");
    // Built from one pass over the id and parent_id columns, so finding the children of a chosen
    // element needs no query of its own. Rows with parent 0 are left out.
    QMultiHash<quint64, quint64> children;
    for (int i = 0; i < all.RecordCount(); ++i) {
        const XSQLite::XSqlRecord r = all.GetRecord(i);
        const quint64 parent = quint64(r.GetValue("parent_id").AsInt64());
        if (parent != 0)
            children.insert(parent, quint64(r.GetValue("id").AsInt64()));
    }
    progress.step();
    XSQLite::XSqlTable chosen = modelTable(QStringLiteral("edo"));
    chosen.Open("id", ("id in (" + idList(ids) + ")").toStdString(), "");
    const EdoIndex &index = allEdoIndex();
    for (int j = 0; j < chosen.RecordCount(); ++j) {
        progress.setValue(j + 1);
        const quint64 id = quint64(chosen.GetRecord(j).GetValue("id").AsInt64());
        if (out.contains(id))
            continue;
        Edo *edo = index.findEdoById(id);
        if (!edo)
            continue;
        out.insert(edo->edoID(), edo);
        QList<quint64> kids = children.values(id);
        std::reverse(kids.begin(), kids.end()); // QMultiHash gives the newest first
        for (quint64 c : kids)
            if (Edo *child = index.findEdoById(c))
                out.insert(child->edoID(), child);
    }
    progress.setValue(ids.size() + 1);
    progress.close();
}

void taskElementShareSums(QVTRecordList tasks, ElementSetMap &out, ElementShareSums &shares)
{
    const EdoIndex &index = allEdoIndex();
    eachRelation(tasks, [&](const QVTRecord &, EDOID id) {
        Edo *edo = index.findEdoById(id);
        if (!edo)
            return;
        if (!out.contains(id))
            out.insert(id, edo);
        // Added for each row, so an element related to three tasks has a share of 3, though it is
        // in the set once.
        shares[id] += edo->isSlice() ? double(edo->getPercent()) : 1.0;
    });
}

void taskElementIds(QVTRecordList tasks, QList<quint64> &ids, SegmentMultiMap &segments)
{
    const EdoIndex &index = allEdoIndex();
    QSet<quint64> slices;
    // Seeded with the caller's ids, so new ones are appended without duplicates in the order they
    // are first met: a list of 7 with rows 9, 7, 9 becomes 7, 9. Ids unknown to the index are
    // listed too.
    QSet<quint64> listed(ids.cbegin(), ids.cend());
    eachRelation(tasks, [&](const QVTRecord &, EDOID id) {
        if (!listed.contains(id)) {
            listed.insert(id);
            ids.append(id);
        }
        Edo *edo = index.findEdoById(id);
        if (edo && edo->isSlice())
            slices.insert(id);
    });
    sliceSegments(slices, segments);
}

void sliceSegments(const QSet<quint64> &sliceIds, SegmentMultiMap &out)
{
    // Leaves before an empty "in ()" list would be put into the filter.
    if (sliceIds.isEmpty())
        return;
    XSQLite::XSqlTable table = modelTable(QStringLiteral("segment_edo"));
    table.Open("segment_id, edo_id", ("sliced_edo_id in (" + idList(toList(sliceIds)) + ")").toStdString(), "");
    for (int i = 0; i < table.RecordCount(); ++i) {
        const XSQLite::XSqlRecord r = table.GetRecord(i);
        // Keyed by the row's edo_id, not by the sliced_edo_id that selected it. Being a multi-map,
        // it takes several segments for one key, and a second call with the same slices adds the
        // pairs again.
        out.insert(quint64(r.GetValue("edo_id").AsInt64()), quint64(r.GetValue("segment_id").AsInt64()));
    }
}

namespace {

// A schedule_edo row's task start folded into the smallest so far (-1:
// none yet).
void foldPlannedStart(const QVTRecord &row, double &result)
{
    const QVTRecord task = linkedRecord(row, QStringLiteral("schedule_id"), QStringLiteral("schedule"));
    if (task.isNull())
        return;
    // a date held as text reads as its day number
    double v = task.asFloat(QStringLiteral("start_date_plan"));
    double day = 0;
    if (qvt::textToDayNumber(task.asString(QStringLiteral("start_date_plan")), &day))
        v = day;
    // A negative result means no start yet, so the first value is taken whatever it is; after
    // 45300, a 45290 replaces it and a 45310 does not.
    if (result < 0 || v < result)
        result = v;
}

// Non-null exactly while a run is open; this is how earliestPlannedStart and nested runs notice
// it. It is one plain global, so a run and its lookups belong on the same thread.
std::unique_ptr<QHash<EDOID, double>> openPlannedStarts;

} // namespace

PlannedStartRun::PlannedStartRun(EngineProgress *progress)
{
    // A nested run stays without ownership, so its destructor leaves the outer run's map in place.
    if (openPlannedStarts)
        return;
    auto starts = std::make_unique<QHash<EDOID, double>>();
    const QVTTable relations = mainTable(QStringLiteral("schedule_edo"));
    if (!relations.isNull()) {
        // a null edo_id matches id 0, as the filter "edo_id = 0" does
        for (int i = 0; i < relations.recordCount(); ++i) {
            if (progress && (i & 4095) == 0)
                progress->pulse();
            const QVTRecord row = relations.records(i);
            const EDOID id = row.asUInt64(QStringLiteral("edo_id"));
            // An element whose rows have no readable task is stored as -1, the same answer as for
            // an element without rows.
            double result = starts->value(id, -1.0);
            foldPlannedStart(row, result);
            starts->insert(id, result);
        }
    }
    // Published only once complete, so an exception during the pass leaves no half-filled map
    // behind for later lookups.
    openPlannedStarts = std::move(starts);
    m_owner = true;
}

PlannedStartRun::~PlannedStartRun()
{
    if (m_owner)
        openPlannedStarts.reset();
}

double earliestPlannedStart(EDOID edoId)
{
    if (openPlannedStarts)
        return openPlannedStarts->value(edoId, -1.0);
    const QVTTable relations = mainTable(QStringLiteral("schedule_edo"));
    if (relations.isNull())
        return -1;
    double result = -1;
    for (const QVTRecord &row : relations.createRecordList(idFilter(QStringLiteral("edo_id"), edoId)))
        foldPlannedStart(row, result);
    return result;
}
