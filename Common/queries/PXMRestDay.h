#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QObject>

class QVTTable;

// The project's work calendar: single work dates, single rest dates and
// weekly rest days (1 Monday ... 7 Sunday), read from the first record of
// the calendar table. An empty calendar has no rest days.
class PXMRestDay : public QObject
{
    Q_OBJECT
public:
    PXMRestDay();
    ~PXMRestDay() override;

    // False when the handle is null (calendar kept) or the record lacks its
    // day start or end time (calendar left empty).
    bool loadFromTable(QVTTable table);

    // An invalid date is no rest day.
    bool isRestDay(const QDate &date);
    // Working days from the earlier to the later date, both included; 0
    // when either date is invalid.
    int workDayCount(const QDate &a, const QDate &b);

private:
    QList<QDate> m_workDates;
    QList<QDate> m_restDates;
    QList<int> m_restWeekdays;
    QHash<qint64, int> m_restCache;
    QHash<qint64, int> m_workCache;
};
