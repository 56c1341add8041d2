/*
 * Supplies two constructors: one keeps QDateTimeEdit's defaults, the other sets format and
 * calendar pop-up.
 */
#include "KRVDateTimeEditEx.h"

KRVDateTimeEditEx::KRVDateTimeEditEx(QWidget *parent) : QDateTimeEdit(parent) {}

KRVDateTimeEditEx::KRVDateTimeEditEx(const QString &displayFormat, bool calendarPopup, QWidget *parent)
    : QDateTimeEdit(parent)
{
    setDisplayFormat(displayFormat);
    setCalendarPopup(calendarPopup);
}
