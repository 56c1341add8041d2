#pragma once
// The layer over the model viewer page's 3D view: record counters, the
// filter page, the record markers' switches, the detail area with one
// record panel at a time and the viewer's tool bar. A frameless
// translucent tool window that follows the viewer; on Wayland, where a
// window cannot place itself, a child widget over the viewer.
#include "MarkerPickTarget.h"
#include "OverlayCounters.h"
#include "RecordMarkers.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

class ComponentWidgetBase;
class ImageMarkerNode;
class QTimer;
class ViewerBase;
class ZyvViewerOverlayForm;

class ZyvViewerOverlay : public QWidget, public MarkerPickTarget
{
    Q_OBJECT
public:
    explicit ZyvViewerOverlay(QWidget *parent = nullptr);
    ~ZyvViewerOverlay() override;

    // The live overlay: parent of the record panels' pop-ups.
    static ZyvViewerOverlay *s_pInstance;

    ZyvViewerOverlayForm *form() const { return m_form; }

    void setFollowWidget(QWidget *widget);
    QWidget *followWidget() const { return m_follow; }
    void setViewer(ViewerBase *viewer);
    // Lays the overlay exactly over the followed widget when it is not there.
    void syncGeometry();
    bool isFilterPageShown() const;
    void setVisibleFloors(const QSet<quint64> &floors);
    // A click on a marker of the 3D view, or Escape (null).
    void markerPicked(ImageMarkerNode *marker);
    void onMarkerPicked(ImageMarkerNode *marker) override { markerPicked(marker); }

    void switchFilterPage(bool show);
    void showDetailPanel(ComponentWidgetBase *panel);
    int lightOffset() const { return m_pulse.offset(); }
    RecordMarkers &recordMarkers() { return m_markers; }
    // The family of "led.ttf" the counters use.
    QString ledFamily() const { return m_ledFamily; }
    // True where the overlay is a child widget rather than its own window.
    static bool isChildOverlay();

protected slots:
    void slotSelectionChanged();
    void slotElementQuantity();
    void slotFormManager();
    void slotDiscloureManager();
    void slotNodeModelManager();
    void slotCloseDetailUI();
    void slotExpand();
    void slotLightUpdate();
    void slotUpdateView();
    void slotCommentsManager();
    void slotQualityManager();
    void slotSafetyManager();
    void slotBlueprintProblem();
    void slotProjectFileManager();
    void slotSchemeManager();
    void slotProductSchedule();
    void slotBlueprint();
    void slotQuantitySafetyClicked();
    void slotProjectFile();
    void slotNodeModel();
    void slotIntegrate();
    void slotDisclosure();
    void slotIntegrationMark();
    void slotShowFilterWidget();
    void slotHideFilterWidget();
    void slotScheme();

private:
    void connectForm();
    void toggleMarkers(QObject *button, const QString &kind);
    bool ensureScene();

    ZyvViewerOverlayForm *m_form;
    QWidget *m_follow = nullptr;
    QTimer *m_lightTimer = nullptr;
    LightPulse m_pulse;
    QPointer<ViewerBase> m_viewer;
    RecordMarkers m_markers;
    QString m_ledFamily;
};
