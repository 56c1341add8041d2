#pragma once
// Day numbers of date-time fields: days since 1899-12-30, the fraction is
// the time of day.
#include <QDateTime>
#include <QString>

namespace qvt {
double dateTimeToDayNumber(const QDateTime &dt);
double dateToDayNumber(const QDate &d);
QDateTime dayNumberToDateTime(double dayNumber);
// The date and time of a day number; false when it is out of range.
bool dayNumberToParts(double dayNumber, QDate *date, QTime *time);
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
