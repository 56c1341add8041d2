#pragma once
// Creates, copies, updates and deletes simulations and their viewports in
// the current project's tables and announces every change.
#include <QDate>
#include <QObject>
#include <QString>
#include <QVTRecord.h>

Q_DECLARE_METATYPE(QVTRecord)

namespace Sim4DModule {

class Sim4DModuleQVTHandle : public QObject
{
    Q_OBJECT
public:
    static Sim4DModuleQVTHandle *instance();

signals:
    void sigSimulationAdd(quint64 idSimulation);
    void sigSimulationDel(quint64 idSimulation);
    void sigSimulationUpdate(quint64 idSimulation);
    void sigSimViewerAdd(quint64 idViewer);
    void sigSimViewerDel(quint64 idViewer);
    void sigSimViewerUpdate(quint64 idViewer);

public:
    // The new viewport row, with a transparency row per specialty and its
    // camera animation.
    Q_INVOKABLE QVTRecord CreateSimSchemeViewer(quint64 idSimulation, QString name);
    // The new simulation row with its first viewport "主视口".
    Q_INVOKABLE QVTRecord CreateSimScheme(const QString &sName, const int &nPlaySpan, const QDate &dateStart,
                                          const QDate &dateEnd);
    // A copy of the viewport in the simulation; null for an unknown id.
    Q_INVOKABLE QVTRecord CopySimSchemeViewer(quint64 idViewerSrc, quint64 idSimulationNew);
    // A copy of the simulation with all its viewports, without its layout;
    // null for an unknown id.
    Q_INVOKABLE QVTRecord CopySimScheme(quint64 idSimulationSrc, QString name);
    // Writes the values when any differs and fits the animations without a
    // task into the new range.
    Q_INVOKABLE void UpdateSimScheme(quint64 idSimulation, QString sName, int nPlaySpan, QDate dateStart, QDate dateEnd);
    Q_INVOKABLE void DeleteSimScheme(quint64 idSimulation);
    Q_INVOKABLE void DeleteSimViewer(quint64 idViewer);

    // Specialties without a transparency row.
    static bool skipsSpecialty(quint64 specialtyId) { return specialtyId == 20 || specialtyId == 100 || specialtyId == 999; }
    // The fitted range of an animation: clamped into [start, end].
    static void fitRange(const QDate &start, const QDate &end, QDate &rowStart, QDate &rowEnd);

private:
    Sim4DModuleQVTHandle() = default;
    QVTRecord copyViewer(quint64 idViewerSrc, quint64 idSimulationNew, bool sortAnimations);
};

} // namespace Sim4DModule
