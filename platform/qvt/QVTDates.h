#pragma once
// Day numbers of date-time fields: days since 1899-12-30, the fraction is
// the time of day.
#include <QDateTime>
#include <QString>

namespace qvt {
double dateTimeToDayNumber(const QDateTime &dt);
double dateToDayNumber(const QDate &d);
// The date and time of a day number to the millisecond, the unit the
// writers above keep; invalid when the number is out of range.
QDateTime dayNumberToDateTime(double dayNumber);
// The date and time of a day number, to the nearest whole second (as texts
// showing seconds want it) or, with wholeSeconds false, millisecond; false
// when the number is not finite or beyond 4,000,000 days either side.
bool dayNumberToParts(double dayNumber, QDate *date, QTime *time, bool wholeSeconds = true);
// Days since 1970-01-01 00:00 counted from 1899-12-30.
constexpr qint64 kUnixEpochDayNumber = 25569;
// The day number of a wall-clock time given as milliseconds since
// 1970-01-01 00:00 of its own zone.
double wallMSecsToDayNumber(qint64 msecs);
// A date and time written in a QDateTime format, zone-free.
QString formatDateAndTime(const QDate &date, const QTime &time, const QString &format);
// "yyyy-MM-dd" when the time is midnight, else "yyyy-MM-ddTHH:mm:ss".
QString dayNumberToText(double dayNumber);
// The date as "yyyy-MM-dd", as QDate::toString with that format writes it.
QString isoDayText(const QDate &date);
// The date of a text as QDate::fromString(text, Qt::ISODate) reads it.
QDate isoDayFromText(const QString &text);
// Accepts "yyyy-MM-dd", ISO date-time and "yyyy-MM-dd hh:mm:ss".
bool textToDayNumber(const QString &text, double *dayNumber);
// Shortest text that reads back as the same double.
QString floatToText(double v);
}
