#pragma once
// Rules of the tracking plans: the order of a new plan and the
// dates written when one of a plan's two dates is edited.
#include <QDate>
#include <QString>
#include <QVariant>
#include <QVTTable.h>

namespace TrackPlanRules {

// One above the highest order_no of the table; 1 for an empty table.
int nextOrderNo(const QVTTable &plans);

// The date of a value the engine is about to write into a date field
// (a day number, a date or ISO text); invalid for null and bad values.
QDate dateOfValue(const QVariant &value);

// What to write when the start (editingStart) or the finish date becomes
// date, given the stored dates (invalid when empty). handled false: the
// engine writes the value itself; else start and finish are the dates to
// write (an invalid one is left alone).
struct DateWrites {
    bool handled = false;
    QDate start, finish;
};
DateWrites planDateWrites(bool editingStart, const QDate &date, const QDate &storedStart, const QDate &storedFinish);

} // namespace TrackPlanRules
