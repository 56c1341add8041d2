/*
 * Connects the viewers' service interface to the schedule code: plan tasks, movies, states, id
 * sets and the VR export. The object keeps no data; each call fetches the current project or
 * singleton and passes the work on.
 */
#include "Sim4DViewerServices.h"

#include "VrDataExport.h"

#include <CurrentSchedulePlan.h>
#include <MirelProject.h>
#include <MovieBase.h>
#include <ScheduleHelpers.h>
#include <ScheduleMovie.h>
#include <ScheduleStateManager.h>
#include <SimModelViewer.h>

void Sim4DViewerServices::ensureInstalled()
{
    // A function-local static lives until the program ends, so the installed pointer stays valid.
    // Services that are already installed are left in place.
    static Sim4DViewerServices services;
    if (!SimViewerServices::instance())
        SimViewerServices::install(&services);
}

QVTRecordList Sim4DViewerServices::currentPlanTasks()
{
    MirelProject *project = MirelProject::instance();
    // Without a project the table is null, and the caller gets an empty list.
    const QVTTable schedule = project ? project->table(QStringLiteral("schedule")) : QVTTable();
    if (schedule.isNull())
        return {};
    return schedule.createRecordList(CurrentSchedulePlan::instance()->filterText());
}

SimMovie *Sim4DViewerServices::createScheduleMovie(SimModelViewer *viewer, const QVTRecord &task)
{
    return new ScheduleMovie(viewer, task);
}

SimMovie *Sim4DViewerServices::createFeatureMovie(SimModelViewer *viewer, const QVTRecord &row)
{
    // The leading :: is needed: the plain name would find this member and call itself without end.
    // The same holds for idSetFromField.
    return ::createFeatureMovie(viewer, row);
}

void Sim4DViewerServices::reloadStates()
{
    ScheduleStateManager::instance()->reload();
}

QSet<quint64> Sim4DViewerServices::idSetFromField(const QVTRecord &record, const QString &field)
{
    return ::idSetFromField(record, field);
}

void Sim4DViewerServices::exportVrData(SimModelViewer *viewer)
{
    VrDataExport::exportViewer(viewer);
}
