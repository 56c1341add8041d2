#pragma once
// The hand-kept capital summary: one row per month in the consult table
// capital_summary, with the real amount of a month from the contract
// measurements and payments, and the running totals of the rows.
// Headless.
#include <QDate>
#include <QVTRecord.h>
#include <QVTTable.h>
#include <QVector>

namespace curves {

// The first day of every month from from's month to to's, inclusive.
QVector<QDate> monthsBetween(const QDate &from, const QDate &to);

// The real capital of the day's month in yuan: approved amounts of the
// measurements of category-3 contracts, current payments of the other
// contracts' measurements and the extended payments.
double realAmountOfMonth(const QDate &day, const QVTTable &contracts, const QVTTable &measurements,
                         const QVTTable &extensions);

// Earliest planned start and latest planned end of the tasks; an output
// is written only when its date is valid.
void planDateRange(const QVTTable &schedule, QDate &start, QDate &end);

// A new row for the month (not yet in the table).
QVTRecord capitalMonthRow(const QVTTable &capital, const QDate &month, double realAmount);

// Running plan and real totals and the balances (real minus plan) of all
// rows in schedule_date order.
void recomputeCapitalTotals(QVTTable capital);

} // namespace curves
