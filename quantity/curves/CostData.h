#pragma once
// The cost-data source of the fund curve: per task, the related elements
// with their bill relation records of the cost model; the tasks of a
// range; the relation amounts spread into periods. Headless.
#include <Edo.h>

#include <QDate>
#include <QHash>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVTRecord.h>
#include <QVTRecordList.h>
#include <QVTTable.h>
#include <QVector>

#include <functional>

class EdoManager;
class EngineProgress;

struct ElementCostEntry
{
    Edo *edo = nullptr;
    QMap<quint64, QVTRecord> edoRelations;
    QMap<quint64, QVTRecord> barRelations;
};

using TaskElements = QMap<quint64, QVector<ElementCostEntry>>;
// Period key -> (plan, real) in 万元.
using PeriodValues = QMap<QString, QPair<double, double>>;

namespace curves {

// The id of the element a piece was cut from, else the element's own id.
EDOID originElementId(const Edo *edo);

// Element types left out of the cost data: 50000 and 20000..20999.
bool skippedElementType(qint64 typeId);

// Relation records by edo_id, each element's by record id.
using RelationIndex = QHash<quint64, QMap<quint64, QVTRecord>>;
// Every record of the table filed under its edo_id; progress (may be null)
// is kept alive on long tables.
RelationIndex indexRelations(const QVTTable &table, EngineProgress *progress = nullptr);
// Empties the index piece by piece, keeping progress (may be null) alive:
// freeing a large index at once would leave the window without updates.
void releaseRelations(RelationIndex &index, EngineProgress *progress);

// For each task in order (progress steps once per task) whose display plan
// does not have plan_type 2: each element of its schedule_edo rows that the
// manager knows, types 50000 and 20000..20999 left out, then each of the
// element's children.
void forEachTaskElement(const QVTRecordList &tasks, EdoManager *manager, EngineProgress *progress,
                        const std::function<void(const QVTRecord &task, Edo *edo)> &visit);

// Files every relation record under its edo_id, then gives each task the
// entries of its related elements (and their children) that have any.
// Tasks whose display plan has plan_type 2 are left out.
// progress (may be null) steps once per task.
TaskElements collectCostEntries(const QVTRecordList &tasks, const QVTTable &edoRelations, const QVTTable &barRelations,
                                EdoManager *manager, EngineProgress *progress = nullptr);

// Sum of bq_amount times the element's cut ratio over the task's entries.
double taskRelationAmount(const QVector<ElementCostEntry> &entries);

// The filter of table "schedule" for the tasks whose plan or real period
// overlaps start..end.
QString scheduleRangeFilter(const QDate &start, const QDate &end, const QString &planFilter);
// The "schedule" tasks of the range in the current plan; with wholeSpan the
// range first becomes the related tasks' span (left as it is, with no
// tasks, when that has no dates). Empty without a range.
QVTRecordList curveTasksInRange(bool wholeSpan, int costSource, QDate &rangeStart, QDate &rangeEnd);

// The periods a quantity of start..end falls into: by start date (computeMode
// other than 1) the start's period once with parts 1; else each calendar
// day of start..end inside rangeStart..rangeEnd with parts the number of
// days of start..end (nothing when end is before start).
void spreadOverPeriods(const QDate &start, const QDate &end, int computeMode, int dateType, const QDate &rangeStart,
                       const QDate &rangeEnd, const std::function<void(const QString &key, double parts)> &add);

// Books the amount (万元) of start..end into the plan or real sums.
void spreadCostData(PeriodValues &values, bool plan, double amount, const QDate &start, const QDate &end,
                    int computeMode, int dateType, const QDate &rangeStart, const QDate &rangeEnd);

// The days whose periods the spreading books into: rangeStart..rangeEnd,
// widened by start date (computeMode other than 1) to the plan and real
// starts of the dated tasks that hasEntries accepts (by record id).
void bookedSpan(const QVTRecordList &tasks, int computeMode, const std::function<bool(quint64)> &hasEntries,
                QDate &first, QDate &last);

// The keys in the order of their sort keys.
QStringList orderedPeriodKeys(const PeriodValues &values);

struct TaskDates
{
    QDate planStart, planEnd, realStart, realEnd;
    bool hasPlan() const { return planStart.isValid() && planEnd.isValid(); }
    bool hasReal() const { return realStart.isValid() && realEnd.isValid(); }
};
TaskDates taskDates(const QVTRecord &task);

// The whole span of the own-engine curve: the grand span of the single
// schedule_option record against the real starts, moved earlier by the
// first payments of the other fees. False when either end is invalid.
bool wholeScheduleSpan(const QVTTable &scheduleOption, const QVTTable &schedule, const QVTTable &otherFee, QDate &start,
                       QDate &end);

} // namespace curves
