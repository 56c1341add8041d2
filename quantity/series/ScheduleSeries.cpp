// The dated series of the toolkit: start-date rows of tasks, other-fee
// rows and their spreading over the working days of the range.
#include "PXMScheduleChartCalcToolkit.h"

#include <NoModelBills.h>
#include <PXMRestDay.h>
#include <QVTDates.h>
#include <QVTFieldSchemas.h>
#include <QVTTableSchema.h>
#include <QuantitySources.h>
#include <TaskAmounts.h>

#include <algorithm>
#include <numeric>

using namespace QuantitySources;

namespace {

// Joins element name and unit into one map key in spreadByWorkDay; writeDailyRows splits it at the
// first separator, so a name must not contain this character.
const QChar kUnitSep(0x1f);

// The ISO date at the start of a text; invalid when there is none.
QDate leadingDate(const QString &text)
{
    // Ten characters are the yyyy-MM-dd part, so a time that follows is ignored.
    return QDate::fromString(text.left(10), Qt::ISODate);
}

// Date, year, month, week and day of a date into "<p>Date", "<p>Year"...
void writeDate(QVTRecord &r, const QString &p, const QDate &d)
{
    r.setAsFloat(p + QStringLiteral("Date"), qvt::dateToDayNumber(d));
    r.setAsInteger(p + QStringLiteral("Year"), d.year());
    // weekNumber() follows ISO 8601, so the first days of January may carry week 52 or 53 next to
    // the new year.
    r.setAsInteger(p + QStringLiteral("Week"), d.weekNumber());
    r.setAsInteger(p + QStringLiteral("Month"), d.month());
    r.setAsInteger(p + QStringLiteral("Day"), d.day());
}

int field(const QVTTable &t, const char *name)
{
    return t.tableSchema().fieldSchemas().indexOf(QLatin1String(name));
}

} // namespace

// Brings the tables up to the given date. The start rows come first, as the copying and the cost
// sums read them; the spreading comes last, because it reads the copied details and then replaces
// the start rows with daily ones.
void PXMScheduleChartCalcToolkit::calcToDate(const QDate &date)
{
    // Remembered for spreadByWorkDay, which has to know whether the start rows were rebuilt in
    // this call.
    const bool wasStale = stale;
    // An invalid date becomes a number below any real day, so halfRowsUpTo returns no rows for it.
    m_calcDayNumber = date.isValid() ? qvt::dateToDayNumber(date) : -1e300;
    if (wasStale)
        buildStartRows();
    copyTaskResources(QStringLiteral("P"));
    updateEntityCost(QStringLiteral("P"), QStringLiteral("PAmount"), 1, date);
    copyTaskResources(QStringLiteral("R"));
    updateEntityCost(QStringLiteral("R"), QStringLiteral("RAmount"), 2, date);
    spreadByWorkDay(wasStale);
    // Cleared only once the rebuild went through: a failure keeps it set.
    stale = false;
}

// The ScheduleInfo rows of one half with their date on or before the date
// last given to calcToDate.
static QVTRecordList halfRowsUpTo(const QVTTable &info, const QString &half, double dayNumber)
{
    QVTRecordList out = QVTRecordList::create();
    const QVTFieldSchemas f = info.tableSchema().fieldSchemas();
    const int has = f.indexOf(half == QLatin1String("P") ? QStringLiteral("IsHasPlanDate") : QStringLiteral("IsHasRealDate"));
    const int day = f.indexOf(half + QStringLiteral("Date"));
    for (int i = 0; i < info.recordCount(); ++i) {
        const QVTRecord r = info.records(i);
        // A row needs its flag and a date that is not null. The given day itself is included.
        if (r.asBoolean(has) && !r.dataIsNull(day) && r.asFloat(day) <= dayNumber)
            out.add(r);
    }
    return out;
}

// Field positions of a table, found once per copy.
static int fieldAt(const QVTTable &table, const char *name)
{
    return table.tableSchema().fieldSchemas().indexOf(QLatin1String(name));
}

// Copies the precalculated rows of a task to its start row and marks that row as calculated. A row
// with both dates is thus copied once, by the half that reaches it first, and a later call passes
// over it.
void PXMScheduleChartCalcToolkit::copyTaskResources(const QString &half)
{
    const QVTTable info = table(QStringLiteral("ScheduleInfo"));
    const QVTRecordList rows = halfRowsUpTo(info, half, m_calcDayNumber);
    QHash<QString, QVector<QVTRecord>> edoAll, bqAll;
    bool indexed = false;
    QVTTable edoRes = table(QStringLiteral("ScheduleEDORes"));
    QVTTable bqRes = table(QStringLiteral("ScheduleBQRes"));
    const QVTTable ea = table(QStringLiteral("ScheduleEDORes_All"));
    const QVTTable ba = table(QStringLiteral("ScheduleBQRes_All"));
    const int infoCalced = fieldAt(info, "IsCalced"), infoSchedule = fieldAt(info, "ScheduleID");
    const int eaSchedule = fieldAt(ea, "ScheduleID"), eaEdo = fieldAt(ea, "EDO"), eaUnit = fieldAt(ea, "Unit"),
              eaQuantity = fieldAt(ea, "Quantity");
    const int baSchedule = fieldAt(ba, "ScheduleID"), baDimension = fieldAt(ba, "DimensionID"),
              baType = fieldAt(ba, "Type"), baQuantity = fieldAt(ba, "Quantity"), baPrice = fieldAt(ba, "Price");
    const int erInfo = fieldAt(edoRes, "ScheduleInfoID"), erEdo = fieldAt(edoRes, "EDO"),
              erUnit = fieldAt(edoRes, "Unit"), erQuantity = fieldAt(edoRes, "Quantity");
    const int brDimension = fieldAt(bqRes, "DimensionID"), brInfo = fieldAt(bqRes, "ScheduleInfoID"),
              brType = fieldAt(bqRes, "Type"), brQuantity = fieldAt(bqRes, "Quantity"), brPrice = fieldAt(bqRes, "Price");
    QVTRecordList newEdo = QVTRecordList::create(), newBq = QVTRecordList::create();
    for (QVTRecord r : rows) {
        if (r.asBoolean(infoCalced))
            continue;
        // The precalculated rows are grouped by task at the first row that needs them. A call that
        // finds nothing left to copy skips that work.
        if (!indexed) {
            indexed = true;
            for (int i = 0; i < ea.recordCount(); ++i) {
                const QVTRecord a = ea.records(i);
                edoAll[a.asString(eaSchedule)].append(a);
            }
            for (int i = 0; i < ba.recordCount(); ++i) {
                const QVTRecord a = ba.records(i);
                bqAll[a.asString(baSchedule)].append(a);
            }
        }
        // A ScheduleID without precalculated rows gives empty lists; the row is marked all the
        // same.
        const QString id = r.asString(infoSchedule);
        for (const QVTRecord &a : edoAll.value(id)) {
            QVTRecord n = edoRes.newRecord();
            n.setAsUInt64(erInfo, r.id64());
            n.setAsString(erEdo, a.asString(eaEdo));
            n.setAsString(erUnit, a.asString(eaUnit));
            n.setAsFloat(erQuantity, a.asFloat(eaQuantity));
            newEdo.add(n);
        }
        for (const QVTRecord &a : bqAll.value(id)) {
            QVTRecord n = bqRes.newRecord();
            n.setAsVariant(brDimension, a.asVariant(baDimension));
            n.setAsUInt64(brInfo, r.id64());
            // addMemberQuantity does not write Type and Price, so they are handed on as variants
            // instead of being read as numbers.
            n.setAsVariant(brType, a.asVariant(baType));
            n.setAsFloat(brQuantity, a.asFloat(baQuantity));
            n.setAsVariant(brPrice, a.asVariant(baPrice));
            newBq.add(n);
        }
        r.setAsBoolean(infoCalced, true);
    }
    edoRes.append(newEdo);
    bqRes.append(newBq);
}

// Sums the amounts of one half up to the date and writes them into the row that buildOtherFeeRows
// made for the same FeeType. Rows with ScheduleID "0" are fees and stay out of the sum.
void PXMScheduleChartCalcToolkit::updateEntityCost(const QString &half, const QString &amountField, int feeType,
                                                   const QDate &date)
{
    const QVTTable info = table(QStringLiteral("ScheduleInfo"));
    double sum = 0.0;
    for (const QVTRecord &r : halfRowsUpTo(info, half, m_calcDayNumber))
        if (r.asString(QStringLiteral("ScheduleID")) != QLatin1String("0"))
            sum += r.asFloat(amountField);
    const QVTTable fees = table(QStringLiteral("ScheduleOtherFee"));
    for (int i = 0; i < fees.recordCount(); ++i) {
        QVTRecord f = fees.records(i);
        // Both halves have a row with OtherFeeID 0 and this name, so FeeType has to tell them
        // apart: calcToDate passes 1 with "P" and 2 with "R".
        if (f.asInteger(QStringLiteral("FeeType")) != feeType || f.asUInt64(QStringLiteral("OtherFeeID")) != 0 ||
            f.asString(QStringLiteral("Name")) != QStringLiteral("实体费用"))
            continue;
        f.setAsFloat(QStringLiteral("Amount"), sum);
        if (date.isValid())
            f.setAsFloat(QStringLiteral("Date"), qvt::dateToDayNumber(date));
        else
            f.setDataIsNull(QStringLiteral("Date"));
        // Year, Month and Day come from the day before the range, not from the date just written.
        // For a range that starts on 1 March they give the last day of February, and without a
        // valid start they are 0.
        const QDate before = m_startDate.isValid() ? m_startDate.addDays(-1) : QDate();
        f.setAsInteger(QStringLiteral("Year"), before.isValid() ? before.year() : 0);
        f.setAsInteger(QStringLiteral("Month"), before.isValid() ? before.month() : 0);
        f.setAsInteger(QStringLiteral("Day"), before.isValid() ? before.day() : 0);
        return;
    }
}

// Whether [a, b] of a task meets the range [s, e] the way the schedule
// filter of the rebuild selects tasks.
static bool spanMeetsRange(const QString &a, const QString &b, const QString &s, const QString &e,
                           const QString &eNext)
{
    const bool hasA = !a.isEmpty(), hasB = !b.isEmpty();
    // The texts are compared as strings, which works because ISO dates sort by time. The upper
    // limit is the day after the end, so a text with a time on the last day still counts. For days
    // 10 to 20, a task from 05 to 25 meets the range by the third test and one from 05 to 09 by
    // none.
    return (hasA && a >= s && a < eNext) || (hasB && b >= s && b < eNext) || (hasA && hasB && a <= s && b >= e);
}

// Rebuilds ScheduleInfo with the fee rows and one row for each task selected by the range. Both
// ways out also renew the dimension index, which empties the cached bill credits.
void PXMScheduleChartCalcToolkit::buildStartRows()
{
    // The calendar is read once and kept for later rebuilds. It is loaded into a local object
    // first, so a throw leaves m_restDay empty and the next call tries again.
    if (!m_restDay) {
        auto restDay = std::make_unique<PXMRestDay>();
        restDay->loadFromTable(mainTable(QStringLiteral("schedule_calendar")));
        m_restDay = std::move(restDay);
    }
    // Detail rows belong to ScheduleInfo rows only: they go with them.
    table(QStringLiteral("ScheduleEDORes")).clear();
    table(QStringLiteral("ScheduleBQRes")).clear();
    QVTTable info = table(QStringLiteral("ScheduleInfo"));
    info.clear();
    // Has to follow the clearing of ScheduleInfo, as the fee rows go into that table too.
    buildOtherFeeRows();

    const QVTTable schedule = mainTable(QStringLiteral("schedule"));
    if (schedule.isNull() || !m_startDate.isValid() || !m_endDate.isValid()) {
        buildDimensionIndex();
        return;
    }
    const QString s = m_startDate.toString(Qt::ISODate), e = m_endDate.toString(Qt::ISODate),
                  eNext = m_endDate.addDays(1).toString(Qt::ISODate);
    const QVTFieldSchemas f = schedule.tableSchema().fieldSchemas();
    const int sp = f.indexOf(QStringLiteral("start_date_plan")), ep = f.indexOf(QStringLiteral("end_date_plan"));
    const int sr = f.indexOf(QStringLiteral("start_date_real")), er = f.indexOf(QStringLiteral("end_date_real"));
    const int rs = f.indexOf(QStringLiteral("relate_state")), am = f.indexOf(QStringLiteral("amount"));
    QVTRecordList rows = QVTRecordList::create();
    for (int i = 0; i < schedule.recordCount(); ++i) {
        const QVTRecord task = schedule.records(i);
        const QString a = task.asString(sp), b = task.asString(ep), c = task.asString(sr), d = task.asString(er);
        // One matching span is enough. The row then gets each start date that is valid, even one
        // that lies outside the range.
        if (!spanMeetsRange(a, b, s, e, eNext) && !spanMeetsRange(c, d, s, e, eNext))
            continue;
        const int state = task.asInteger(rs);
        // A task with such bills is kept whatever its relate_state, and its display plan is not
        // checked.
        const bool noModel = hasNoModelBills(task);
        if (state != 1 && state != 2 && !noModel)
            continue;
        if (!noModel && hasExcludedDisplayPlan(task))
            continue;
        QVTRecord r = info.newRecord();
        // The id is stored as text, the form in which the precalculated rows hold it;
        // copyTaskResources matches the two as strings.
        r.setAsString(QStringLiteral("ScheduleID"), QString::number(task.id64()));
        // Amounts are held in units of ten thousand: 250000 becomes 25.
        const double amount = task.asFloat(am) / 10000.0;
        const QDate plan = leadingDate(a);
        if (plan.isValid()) {
            writeDate(r, QStringLiteral("P"), plan);
            r.setAsFloat(QStringLiteral("PAmount"), amount);
            r.setAsBoolean(QStringLiteral("IsHasPlanDate"), true);
        }
        const QDate real = leadingDate(c);
        if (!task.dataIsNull(sr) && real.isValid()) {
            writeDate(r, QStringLiteral("R"), real);
            r.setAsFloat(QStringLiteral("RAmount"), amount);
            r.setAsBoolean(QStringLiteral("IsHasRealDate"), true);
        }
        rows.add(r);
    }
    info.append(rows);
    buildDimensionIndex();
}

void PXMScheduleChartCalcToolkit::buildOtherFeeRows()
{
    buildOtherFeeRows(m_startDate, m_endDate);
}

// Runs the same steps for the planned and the real payment dates. Each fee within the range goes
// into both ScheduleInfo and ScheduleOtherFee, and a row for the entity cost closes each half.
void PXMScheduleChartCalcToolkit::buildOtherFeeRows(const QDate &start, const QDate &end)
{
    QVTTable fees = table(QStringLiteral("ScheduleOtherFee"));
    QVTTable info = table(QStringLiteral("ScheduleInfo"));
    fees.clear();
    const QVTTable source = consultTable(QStringLiteral("other_fee"));
    const QString s = start.toString(Qt::ISODate), eNext = end.isValid() ? end.addDays(1).toString(Qt::ISODate) : QString();
    const auto half = [&](const QString &dateField, const QString &p, int feeType) {
        QVTRecordList infoRows = QVTRecordList::create(), feeRows = QVTRecordList::create();
        // The table and the range are tested in the loop condition, so without them no fee is read
        // but the entity row below is still written.
        for (int i = 0; source && start.isValid() && end.isValid() && i < source.recordCount(); ++i) {
            const QVTRecord fee = source.records(i);
            if (fee.dataIsNull(dateField) || fee.asInteger(QStringLiteral("type")) != 2 ||
                fee.asInteger(QStringLiteral("budget_type")) != 1)
                continue;
            const QString text = fee.asString(dateField);
            if (!(text >= s && text < eNext))
                continue;
            const QDate d = leadingDate(text);
            if (!d.isValid())
                continue;
            const double a = fee.asFloat(QStringLiteral("contract_amount"));
            QVTRecord r = info.newRecord();
            // ScheduleID "0" marks a fee row: updateEntityCost leaves it out of the sum, and
            // spreadByWorkDay leaves it in the table.
            r.setAsString(QStringLiteral("ScheduleID"), QStringLiteral("0"));
            writeDate(r, p, d);
            r.setAsFloat(p + QStringLiteral("Amount"), a);
            r.setAsBoolean(p == QLatin1String("P") ? QStringLiteral("IsHasPlanDate") : QStringLiteral("IsHasRealDate"),
                           true);
            infoRows.add(r);
            QVTRecord o = fees.newRecord();
            o.setAsUInt64(QStringLiteral("OtherFeeID"), fee.id64());
            o.setAsString(QStringLiteral("Name"), fee.asString(QStringLiteral("code")) + fee.asString(QStringLiteral("name")));
            o.setAsInteger(QStringLiteral("FeeType"), feeType);
            o.setAsFloat(QStringLiteral("Amount"), a);
            o.setAsFloat(QStringLiteral("Date"), qvt::dateToDayNumber(d));
            o.setAsInteger(QStringLiteral("Year"), d.year());
            o.setAsInteger(QStringLiteral("Month"), d.month());
            o.setAsInteger(QStringLiteral("Day"), d.day());
            feeRows.add(o);
        }
        // The amount is filled in later by updateEntityCost, which finds this row by its zero id,
        // its name and its FeeType. Changing one of them here needs the same change there.
        QVTRecord entity = fees.newRecord();
        entity.setAsUInt64(QStringLiteral("OtherFeeID"), 0);
        entity.setAsString(QStringLiteral("Name"), QStringLiteral("实体费用"));
        entity.setAsInteger(QStringLiteral("FeeType"), feeType);
        feeRows.add(entity);
        info.append(infoRows);
        fees.append(feeRows);
    };
    half(QStringLiteral("plan_pay_date"), QStringLiteral("P"), 1);
    half(QStringLiteral("real_pay_date"), QStringLiteral("R"), 2);
}

// Replaces the start rows of the tasks with daily rows. The figures are first gathered into
// TaskSpread values, then the start rows are removed, and the planned and real days are written
// last.
void PXMScheduleChartCalcToolkit::spreadByWorkDay(bool wasStale)
{
    // Without a rebuild the table already holds daily rows. Their ScheduleID "111" is not "0"
    // either, so a second run would take them for start rows and remove them.
    if (!wasStale)
        return;
    const QVTTable info = table(QStringLiteral("ScheduleInfo"));
    const QVTTable schedule = mainTable(QStringLiteral("schedule"));
    const QVTTable edoRes = table(QStringLiteral("ScheduleEDORes"));
    const QVTTable bqRes = table(QStringLiteral("ScheduleBQRes"));
    const int fPlan = field(info, "IsHasPlanDate"), fReal = field(info, "IsHasRealDate");
    const int fId = field(info, "ScheduleID"), fPA = field(info, "PAmount"), fRA = field(info, "RAmount");
    const int fEdo = field(edoRes, "EDO"), fEdoUnit = field(edoRes, "Unit"), fEdoQ = field(edoRes, "Quantity");
    const int fEdoInfo = field(edoRes, "ScheduleInfoID");
    const int fDim = field(bqRes, "DimensionID"), fBqQ = field(bqRes, "Quantity"), fBqInfo = field(bqRes, "ScheduleInfoID");

    QVTRecordList starts = QVTRecordList::create();
    for (int i = 0; i < info.recordCount(); ++i)
        if (info.records(i).asString(fId) != QLatin1String("0"))
            starts.add(info.records(i));
    // Detail rows of the start rows, by their ScheduleInfo id.
    QHash<quint64, QVector<QVTRecord>> edoOf, bqOf;
    if (!starts.isEmpty()) {
        for (int i = 0; i < edoRes.recordCount(); ++i)
            edoOf[edoRes.records(i).asUInt64(fEdoInfo)].append(edoRes.records(i));
        for (int i = 0; i < bqRes.recordCount(); ++i)
            bqOf[bqRes.records(i).asUInt64(fBqInfo)].append(bqRes.records(i));
    }
    QList<TaskSpread> plans, reals;
    const int sp = schedule ? field(schedule, "start_date_plan") : -1, ep = schedule ? field(schedule, "end_date_plan") : -1;
    const int sr = schedule ? field(schedule, "start_date_real") : -1, er = schedule ? field(schedule, "end_date_real") : -1;
    for (const QVTRecord &r : starts) {
        bool ok = false;
        const quint64 taskId = r.asString(fId).toULongLong(&ok);
        const QVTRecord task = ok && schedule ? schedule.findByID64(taskId) : QVTRecord();
        if (task.isNull())
            continue;
        TaskSpread base;
        // Rows with the same name and unit are added up, so the many elements of a task end as one
        // quantity per pair.
        for (const QVTRecord &d : edoOf.value(r.id64()))
            base.elementQuantities[d.asString(fEdo) + kUnitSep + d.asString(fEdoUnit)] += float(d.asFloat(fEdoQ));
        for (const QVTRecord &d : bqOf.value(r.id64()))
            base.dimensionQuantities[d.asInteger(fDim)] += float(d.asFloat(fBqQ));
        const QDate ps = leadingDate(task.asString(sp)), pe = leadingDate(task.asString(ep));
        // A planned spread needs both of its ends, while a missing real end is worked out further
        // down.
        if (r.asBoolean(fPlan) && ps.isValid() && pe.isValid()) {
            TaskSpread t = base;
            t.amount = float(r.asFloat(fPA));
            t.start = ps;
            t.end = pe;
            plans.append(t);
        }
        if (r.asBoolean(fReal)) {
            TaskSpread t = base;
            t.amount = float(r.asFloat(fRA));
            t.start = leadingDate(task.asString(sr));
            t.end = leadingDate(task.asString(er));
            if (!t.start.isValid())
                continue;
            if (!t.end.isValid()) {
                if (!ps.isValid() || !pe.isValid())
                    continue;
                // Gives the real span the working days of the plan, counting the start day as the
                // first. A plan of 5 gives n = 4; from a Thursday, with Saturday and Sunday as
                // rest days, Friday, Monday, Tuesday and Wednesday use them up, so the span ends
                // on Wednesday.
                int n = m_restDay->workDayCount(ps, pe) - 1;
                t.end = t.start;
                while (n > 0) {
                    t.end = t.end.addDays(1);
                    if (!m_restDay->isRestDay(t.end))
                        --n;
                }
            }
            reals.append(t);
        }
    }
    if (starts.isEmpty())
        return;
    // The spreads hold their own numbers, so the rows can go now. Start rows whose task was not
    // found or had no usable dates go too, without leaving daily rows.
    m_model.batchRemoveRecord(starts);
    writeDailyRows(plans, true);
    writeDailyRows(reals, false);
}

// Walks the days once with a moving list of the spans active on each, and sums their daily shares
// into one ScheduleInfo row per working day, with its detail rows.
void PXMScheduleChartCalcToolkit::writeDailyRows(const QList<TaskSpread> &spreads, bool plan)
{
    if (m_startDate.isNull() || m_endDate.isNull() || !m_restDay)
        return;
    QVTTable info = table(QStringLiteral("ScheduleInfo"));
    QVTTable edoRes = table(QStringLiteral("ScheduleEDORes"));
    QVTTable bqRes = table(QStringLiteral("ScheduleBQRes"));
    QVTRecordList infoRows = QVTRecordList::create(), bqRows = QVTRecordList::create(),
                  edoRows = QVTRecordList::create();
    const QString p = plan ? QStringLiteral("P") : QStringLiteral("R");

    // Working days of each span, counted once: the same for every day.
    QVector<float> workDays(spreads.size());
    // Starting values for finding the first and last day. Without spreads they stay crossed, first
    // after last, and the day loop does not run.
    qint64 first = m_endDate.toJulianDay() + 1, last = m_startDate.toJulianDay() - 1;
    for (int i = 0; i < spreads.size(); ++i) {
        workDays[i] = float(m_restDay->workDayCount(spreads[i].start, spreads[i].end));
        first = std::min(first, spreads[i].start.toJulianDay());
        last = std::max(last, spreads[i].end.toJulianDay());
    }
    // The days are cut to the range, but workDays still counts the whole span. An amount of 10
    // over 10 working days, 4 of them in the range, thus writes 4 in total; the rest is not
    // shifted into the range.
    first = std::max(first, m_startDate.toJulianDay());
    last = std::min(last, m_endDate.toJulianDay());
    // Spans sorted by start, so that each day looks only at spans begun.
    QVector<int> order(spreads.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return spreads[a].start < spreads[b].start; });
    QVector<int> active; // indexes into spreads, kept in list order
    int next = 0;
    for (qint64 jd = first; jd <= last; ++jd) {
        const QDate d = QDate::fromJulianDay(jd);
        // A loop, since several spans may begin on one day, and those begun before the range enter
        // together on its first day.
        while (next < order.size() && spreads[order[next]].start <= d) {
            // Inserted by index and not at the end: float sums depend on the order of adding, and
            // this keeps the order of the list whatever the start dates.
            active.insert(std::lower_bound(active.begin(), active.end(), order[next]), order[next]);
            ++next;
        }
        active.erase(std::remove_if(active.begin(), active.end(), [&](int i) { return spreads[i].end < d; }),
                     active.end());
        // Rest days get no row, and workDays leaves them out of the divisor too, so the shares of
        // the working days still add up to the whole.
        if (active.isEmpty() || m_restDay->isRestDay(d))
            continue;
        float amount = 0.0f;
        QMap<int, float> dims;
        QMap<QString, float> edos;
        for (int i : active) {
            const TaskSpread &t = spreads[i];
            const float w = workDays[i];
            // An amount of 12 over 4 working days adds 3 on each. The division relies on
            // workDayCount counting both ends of a span: d is then one of its working days, and w
            // is at least 1.
            amount += t.amount / w;
            for (auto it = t.dimensionQuantities.cbegin(); it != t.dimensionQuantities.cend(); ++it)
                dims[it.key()] += it.value() / w;
            for (auto it = t.elementQuantities.cbegin(); it != t.elementQuantities.cend(); ++it)
                edos[it.key()] += it.value() / w;
        }
        QVTRecord r = info.newRecord();
        r.setAsString(QStringLiteral("ScheduleID"), QStringLiteral("111"));
        writeDate(r, p, d);
        r.setAsBoolean(plan ? QStringLiteral("IsHasPlanDate") : QStringLiteral("IsHasRealDate"), true);
        r.setAsFloat(p + QStringLiteral("Amount"), double(amount));
        // Keeps copyTaskResources from adding details to this row in a later call; its quantities
        // are written right below.
        r.setAsBoolean(QStringLiteral("IsCalced"), true);
        infoRows.add(r);
        for (auto it = dims.cbegin(); it != dims.cend(); ++it) {
            QVTRecord b = bqRes.newRecord();
            b.setAsInteger(QStringLiteral("DimensionID"), it.key());
            // The link uses the id that r has from newRecord on, before r itself is in the table.
            b.setAsUInt64(QStringLiteral("ScheduleInfoID"), r.id64());
            b.setAsFloat(QStringLiteral("Quantity"), double(it.value()));
            bqRows.add(b);
        }
        for (auto it = edos.cbegin(); it != edos.cend(); ++it) {
            QVTRecord e = edoRes.newRecord();
            // Undoes the joining in spreadByWorkDay: the name stands before the separator and the
            // unit after it, possibly empty.
            const int sep = it.key().indexOf(kUnitSep);
            e.setAsString(QStringLiteral("EDO"), it.key().left(sep));
            e.setAsString(QStringLiteral("Unit"), it.key().mid(sep + 1));
            e.setAsUInt64(QStringLiteral("ScheduleInfoID"), r.id64());
            e.setAsFloat(QStringLiteral("Quantity"), double(it.value()));
            edoRows.add(e);
        }
    }
    info.append(infoRows);
    bqRes.append(bqRows);
    edoRes.append(edoRows);
}
