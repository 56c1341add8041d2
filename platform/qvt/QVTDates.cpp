/*
 * Converts between Qt dates and times and day numbers, whose fraction is the share of a day's
 * 86,400,000 milliseconds that has passed. The way back runs through dayNumberToParts, which
 * splits and rounds; dayNumberToDateTime and dayNumberToText both build on it. Text is read by
 * trying the ten-character date first and the date-time forms after it. No state is kept beyond
 * the constant epoch.
 */
#include "QVTDates.h"

#include <QLocale>
#include <cmath>

namespace qvt {

// Day 0. With it 1900-01-01 is day 2 and 1970-01-01 is day 25569, which kUnixEpochDayNumber has to
// match.
static const QDate kEpoch(1899, 12, 30);

double dateToDayNumber(const QDate &d)
{
    return double(kEpoch.daysTo(d));
}

double dateTimeToDayNumber(const QDateTime &dt)
{
    const QTime t = dt.time();
    const double frac = (t.msecsSinceStartOfDay()) / 86400000.0;
    return double(kEpoch.daysTo(dt.date())) + frac;
}

double wallMSecsToDayNumber(qint64 msecs)
{
    constexpr qint64 kDay = 86400000;
    qint64 days = msecs / kDay;
    qint64 ofDay = msecs % kDay;
    // Division truncates toward zero, so a time before 1970 leaves a negative remainder. For -1
    // ms, days 0 and rest -1 become days -1 and rest 86399999, the last millisecond of day 25568.
    if (ofDay < 0) {
        ofDay += kDay;
        --days;
    }
    return double(days + kUnixEpochDayNumber) + double(ofDay) / 86400000.0;
}

bool dayNumberToParts(double dayNumber, QDate *date, QTime *time, bool wholeSeconds)
{
    if (!std::isfinite(dayNumber) || std::fabs(dayNumber) > 4.0e6)
        return false;
    // Rounding down, not toward zero, keeps the time of day positive: -1.25 is day -2 at 18:00.
    double day = std::floor(dayNumber);
    qint64 msecs = qint64(std::llround((dayNumber - day) * 86400000.0));
    if (wholeSeconds)
        msecs = (msecs + 500) / 1000 * 1000;
    // Rounding can fill up the day: 0.999999 in whole seconds gives 86400000, which QTime can't
    // hold, so it becomes midnight of the next day.
    if (msecs >= 86400000) {
        day += 1;
        msecs -= 86400000;
    }
    *date = kEpoch.addDays(qint64(day));
    *time = QTime::fromMSecsSinceStartOfDay(int(msecs));
    return date->isValid();
}

QDateTime dayNumberToDateTime(double dayNumber)
{
    QDate date;
    QTime time;
    return dayNumberToParts(dayNumber, &date, &time, false) ? QDateTime(date, time) : QDateTime();
}

QString formatDateAndTime(const QDate &date, const QTime &time, const QString &format)
{
    // The values carry no zone: written as they stand, without asking the
    // system for local time (a file look-up per call).
    return QDateTime(date, time, Qt::UTC).toString(format);
}

QString isoDayText(const QDate &date)
{
    int y = 0, m = 0, d = 0;
    date.getDate(&y, &m, &d);
    // The buffer below has room for exactly four year digits, so other years and invalid dates go
    // through Qt.
    if (!date.isValid() || y < 1000 || y > 9999)
        return date.toString(QStringLiteral("yyyy-MM-dd"));
    QString out(10, QLatin1Char('-'));
    QChar *c = out.data();
    auto put = [](QChar *at, int value, int digits) {
        for (int k = digits - 1; k >= 0; --k, value /= 10)
            at[k] = QLatin1Char(char('0' + value % 10));
    };
    put(c, y, 4);
    put(c + 5, m, 2);
    put(c + 8, d, 2);
    return out;
}

QDate isoDayFromText(const QString &text)
{
    // The plain form read here; every other is left to Qt.
    if (text.size() == 10 && text.at(4) == QLatin1Char('-') && text.at(7) == QLatin1Char('-')) {
        const QChar *c = text.constData();
        int parts[3] = {0, 0, 0};
        const int from[3] = {0, 5, 8}, to[3] = {4, 7, 10};
        bool digits = true;
        for (int p = 0; p < 3 && digits; ++p)
            for (int k = from[p]; k < to[p] && digits; ++k) {
                const ushort u = c[k].unicode();
                digits = u >= '0' && u <= '9';
                parts[p] = parts[p] * 10 + (u - '0');
            }
        // Digits that form no real date, such as month 13, give an invalid QDate here without a
        // second try by Qt.
        if (digits)
            return QDate(parts[0], parts[1], parts[2]);
    }
    return QDate::fromString(text, Qt::ISODate);
}

QString dayNumberToText(double dayNumber)
{
    QDate date;
    QTime time;
    if (!dayNumberToParts(dayNumber, &date, &time))
        return QString();
    if (time == QTime(0, 0))
        return isoDayText(date);
    return QDateTime(date, time).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

bool textToDayNumber(const QString &text, double *dayNumber)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    // A ten-character text that is no valid date still goes on to the date-time forms.
    if (t.size() == 10) {
        const QDate d = isoDayFromText(t);
        if (d.isValid()) {
            *dayNumber = dateToDayNumber(d);
            return true;
        }
    }
    QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    if (!dt.isValid())
        dt = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd hh:mm"));
    if (!dt.isValid())
        return false;
    *dayNumber = dateTimeToDayNumber(dt);
    return true;
}

QString floatToText(double v)
{
    // Also true for negative zero, which is thus written without its sign.
    if (v == 0)
        return QStringLiteral("0");
    // Whole numbers are written out in full, so 1000000 doesn't turn into "1e+06"; below 1e15 the
    // cast to qint64 is exact.
    if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 1e15)
        return QString::number(qint64(v));
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

} // namespace qvt
