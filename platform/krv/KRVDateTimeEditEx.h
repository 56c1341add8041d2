#pragma once
// Date-time edit with a calendar pop-up and a display format.
#include <QDateTimeEdit>

class KRVDateTimeEditEx : public QDateTimeEdit
{
    Q_OBJECT
public:
    explicit KRVDateTimeEditEx(QWidget *parent = nullptr);
    KRVDateTimeEditEx(const QString &displayFormat, bool calendarPopup, QWidget *parent = nullptr);
};
