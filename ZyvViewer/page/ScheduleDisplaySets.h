#pragma once
// The element sets the model viewer page draws by schedule state: elements
// no production task refers to, and elements of tasks not started yet.
#include <QList>
#include <QSet>

struct ScheduleDisplaySets
{
    QSet<quint64> unlinked;
    QSet<quint64> notStarted;
    bool isEmpty() const { return unlinked.isEmpty() && notStarted.isEmpty(); }
};

struct ScheduleTaskElements
{
    bool started = false;
    QList<quint64> elements;
};

// Every element starts unlinked; an element of any task leaves that set,
// and one of a task without a real start goes into the not-started set
// (even when another task of it has started).
ScheduleDisplaySets deriveScheduleSets(const QSet<quint64> &allElements, const QList<ScheduleTaskElements> &tasks);

// The tasks of the project's production plan category ("type=1") with
// their elements, after the plan's element relations are derived. False
// when the project has no such category.
bool readProductionTasks(QList<ScheduleTaskElements> &tasks);

// What a display-mode code does to an element set.
enum class ScheduleDisplayMode { Translucent = 0, Hidden = 1, Shown = 2 };
