#pragma once
// The tasks and model elements of the window's range: the element set with
// direct children and the flow segments of the slices, computed again on
// first demand after the range or the date type changed.
#include <BillTotals.h>
#include <ElementSelection.h>
#include <SegmentShares.h>

#include <QDate>
#include <QVTRecordList.h>

struct ElementScope
{
    ElementScope();

    bool dirty = true;
    QVTRecordList schedules;
    CalcOptions calcOptions;
    SegmentMultiMap segments;
    ElementSet elementSet;
    QDate start;
    QDate end;

    // Keeps the rows except tasks of a display plan of type 2; a list
    // without rows behind it leaves the dirty mark as it was.
    void setSchedules(const QVTRecordList &rows, const QDate &from, const QDate &to);
    void update(bool plan);
    const ElementSet *elements(bool plan);
    const CalcOptions *options(bool plan);
    bool schedulesDiffer(const QVTRecordList &rows) const;
};
