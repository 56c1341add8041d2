/*
 * Generates repeatable random schedules, a calendar and fees, and computes per-day totals from
 * them in plain SQL. generate() writes every task and fee twice, as a record for the engine's
 * tables and as a row of the series_ tables, so both sides start from the same data. oracleDaily()
 * and oracleFees() read the series_ tables and need generate() to have filled that database first.
 * readDaily() brings a result model into the same SeriesDays shape for comparison. Working days
 * are counted with both ends included.
 */
#include "SeriesDataSet.h"

#include <QVTDates.h>

#include <QSet>

#include <random>

namespace quantitydata {

namespace {

QString iso(const QDate &d)
{
    return d.toString(Qt::ISODate);
}

// The calendar of the data set: weekends, holidays, working Saturdays.
struct Calendar
{
    QSet<qint64> holidays;
    QSet<qint64> workSaturdays;
    bool rest(const QDate &d) const
    {
        // Tested first, since the weekend rule below would call a working Saturday a rest day. Qt
        // numbers Saturday 6 and Sunday 7.
        if (workSaturdays.contains(d.toJulianDay()))
            return false;
        return holidays.contains(d.toJulianDay()) || d.dayOfWeek() >= 6;
    }
    // Counts both ends: Friday to the next Monday gives 2 when neither is a holiday and the
    // Saturday is not worked. A range that ends before it starts gives 0.
    int workDays(const QDate &a, const QDate &b) const
    {
        int n = 0;
        for (QDate d = a; d <= b; d = d.addDays(1))
            n += rest(d) ? 0 : 1;
        return n;
    }
};

QString joinDates(const QSet<qint64> &days)
{
    // QSet has no fixed order; sorting makes the text the same for the same days.
    QList<qint64> sorted = days.values();
    std::sort(sorted.begin(), sorted.end());
    QStringList parts;
    for (qint64 jd : sorted)
        parts << iso(QDate::fromJulianDay(jd));
    return parts.join(QLatin1Char(';'));
}

} // namespace

// Only stores the settings; no data is made until generate() runs. The first day is fixed, so the
// default 1096 days run from 1 January 2024 to 31 December 2026.
SeriesDataSet::SeriesDataSet(const SeriesSize &size, quint32 seed) : m_size(size), m_seed(seed), m_first(2024, 1, 1)
{
}

// All draws come from one generator in a fixed sequence, so adding, dropping or moving one changes
// the data drawn after it. The calendar comes first because the task loop counts working days with
// it.
void SeriesDataSet::generate(QVTDatabase main, QVTDatabase consult, XSQLite::XSqlDatabase &db)
{
    std::mt19937 rng(m_seed);
    const auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    // The padding keeps the dates that tasks reach inside series_day, where the oracle looks them
    // up. A real start can lie 33 days before the first day, a plan end 40 days after the last.
    const QDate padFrom = m_first.addDays(-90), padTo = lastDay().addDays(180);

    Calendar cal;
    // Duplicates and weekend draws do not count, so the days must contain at least m_size.holidays
    // weekdays for the loop to end.
    while (cal.holidays.size() < m_size.holidays) {
        const QDate d = m_first.addDays(uniform(0, m_size.days - 1));
        if (d.dayOfWeek() < 6)
            cal.holidays.insert(d.toJulianDay());
    }
    // Each draw rolls forward to a Saturday, a Sunday by 6 days. Two draws may meet on one
    // Saturday, which leaves fewer than five.
    for (int i = 0; i < 5; ++i) {
        QDate d = m_first.addDays(uniform(0, m_size.days - 1));
        while (d.dayOfWeek() != 6)
            d = d.addDays(1);
        cal.workSaturdays.insert(d.toJulianDay());
    }
    QVTTable calendar = main.tables().find(QStringLiteral("schedule_calendar"));
    calendar.clear();
    QVTRecord c = calendar.newRecord();
    c.setID64(1);
    c.setAsString(QStringLiteral("day_start_time"), QStringLiteral("08:00"));
    c.setAsString(QStringLiteral("day_end_time"), QStringLiteral("17:00"));
    c.setAsString(QStringLiteral("week_rest_base"), QStringLiteral("6;7"));
    c.setAsString(QStringLiteral("one_day_rest"), joinDates(cal.holidays));
    c.setAsString(QStringLiteral("one_day_work"), joinDates(cal.workSaturdays));
    calendar.append(c);

    // The drops let generate() run again on the same database. series_task holds each date twice:
    // the _text columns as the schedule stores them, used to select, and plain dates, used to join
    // with series_day.
    for (const char *sql :
         {"DROP TABLE IF EXISTS series_day", "DROP TABLE IF EXISTS series_task", "DROP TABLE IF EXISTS series_task_dim",
          "DROP TABLE IF EXISTS series_fee", "CREATE TABLE series_day (jd INTEGER PRIMARY KEY, d TEXT UNIQUE, rest INTEGER)",
          "CREATE TABLE series_task (id INTEGER PRIMARY KEY, ps_text TEXT, pe_text TEXT, rs_text TEXT, re_text TEXT,"
          " ps TEXT, pe TEXT, rs TEXT, re TEXT, amount REAL, state INTEGER)",
          "CREATE TABLE series_task_dim (task INTEGER, dim INTEGER, q REAL)",
          "CREATE INDEX series_task_dim_task ON series_task_dim (task)",
          "CREATE TABLE series_fee (id INTEGER PRIMARY KEY, plan TEXT, real TEXT, amount REAL, type INTEGER, budget INTEGER)"})
        db.Execute(sql);
    db.Execute("BEGIN");
    for (QDate d = padFrom; d <= padTo; d = d.addDays(1))
        db.Execute("INSERT INTO series_day VALUES (?1, ?2, ?3)", {qint64(d.toJulianDay()), iso(d), cal.rest(d) ? 1 : 0});

    QVTTable schedule = main.tables().find(QStringLiteral("schedule"));
    QVTRecordList tasks = QVTRecordList::create();
    m_dimensions.clear();
    for (int i = 1; i <= m_size.tasks; ++i) {
        const QDate ps = m_first.addDays(uniform(-30, m_size.days - 1));
        const QDate pe = ps.addDays(uniform(0, 40));
        const bool noPlanEnd = uniform(0, 49) == 0;
        QDate rs, re;
        const int realKind = uniform(0, 9); // 0..3 real span, 4..7 estimated end, 8..9 none
        if (realKind < 8)
            rs = ps.addDays(uniform(-3, 5));
        if (realKind < 4)
            re = rs.addDays(uniform(0, 30));
        const int wp = noPlanEnd ? 0 : cal.workDays(ps, pe);
        int wr = 0;
        if (rs.isValid() && re.isValid()) {
            wr = cal.workDays(rs, re);
        } else if (rs.isValid() && !noPlanEnd) {
            // Finds the estimated end by stepping over wp - 1 further working days. In plain
            // weeks, wp 3 and a start on Friday end on Tuesday, with wr 3. A start on Saturday
            // ends on Tuesday too, but wr is 2, as the start itself is a rest day.
            QDate end = rs;
            for (int n = wp - 1; n > 0;) {
                end = end.addDays(1);
                if (!cal.rest(end))
                    --n;
            }
            wr = cal.workDays(rs, end); // the schedule keeps the end empty
        }
        // A multiple of both spans, so an exact amount divides by either without rounding. With wp
        // 5, wr 4 and a draw of 64, scale is 20 and amount 50000, or 5 after the oracle's division
        // by 10000: 1 a day in the plan half, 1.25 in the real half. The lower bound of 1 keeps
        // amounts above zero when a span has no working day.
        const double scale = double(std::max(wp, 1)) * double(std::max(wr, 1));
        const double amount = m_size.exact ? scale * uniform(1, 255) / 256.0 * 10000.0 : uniform(1, 99999999) / 100.0;
        // One task in 20 gets state 0, which the oracle leaves out; 1 and 2 both count.
        const int state = uniform(0, 19) == 0 ? 0 : uniform(1, 2);

        QVTRecord t = schedule.newRecord();
        t.setID64(quint64(i));
        // One start in ten carries a time. Such a text sorts after its bare date, which is why the
        // oracle's range checks compare with the day after the end.
        const QString psText = uniform(0, 9) == 0 ? iso(ps) + QStringLiteral("T08:00:00") : iso(ps);
        t.setAsString(QStringLiteral("start_date_plan"), psText);
        if (!noPlanEnd)
            t.setAsString(QStringLiteral("end_date_plan"), iso(pe));
        if (rs.isValid())
            t.setAsString(QStringLiteral("start_date_real"), iso(rs));
        if (realKind < 4)
            t.setAsString(QStringLiteral("end_date_real"), iso(re));
        t.setAsFloat(QStringLiteral("amount"), amount);
        t.setAsInteger(QStringLiteral("relate_state"), state);
        tasks.add(t);
        db.Execute("INSERT INTO series_task VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)",
                   {qint64(i), psText, noPlanEnd ? XSQLite::XSqlValue() : XSQLite::XSqlValue(iso(pe)),
                    rs.isValid() ? XSQLite::XSqlValue(iso(rs)) : XSQLite::XSqlValue(),
                    realKind < 4 ? XSQLite::XSqlValue(iso(re)) : XSQLite::XSqlValue(), iso(ps),
                    noPlanEnd ? XSQLite::XSqlValue() : XSQLite::XSqlValue(iso(pe)),
                    rs.isValid() ? XSQLite::XSqlValue(iso(rs)) : XSQLite::XSqlValue(),
                    re.isValid() ? XSQLite::XSqlValue(iso(re)) : XSQLite::XSqlValue(), amount, state});
        const int dims = uniform(0, 2);
        QSet<int> used;
        for (int k = 0; k < dims; ++k) {
            const int dim = uniform(1, m_size.dimensions);
            if (used.contains(dim))
                continue;
            used.insert(dim);
            const double q = m_size.exact ? scale * uniform(1, 255) / 256.0 : uniform(1, 9999999) / 1000.0;
            m_dimensions.append(TaskDimension{quint64(i), dim, q});
            db.Execute("INSERT INTO series_task_dim VALUES (?1, ?2, ?3)", {qint64(i), dim, q});
        }
    }
    schedule.append(tasks);

    QVTTable fees = consult.tables().find(QStringLiteral("other_fee"));
    QVTRecordList feeRows = QVTRecordList::create();
    for (int i = 1; i <= m_size.fees; ++i) {
        QVTRecord f = fees.newRecord();
        f.setID64(quint64(i));
        const QDate plan = m_first.addDays(uniform(-20, m_size.days + 20));
        const QDate real = plan.addDays(uniform(-5, 15));
        const bool hasReal = uniform(0, 2) > 0;
        const double amount = uniform(1, 999999) / 100.0;
        // About 81 fees in 100 have type 2 with budget 1, the only pair oracleFees() adds up; the
        // rest must not show in its sums.
        const int type = uniform(0, 9) == 0 ? 1 : 2, budget = uniform(0, 9) == 0 ? 2 : 1;
        f.setAsString(QStringLiteral("code"), QStringLiteral("F%1").arg(i));
        f.setAsString(QStringLiteral("name"), QStringLiteral("fee"));
        f.setAsString(QStringLiteral("plan_pay_date"), iso(plan));
        if (hasReal)
            f.setAsString(QStringLiteral("real_pay_date"), iso(real));
        f.setAsFloat(QStringLiteral("contract_amount"), amount);
        f.setAsInteger(QStringLiteral("type"), type);
        f.setAsInteger(QStringLiteral("budget_type"), budget);
        feeRows.add(f);
        db.Execute("INSERT INTO series_fee VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                   {qint64(i), iso(plan), hasReal ? XSQLite::XSqlValue(iso(real)) : XSQLite::XSqlValue(), amount,
                    type, budget});
    }
    fees.append(feeRows);
    db.Execute("COMMIT");
}

// The spans of the tasks selected for the range: plan halves with both
// plan dates, real halves with a start and an end, given or, when empty,
// estimated by ordinal from the plan's working days. w counts the working
// days of a span.
static const char *const kSpans[] = {
    "DROP TABLE IF EXISTS temp.series_wd",
    "DROP TABLE IF EXISTS temp.series_span",
    "CREATE TEMP TABLE series_wd AS SELECT jd, d, rest, SUM(1 - rest) OVER (ORDER BY jd) AS o FROM series_day",
    "CREATE INDEX temp.series_wd_d ON series_wd (d)",
    "CREATE INDEX temp.series_wd_jd ON series_wd (rest, jd)",
    "CREATE INDEX temp.series_wd_o ON series_wd (o, rest)",
    "CREATE TEMP TABLE series_span AS"
    " WITH sel AS (SELECT * FROM series_task WHERE state IN (1, 2) AND ("
    "  (ps_text >= ?1 AND ps_text < ?3) OR (pe_text >= ?1 AND pe_text < ?3) OR (ps_text <= ?1 AND pe_text >= ?2) OR"
    "  (rs_text >= ?1 AND rs_text < ?3) OR (re_text >= ?1 AND re_text < ?3) OR (rs_text <= ?1 AND re_text >= ?2))),"
    " ord AS (SELECT t.id, t.amount / 10000.0 AS a, ps.jd AS ps, pe.jd AS pe, rs.jd AS rs, re.jd AS re,"
    "  rs.o AS ors, rs.rest AS rrs, re.o AS ore, pe.o - ps.o + 1 - ps.rest AS wp FROM sel t"
    "  JOIN series_wd ps ON ps.d = t.ps LEFT JOIN series_wd pe ON pe.d = t.pe"
    "  LEFT JOIN series_wd rs ON rs.d = t.rs LEFT JOIN series_wd re ON re.d = t.re)"
    " SELECT id, a, 1 AS plan, ps AS s, pe AS e, wp AS w FROM ord WHERE pe IS NOT NULL"
    " UNION ALL SELECT id, a, 0, rs, re, ore - ors + 1 - rrs FROM ord WHERE rs IS NOT NULL AND re IS NOT NULL"
    " UNION ALL SELECT o.id, o.a, 0, o.rs, CASE WHEN o.wp <= 1 THEN o.rs ELSE x.jd END,"
    "  CASE WHEN o.wp <= 1 THEN 1 - o.rrs ELSE o.wp - o.rrs END FROM ord o"
    "  LEFT JOIN series_wd x ON x.rest = 0 AND x.o = o.ors + o.wp - 1"
    "  WHERE o.rs IS NOT NULL AND o.re IS NULL AND o.pe IS NOT NULL",
};

// Rebuilds the temporary span tables for this range, then spreads the spans over the days. In
// series_wd, o is the running count of working days, so a span has o(end) - o(start) + 1 -
// rest(start) of them. If o is 5 on Friday and Saturday and 6 on Monday, Friday to Monday gives 6
// - 5 + 1 - 0 = 2, and Saturday to Monday 6 - 5 + 1 - 1 = 1.
SeriesDays SeriesDataSet::oracleDaily(XSQLite::XSqlDatabase &db, const QDate &from, const QDate &to)
{
    SeriesDays out;
    const std::vector<XSQLite::XSqlValue> args{iso(from), iso(to), iso(to.addDays(1))};
    for (const char *sql : kSpans)
        db.Execute(sql, std::string(sql).find("?1") != std::string::npos ? args : std::vector<XSQLite::XSqlValue>{});
    // A day's share is a / w with w taken over the whole span, not just the part in the range: a
    // task of 10 working days with 2 of them in the range adds two tenths. Spans without a working
    // day are left out, which also avoids a division by zero.
    const std::string days = "SELECT wd.d, sp.plan, SUM(sp.a / sp.w), COUNT(*) FROM series_span sp"
                             " JOIN series_wd wd ON wd.jd >= max(sp.s, ?1) AND wd.jd <= min(sp.e, ?2) AND wd.rest = 0"
                             " WHERE sp.w > 0 GROUP BY wd.d, sp.plan";
    const std::vector<XSQLite::XSqlValue> range{qint64(from.toJulianDay()), qint64(to.toJulianDay())};
    for (const XSQLite::XSqlRecord &r : db.Query(days, range)) {
        SeriesDay &day = (r.GetValue(1).AsInteger() ? out.plan : out.real)[QDate::fromString(r.GetValue(0).AsQString(), Qt::ISODate)];
        day.amount = r.GetValue(2).AsDouble();
        day.tasks = r.GetValue(3).AsInteger();
    }
    // A query of its own, since joining the dimensions above would count a task's amount once per
    // dimension.
    const std::string dims = "SELECT wd.d, sp.plan, td.dim, SUM(td.q / sp.w) FROM series_span sp"
                             " JOIN series_task_dim td ON td.task = sp.id"
                             " JOIN series_wd wd ON wd.jd >= max(sp.s, ?1) AND wd.jd <= min(sp.e, ?2) AND wd.rest = 0"
                             " WHERE sp.w > 0 GROUP BY wd.d, sp.plan, td.dim";
    for (const XSQLite::XSqlRecord &r : db.Query(dims, range))
        (r.GetValue(1).AsInteger() ? out.plan : out.real)[QDate::fromString(r.GetValue(0).AsQString(), Qt::ISODate)]
            .dimensions[r.GetValue(2).AsInteger()] = r.GetValue(3).AsDouble();
    return out;
}

// Both sums run up to, but not including, the day after the end; ISO text sorts in date order.
// Unlike the daily amounts they are not divided by 10000. Each SUM returns a row even without
// matching fees, so keys 1 and 2 are both set.
QMap<int, double> SeriesDataSet::oracleFees(XSQLite::XSqlDatabase &db, const QDate &from, const QDate &to)
{
    QMap<int, double> out;
    const std::vector<XSQLite::XSqlValue> args{iso(from), iso(to.addDays(1))};
    for (const XSQLite::XSqlRecord &r :
         db.Query("SELECT 1, SUM(amount) FROM series_fee WHERE type = 2 AND budget = 1 AND plan >= ?1 AND plan < ?2"
                  " UNION ALL SELECT 2, SUM(amount) FROM series_fee WHERE type = 2 AND budget = 1 AND real IS NOT NULL"
                  " AND real >= ?1 AND real < ?2",
                  args))
        out.insert(r.GetValue(0).AsInteger(), r.GetValue(1).AsDouble());
    return out;
}

SeriesDays SeriesDataSet::readDaily(QVTModel model)
{
    SeriesDays out;
    const QVTTable info = model.findTable(QStringLiteral("DB"), QStringLiteral("ScheduleInfo"));
    const QVTTable bq = model.findTable(QStringLiteral("DB"), QStringLiteral("ScheduleBQRes"));
    // Points at values inside out. Later insertions leave QMap values where they are, but copying
    // out while these pointers are in use could detach the maps.
    QHash<quint64, SeriesDay *> byId;
    for (int i = 0; i < info.recordCount(); ++i) {
        const QVTRecord r = info.records(i);
        if (r.asString(QStringLiteral("ScheduleID")) != QLatin1String("111"))
            continue;
        const bool plan = r.asBoolean(QStringLiteral("IsHasPlanDate"));
        const QDate d =
            qvt::dayNumberToDateTime(r.asFloat(plan ? QStringLiteral("PDate") : QStringLiteral("RDate"))).date();
        SeriesDay &day = (plan ? out.plan : out.real)[d];
        day.amount += r.asFloat(plan ? QStringLiteral("PAmount") : QStringLiteral("RAmount"));
        byId.insert(r.id64(), &day);
    }
    for (int i = 0; i < bq.recordCount(); ++i) {
        const QVTRecord r = bq.records(i);
        // Quantities whose row was not taken above, such as those of another ScheduleID, find no
        // day and are skipped.
        if (SeriesDay *day = byId.value(r.asUInt64(QStringLiteral("ScheduleInfoID")), nullptr))
            day->dimensions[r.asInteger(QStringLiteral("DimensionID"))] += r.asFloat(QStringLiteral("Quantity"));
    }
    return out;
}

} // namespace quantitydata
