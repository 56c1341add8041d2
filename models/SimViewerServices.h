#pragma once
// What a simulation viewport needs of the schedule and its players, which
// are built on the viewport: the modules that own them install one
// implementation. Without one the viewport shows no tasks.
#include <QSet>
#include <QString>
#include <QVTRecord.h>

class SimModelViewer;
class SimMovie;

class SimViewerServices
{
public:
    virtual ~SimViewerServices() = default;

    static SimViewerServices *instance();
    // The services stay the caller's; null takes them away.
    static void install(SimViewerServices *services);

    // The schedule rows of the current plan.
    virtual QVTRecordList currentPlanTasks() = 0;
    // The schedule movie of a task, which files the task's entries into the
    // viewer's element tracks.
    virtual SimMovie *createScheduleMovie(SimModelViewer *viewer, const QVTRecord &task) = 0;
    virtual SimMovie *createFeatureMovie(SimModelViewer *viewer, const QVTRecord &row) = 0;
    // Rereads the display schemes before a play.
    virtual void reloadStates() = 0;
    // The ids of a text field of decimal ids joined by ",".
    virtual QSet<quint64> idSetFromField(const QVTRecord &record, const QString &field) = 0;
    // Writes the viewport's VR data file (asks for the path).
    virtual void exportVrData(SimModelViewer *viewer) = 0;
};
