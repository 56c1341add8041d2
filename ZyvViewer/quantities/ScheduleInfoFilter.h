#pragma once
// The filter of the element schedule information grid: the tasks related
// to the elements and all their ancestor tasks.
#include <QList>
#include <QString>
#include <QVTTable.h>

// "(false)" when no task is found, else " (id = N) " joined by "or". A
// missing task ends a walk, and so does a task already found (a cycle).
QString scheduleInfoFilter(const QVTTable &scheduleEdo, const QVTTable &schedule, const QList<quint64> &edoIds);
