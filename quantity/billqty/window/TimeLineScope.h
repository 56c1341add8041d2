#pragma once
// The range of the 4D window's time line and the schedule rows that start
// in it, queried again only after the range changed.
#include <QDate>
#include <QVTRecordList.h>

struct TimeLineScope
{
    QDate start;
    QDate end;
    bool changed = false;
    QVTRecordList scheduleRows;

    // Marks the scope changed when a bound differs, or always with force.
    void set(const QDate &from, const QDate &to, bool force);
    // Queries again when changed; a shared handle of the rows.
    QVTRecordList schedules();
    void querySchedules();
};

// Rows of "schedule" whose planned (or real) start lies in the scope's
// range, both days included; empty when a bound is null.
QVTRecordList schedulesStartingIn(const TimeLineScope &scope, bool plan);
// The start-date filter over [from, to + 1 day).
QString scheduleStartFilter(const QDate &from, const QDate &to, bool plan);
