/*
 * Supplies the month rows of the hand-kept capital table and the figures in them. monthsBetween
 * lists the months, realAmountOfMonth sums what was approved or paid in one, and capitalMonthRow
 * turns such a sum into a new record. recomputeCapitalTotals derives balances and running totals
 * from the current amounts, so it has to run again after rows are added or amounts change.
 * planDateRange reads the schedule's outer plan dates.
 */
#include "ManualCapital.h"

#include "CurvePeriods.h"

#include <QDateTime>
#include <QVTView.h>

#include <algorithm>

namespace curves {

// Both ends count as whole months: 15 January to 2 March gives the first of January, February and
// March. Stepping from the first of a month also avoids addMonths shortening a day such as the
// 31st. An invalid date, or an end in an earlier month, gives an empty list.
QVector<QDate> monthsBetween(const QDate &from, const QDate &to)
{
    QVector<QDate> out;
    if (!from.isValid() || !to.isValid())
        return out;
    const QDate last = firstOfMonth(to);
    for (QDate m = firstOfMonth(from); m <= last; m = m.addMonths(1))
        out.append(m);
    return out;
}

namespace {

// The text must include the time; a bare date doesn't parse and so belongs to no month.
bool inMonth(const QString &dateTime, const QDate &month)
{
    const QDateTime t = QDateTime::fromString(dateTime, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    return t.isValid() && t.date().year() == month.year() && t.date().month() == month.month();
}

} // namespace

double realAmountOfMonth(const QDate &day, const QVTTable &contracts, const QVTTable &measurements,
                         const QVTTable &extensions)
{
    if (!day.isValid())
        return 0.0;
    const QDate month = firstOfMonth(day);
    double approved = 0.0, paid = 0.0, extended = 0.0;
    if (!contracts.isNull() && !measurements.isNull()) {
        // Measurements by contract id, read once.
        QHash<quint64, QVector<QVTRecord>> byContract;
        for (int i = 0; i < measurements.recordCount(); ++i) {
            const QVTRecord m = measurements.records(i);
            byContract[m.asUInt64(QStringLiteral("consult_contract_id"))].append(m);
        }
        for (int i = 0; i < contracts.recordCount(); ++i) {
            const QVTRecord c = contracts.records(i);
            // The contract's category decides which field of its measurements counts:
            // approved_amount for 3, current_payment for the rest. Measurements whose contract
            // isn't in the table are left out.
            const bool approvedCounts = c.asInteger(QStringLiteral("contract_category")) == 3;
            for (const QVTRecord &m : byContract.value(c.id64())) {
                if (!inMonth(m.asString(QStringLiteral("measure_date")), month))
                    continue;
                if (approvedCounts)
                    approved += m.asFloat(QStringLiteral("approved_amount"));
                else
                    paid += m.asFloat(QStringLiteral("current_payment"));
            }
        }
    }
    // Extensions count even when the contract or measurement table is null.
    if (!extensions.isNull())
        for (int i = 0; i < extensions.recordCount(); ++i) {
            const QVTRecord e = extensions.records(i);
            if (inMonth(e.asString(QStringLiteral("pay_date")), month))
                extended += e.asFloat(QStringLiteral("amount"));
        }
    return approved + paid + extended;
}

// Start and end are set independently and keep the caller's values when no usable date is found,
// so initialise them before the call.
void planDateRange(const QVTTable &schedule, QDate &start, QDate &end)
{
    if (schedule.isNull())
        return;
    QVTView starts = schedule.createView(QStringLiteral("isNull(start_date_plan)=false"));
    starts.sort(QStringLiteral("start_date_plan"));
    if (starts.recordCount() > 0) {
        const QDate d = isoDate(starts.records(0).asString(QStringLiteral("start_date_plan")));
        if (d.isValid())
            start = d;
    }
    QVTView ends = schedule.createView(QStringLiteral("isNull(end_date_plan)=false"));
    ends.sort(QStringLiteral("end_date_plan"));
    if (ends.recordCount() > 0) {
        const QDate d = isoDate(ends.records(ends.recordCount() - 1).asString(QStringLiteral("end_date_plan")));
        if (d.isValid())
            end = d;
    }
}

// The record is returned without being appended here. Plan amount, balances and totals are left
// unset; recomputeCapitalTotals fills in the latter two once the row is in the table.
QVTRecord capitalMonthRow(const QVTTable &capital, const QDate &month, double realAmount)
{
    QVTRecord r = capital.newRecord();
    r.setAsString(QStringLiteral("schedule_date"), firstOfMonth(month).toString(QStringLiteral("yyyy-MM-dd")));
    r.setAsString(QStringLiteral("input_time"), monthLabel(month));
    r.setAsString(QStringLiteral("unit"), QStringLiteral("万元"));
    r.setAsFloat(QStringLiteral("current_real_amount"), realAmount);
    return r;
}

void recomputeCapitalTotals(QVTTable capital)
{
    if (capital.isNull())
        return;
    QVector<QVTRecord> rows;
    for (int i = 0; i < capital.recordCount(); ++i)
        rows.append(capital.records(i));
    // Sorts a separate list, so the table's own order stays as it is. Dates written as yyyy-MM-dd
    // sort correctly as text, and the stable sort keeps rows of one date in table order.
    std::stable_sort(rows.begin(), rows.end(), [](const QVTRecord &a, const QVTRecord &b) {
        return a.asString(QStringLiteral("schedule_date")) < b.asString(QStringLiteral("schedule_date"));
    });
    double plan = 0.0, real = 0.0;
    for (QVTRecord r : rows) {
        const double p = r.asFloat(QStringLiteral("current_plan_amount"));
        const double v = r.asFloat(QStringLiteral("current_real_amount"));
        plan += p;
        real += v;
        // Writes only real changes, but fills a null field even if it reads equal to the value, so
        // a total of 0 is stored too. Plan 100 and 50 with real 80 and 90 give balances of -20 and
        // 40, and accumulated balances of -20 and 20.
        auto set = [&r](const char *field, double value) {
            const QString name = QString::fromLatin1(field);
            if (r.asFloat(name) != value || r.dataIsNull(name))
                r.setAsFloat(name, value);
        };
        set("accumulate_plan_amount", plan);
        set("accumulate_real_amount", real);
        set("current_balance", v - p);
        set("accumulate_balance", real - plan);
    }
}

} // namespace curves
