#pragma once
// Task amounts of the fund curve (schedule.amount), the concrete test of
// the resource pre-calculation and the overall date span of the schedule.
#include "BillTotals.h"

#include <QDateTime>
#include <QMultiHash>
#include <QVTRecordList.h>

struct TaskElementShare
{
    EDOID edoId = 0;
    double share = 1.0;
};

using TaskElementShares = QMultiHash<quint64, TaskElementShare>;

class EngineProgress;

// The share of an element linked to a task: its percentage for a slice, 1
// for a whole element.
double taskElementShare(const Edo &edo);

// Writes amount of every task of the list: its elements (and their direct
// children) priced with their shares, plus its no-model amount. A task
// without display plan or with a display plan of plan_type 2 gets only
// its no-model amount. progress (may be null) advances one step per task.
void calcTaskAmounts(QVTRecordList tasks, const ElementSet &elements, const BillModelTotals &totals,
                     const TaskElementShares &shares, EngineProgress *progress = nullptr);

// The fund curve's preparation: every relation of a task that takes part
// in element pricing, in detail-row order (duplicates kept), and the set
// of the elements found in the index.
void collectTaskElementShares(const QVTRecordList &tasks, TaskElementShares &shares, ElementSet &elements);

// True when the task's display plan is set and has plan_type 2.
bool hasExcludedDisplayPlan(const QVTRecord &task);

// Type 1019 or 1021, or a "Material" property naming concrete.
bool isConcreteElement(const Edo *edo);

// Widens start and end to the schedule's earliest start and latest end;
// what stays null becomes the current date-time.
void scheduleDateSpan(QDateTime &start, QDateTime &end);
