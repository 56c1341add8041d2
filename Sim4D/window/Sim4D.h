#pragma once
// The 4D simulation window: one scheme of viewports per opened simulation
// (shown in a stack), the schedule panel, the feature-animation manager,
// the element quantities, the two curves, the bill quantities, the element
// property panel and the tree of related elements in docks, under the
// simulation time line and the tool-button bar. A range chosen on the time
// line drives every dock; the play driver's ticks move a simulated
// date-time through the range (six ticks a day).
#include "Sim4DPanels.h"

#include <QDateTime>
#include <QHash>
#include <QMainWindow>
#include <QMap>
#include <QSet>
#include <QVTRecordList.h>
#include <QVTTable.h>
#include <TimeLineTypes.h>

#include <functional>
#include <memory>

class AnimationMangerWgt;
class EdoNode;
class EdoTreeView;
class KRVDockItem;
class QAction;
class ScheduleSegmentFilter;
class SchedulePlan;
class SimScheme;
class SimulateDriver;
class SimVideoRecording;
class Ui_Sim4D;

namespace Sim4DModule {
class SimDisplaySettingDlg;
}

using FLOORID = quint64;
using EDOID = quint64;

class Sim4D : public QMainWindow
{
    Q_OBJECT
public:
    explicit Sim4D(QWidget *parent = nullptr);
    // With the given panels in place of the program's own.
    Sim4D(QWidget *parent, Sim4DPanels panels);
    ~Sim4D() override;

    // Made before initWindow: the scheme of a simulation (a SimScheme by
    // default), the play driver (the process-wide one by default) and the
    // modal run of the display-settings dialog (exec() == Accepted).
    using SchemeFactory = std::function<SimScheme *(UINT64 simulationId)>;
    void setSchemeFactory(SchemeFactory factory) { m_schemeFactory = std::move(factory); }
    void setDriver(SimulateDriver *driver) { m_driver = driver; }
    using DisplaySettingRun = std::function<bool(Sim4DModule::SimDisplaySettingDlg &dialog)>;
    void setDisplaySettingRun(DisplaySettingRun run) { m_displaySettingRun = std::move(run); }
    // Called on each recording before it runs (its dialog, progress and
    // maker can be set there).
    using RecordingSetup = std::function<void(SimVideoRecording &recording)>;
    void setRecordingSetup(RecordingSetup setup) { m_recordingSetup = std::move(setup); }

    void initWindow();
    void loadSimulations();
    void reloadSimulations();
    void saveLayouts();

    SimScheme *currentScheme() const;
    UINT64 currentSimulationId() const;
    double speedFactor() const { return m_speedFactor; }
    int costSource() const { return m_costSource; }
    bool planDates() const { return m_planDates; }
    bool playEnded() const { return m_ended; }
    double playPosition() const { return m_playPos; }
    const QMap<UINT64, SimScheme *> &schemes() const { return m_schemes; }
    Ui_Sim4D *form() const { return ui; }
    KRVDockItem *dock(const QString &keyId) const { return m_docks.value(keyId); }
    SchedulePlan *schedulePlan() const { return m_schedulePlan; }
    AnimationMangerWgt *animationManager() const { return m_animationManager; }
    EdoTreeView *relatedEdoTree() const { return m_relateEdoTree; }
    const Sim4DPanels &panels() const { return m_panels; }
    SimulateDriver *driver() const { return m_driver; }

    void applyTimeRange(const QDate &start, const QDate &end);
    void refreshRelatedEdos();
    void refreshElementQuantity(const QDate &start, const QDate &end);
    void setToolButtonsEnabled(bool enabled);

    // Viewer command started for a feature type; empty outside 0 to 5.
    static QString commandNameOf(int featureType);
    // "%f,%f,%f_%f,%f,%f_%f,%f,%f": position, up, direction.
    static QString cameraText(const float position[3], const float up[3], const float direction[3]);
    // The time a range's end is shown at: 00:00 local of the date + 3600 ms.
    static qint64 shownTimeOf(const QDate &end);

signals:
    void sigDisplaySettingChanged(bool orderChanged);
    void sigSimulate(bool play);

public slots:
    void slotSimulationChanged(QAction *ac);
    void slotSimulationChanged(UINT64 id);
    void slotSimulationMgr();
    void slotTimeLineSelectionChanged(const QDateTime &startDate, const QDateTime &endDate, TimeLineDateType dateType);
    void slotAniIndicatorChangedChanged(const QDate &date);
    void slotLocateSimScheme();
    void slotSetTimeByMenu();
    void slotTimeLineModeChanged(TimeLineMode mode);
    void slotDateSliderChanged(int value);
    void slotDateTypeChanged(int index);
    void slotNewModelViewer();
    void slotCopyModelViewer(UINT64 id);
    void slotDelModelViewer(UINT64 id);
    void slotViewerProperty(UINT64 id);
    void slotSetCurViewer(UINT64 viewerId);
    void slotViewerFocusChanged(UINT64 viewerId);
    void slotChangeViewPoint(int index);
    void slotSelectNodes(QHash<UINT64, EdoNode *> &hashNodes);
    void slotHighLightEdos(const QHash<FLOORID, QSet<EDOID>> &hashEdos);
    void slotRelateChanged();
    void slotPlanReset();
    void slotNoModelRelateChanged();
    void slotCostSourceChanged(QAction *ac);
    void slotSyncEndUpdate();
    void slotSyncBeginUpdate();

    // Play.
    void slotSimulateBegin();
    void slotTick();
    void slotSimulateEnd();
    void slotPause();

    // Editing.
    void slotAddOrEditAnimation(UINT64 featureAnimationId, UINT64 parentId, int featureType = 0);
    void slotEditCameraAni(UINT64 featureAnimationId, const QDate &date);
    void slotDisplaySetting();
    void slotStateStyleChanged(int mode);

    // Output.
    void slotExportVedio();
    void slotScreenShot();
    void slotExportVrData();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildDocks();
    void prepareTimeLine();
    void connectAnimationManager();
    void connectDriver();
    void initCostSource();
    SimScheme *createScheme(UINT64 id);
    SimScheme *shownScheme() const;
    QVTRecord simulationRow(UINT64 id) const;
    void readSpeedFactor(const QVTRecord &row);
    void addSimulationActions();
    void addNewViewerAction();
    void selectAndEmit(const QDate &start, const QDate &end);
    void afterNewViewer(UINT64 id);
    void setIndicatorLink(bool on);
    QList<QWidget *> playDisabledWidgets() const;

    Ui_Sim4D *ui = nullptr;
    QVTTable m_simulations;
    QMap<UINT64, SimScheme *> m_schemes;
    double m_playPos = 0.0;
    QDateTime m_playStart;
    QDateTime m_playEnd;
    bool m_ended = true;
    double m_speedFactor = 1.0;
    bool m_planDates = true;
    bool m_handlesQuiet = false;
    std::unique_ptr<ScheduleSegmentFilter> m_collector;
    int m_costSource = 0;

    Sim4DPanels m_panels;
    SchedulePlan *m_schedulePlan = nullptr;
    AnimationMangerWgt *m_animationManager = nullptr;
    EdoTreeView *m_relateEdoTree = nullptr;
    QHash<QString, KRVDockItem *> m_docks;
    SchemeFactory m_schemeFactory;
    DisplaySettingRun m_displaySettingRun;
    RecordingSetup m_recordingSetup;
    SimulateDriver *m_driver = nullptr;
};
