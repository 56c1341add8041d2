#pragma once
// Element sets from schedule tasks, date ranges and id lists, with the
// working days of each element's task windows and the flow segments of
// the slices.
#include <Edo.h>

#include <QDate>
#include <QHash>
#include <QList>
#include <QMultiHash>
#include <QSet>
#include <QVTRecordList.h>

struct ElementWorkDays
{
    int daysInRange = 0;
    int totalDays = 0;
};

using ElementDaysMap = QHash<EDOID, ElementWorkDays>;
using ElementShareSums = QHash<EDOID, double>;
using SegmentMultiMap = QMultiHash<EDOID, quint64>;
using ElementSetMap = QHash<EDOID, Edo *>;

// A null task list: the tasks of the schedule overlapping the range.
void elementsInDateRange(QVTRecordList tasks, ElementDaysMap &days, SegmentMultiMap &segments, const QDate &from,
                         const QDate &to, bool usePlannedDates);
void taskElementDaysInRange(QVTRecordList tasks, ElementDaysMap &days, ElementShareSums &shares, const QDate &from,
                            const QDate &to, bool usePlannedDates);
void elementsWithDirectChildren(const ElementDaysMap &days, ElementSetMap &out, bool showProgress);
void elementsByIdsWithChildren(const QList<quint64> &ids, ElementSetMap &out, bool showProgress);
void taskElementShareSums(QVTRecordList tasks, ElementSetMap &out, ElementShareSums &shares);
void taskElementIds(QVTRecordList tasks, QList<quint64> &ids, SegmentMultiMap &segments);
void sliceSegments(const QSet<quint64> &sliceIds, SegmentMultiMap &out);
// The smallest start_date_plan (as a day number when it is a date text)
// of the element's tasks in schedule_edo; -1 without one.
double earliestPlannedStart(EDOID edoId);

class EngineProgress;
// While one is alive, earliestPlannedStart answers from every element's
// start, read in one pass over schedule_edo at its start (progress, may be
// null, pulsed); the schedule tables must not change meanwhile. A run
// inside another uses the outer one's.
class PlannedStartRun
{
public:
    explicit PlannedStartRun(EngineProgress *progress = nullptr);
    ~PlannedStartRun();
    PlannedStartRun(const PlannedStartRun &) = delete;
    PlannedStartRun &operator=(const PlannedStartRun &) = delete;

private:
    bool m_owner = false;
};

// The three-clause overlap filter of the range over plan or actual dates.
QString scheduleRangeFilter(const QDate &from, const QDate &to, bool usePlannedDates);
