#pragma once
// The viewport services of the 4D simulation: the current plan's tasks,
// the schedule and feature movies, the display-scheme cache and the VR
// data export.
#include <SimViewerServices.h>

#include <QString>
#include <QWidget>

#include <functional>

class Sim4DViewerServices : public SimViewerServices
{
public:
    // Installs the one instance unless services are installed already.
    static void ensureInstalled();

    QVTRecordList currentPlanTasks() override;
    SimMovie *createScheduleMovie(SimModelViewer *viewer, const QVTRecord &task) override;
    SimMovie *createFeatureMovie(SimModelViewer *viewer, const QVTRecord &row) override;
    void reloadStates() override;
    QSet<quint64> idSetFromField(const QVTRecord &record, const QString &field) override;
    void exportVrData(SimModelViewer *viewer) override;
};
