#include "QVTDates.h"

#include <QLocale>
#include <cmath>

namespace qvt {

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

bool dayNumberToParts(double dayNumber, QDate *date, QTime *time)
{
    if (!std::isfinite(dayNumber) || std::fabs(dayNumber) > 4.0e6)
        return false;
    double day = std::floor(dayNumber);
    qint64 msecs = qint64(std::llround((dayNumber - day) * 86400000.0));
    msecs = (msecs + 500) / 1000 * 1000; // whole seconds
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
    return dayNumberToParts(dayNumber, &date, &time) ? QDateTime(date, time) : QDateTime();
}

QString formatDateAndTime(const QDate &date, const QTime &time, const QString &format)
{
    // The values carry no zone: written as they stand, without asking the
    // system for local time (a file look-up per call).
    return QDateTime(date, time, Qt::UTC).toString(format);
}

QString dayNumberToText(double dayNumber)
{
    const QDateTime dt = dayNumberToDateTime(dayNumber);
    if (!dt.isValid())
        return QString();
    if (dt.time() == QTime(0, 0))
        return dt.date().toString(QStringLiteral("yyyy-MM-dd"));
    return dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

bool textToDayNumber(const QString &text, double *dayNumber)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    if (t.size() == 10) {
        const QDate d = QDate::fromString(t, Qt::ISODate);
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
    if (v == 0)
        return QStringLiteral("0");
    if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 1e15)
        return QString::number(qint64(v));
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

} // namespace qvt
