/*
 * Turns days into the texts of their month, week or day period and puts such texts in order.
 * Sources name their periods differently, so periodAxis takes the naming as a function and walks
 * the range day by day. The functions share no state; those that name weeks go through isoWeek and
 * so agree on the week.
 */
#include "CurvePeriods.h"

#include <QPair>
#include <QSet>
#include <QVector>

#include <algorithm>

namespace curves {

int isoWeek(const QDate &day, int *year)
{
    int y = 0;
    // The week-year can differ from the calendar year: 2021-01-01 lies in week 53 of 2020.
    const int week = day.weekNumber(&y);
    if (year)
        *year = y;
    return week;
}

QString costDataKey(const QDate &day, int dateType)
{
    if (dateType == ByMonth)
        return QStringLiteral("%1年%2月").arg(day.year()).arg(day.month());
    if (dateType == ByWeek) {
        int year = 0;
        const int week = isoWeek(day, &year);
        return QStringLiteral("%1年第%2周").arg(year).arg(week);
    }
    return day.toString(QStringLiteral("yyyy-MM-dd"));
}

QString costDataSortKey(const QString &key)
{
    int p = key.indexOf(QStringLiteral("月"));
    if (p < 0)
        p = key.indexOf(QStringLiteral("周"));
    QString out = key;
    // In "2020年3月" p is 6 and position 4 holds 年, not a digit, so a 0 goes in at 5: "2020年03月".
    // "2020年12月" has a digit there, and day keys have neither 月 nor 周, so both stay unchanged.
    if (p > 1 && !key.at(p - 2).isDigit())
        out.insert(p - 1, QLatin1Char('0'));
    return out;
}

QString detailPeriodLabel(const QDate &day, int dateType)
{
    if (dateType == ByMonth)
        return QStringLiteral("%1年%2月").arg(day.year()).arg(day.month(), 2, 10, QLatin1Char('0'));
    if (dateType == ByWeek) {
        int year = 0;
        const int week = isoWeek(day, &year);
        return QStringLiteral("%1年第%2周").arg(year).arg(week, 2, 10, QLatin1Char('0'));
    }
    return day.toString(QStringLiteral("yyyy-MM-dd"));
}

QString monthLabel(const QDate &day)
{
    return QStringLiteral("%1年%2月").arg(day.year()).arg(day.month());
}

QDate firstOfMonth(const QDate &day)
{
    return day.isValid() ? QDate(day.year(), day.month(), 1) : QDate();
}

QDate isoDate(const QString &text)
{
    return QDate::fromString(text.left(10), Qt::ISODate);
}

QString periodAxisLabel(const QDate &day, int dateType)
{
    if (dateType == ByMonth)
        return day.toString(QStringLiteral("yyyy-MM"));
    if (dateType == ByWeek)
        return QStringLiteral("第%1周").arg(isoWeek(day, nullptr));
    return day.toString(QStringLiteral("MM-dd"));
}

PeriodAxis periodAxis(const QDate &first, const QDate &last, int dateType,
                      const std::function<QString(const QDate &)> &keyOf)
{
    PeriodAxis axis;
    if (!first.isValid() || !last.isValid() || first > last)
        return axis;
    QSet<QString> met;
    for (QDate day = first; day <= last; day = day.addDays(1)) {
        const QString key = keyOf(day);
        // A key already met adds nothing, so keys and labels keep the same length: with month
        // keys, 2024-01-30 to 2024-02-02 gives two of each.
        if (met.contains(key))
            continue;
        met.insert(key);
        axis.keys << key;
        axis.labels << periodAxisLabel(day, dateType);
    }
    return axis;
}

QStringList orderedKeys(const QStringList &keys)
{
    QVector<QPair<QString, QString>> sorted;
    sorted.reserve(keys.size());
    // Sorts by padded copies but returns the original keys; as plain text "2020年10月" would come
    // before "2020年2月".
    for (const QString &key : keys)
        sorted.append({costDataSortKey(key), key});
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList out;
    for (const auto &k : sorted)
        out << k.second;
    return out;
}

} // namespace curves
