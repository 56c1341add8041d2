#pragma once
// Period texts of the fund curves. Weeks are ISO 8601 weeks labelled and
// ordered by their ISO week-year, so that the days of a week across the
// turn of the year share one period.
#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

namespace curves {

enum DateType { ByMonth = 1, ByWeek = 2, ByDay = 3 };

// The ISO week of the day; year receives its ISO week-year.
int isoWeek(const QDate &day, int *year);

// Keys of the cost-data curve: "2020年3月", "2020年第9周", "2020-03-05".
QString costDataKey(const QDate &day, int dateType);
// The key with a "0" before a one-digit month or week, for ordering only.
QString costDataSortKey(const QString &key);

// Cost-data keys in the text order of their sort keys (stable).
QStringList orderedKeys(const QStringList &keys);

// Labels of the fund detail rows: "2024年03月", "2024年第05周", "2024-03-05".
QString detailPeriodLabel(const QDate &day, int dateType);

// Month label "2020年5月" and the first day of the day's month.
QString monthLabel(const QDate &day);
QDate firstOfMonth(const QDate &day);

// An ISO date text (its first ten characters); null when it does not parse.
QDate isoDate(const QString &text);

// The chart's label of the period of the day: "03-04" by day, its ISO week
// "第10周" by week, "2024-03" by month.
QString periodAxisLabel(const QDate &day, int dateType);

// Every period of first..last in order: its key as a source names it
// (keyOf of its days; the days of one key make one period, labelled by
// the first of them in the range) and its chart label. Empty when either
// date is invalid or first is after last.
struct PeriodAxis
{
    QStringList keys;
    QStringList labels;
};
PeriodAxis periodAxis(const QDate &first, const QDate &last, int dateType,
                      const std::function<QString(const QDate &)> &keyOf);

} // namespace curves
