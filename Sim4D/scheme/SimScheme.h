#pragma once
// One simulation shown through its viewports: one SimModelViewer per
// simulate_viewer row, each in a dock of one dock area whose arrangement is
// kept in the simulation row's "layout" ("ids,...;Base64(saveState)").
// The scheme tracks the current viewport, makes, copies and deletes
// viewports with their rows, and fans the 4D window's and the schedule
// panel's events out to every viewport in ascending id order.
#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QVTTable.h>
#include <vgx/CCamera.h>

#include <functional>

class EdoNode;
class KRVDockArea;
class KRVDockItem;
class ModelViewer;
class QAction;
class QImage;
class SimModelViewer;

namespace vgx {
class CImage;
}

using UINT64 = quint64;
using FLOORID = quint64;
using EDOID = quint64;

class SimScheme : public QMainWindow
{
    Q_OBJECT
public:
    explicit SimScheme(UINT64 simulationId, QWidget *parent = nullptr);
    ~SimScheme() override;

    UINT64 simulationId() const { return m_simulationId; }
    void reload();
    virtual void saveLayout();
    virtual QMap<UINT64, QAction *> viewerActions() const;
    virtual ModelViewer *currentViewer() const;
    UINT64 currentViewerId() const { return m_currentViewerId; }
    virtual void setCurrentViewer(UINT64 id);
    virtual void focusCurrentViewer();
    virtual void showAtTime(qint64 time);
    virtual void showViewerAtTime(UINT64 id, qint64 time);
    virtual void tick(qint64 time);
    virtual void beginSimulation();
    virtual void endSimulation();
    void setViewersDirty();
    virtual void changeStateType(int type);
    // Plays every drawn viewport to the time and pastes its off-screen
    // picture where its dock shows it (origin and scales: frame space).
    virtual void composeFrame(double time, QImage *frame, const QPoint *origin, double scaleX, double scaleY);
    virtual void refreshAfterSync();
    void addViewer(const QVTRecord &row, bool focus);
    void exportVrData();

    // The docks by viewport id.
    const QMap<UINT64, KRVDockItem *> &docks() const { return m_docks; }
    KRVDockArea *dockArea() const { return m_dockArea; }
    SimModelViewer *viewer(UINT64 id) const;
    // Default name: the prefix and one more than the largest number after
    // it among this simulation's viewports.
    QString nextViewerName(const QString &prefix) const;
    // What composeFrame renders a viewport with (off-screen by default).
    using FrameSource = std::function<vgx::CImage *(SimModelViewer *viewer, int width, int height)>;
    void setFrameSource(FrameSource source) { m_frameSource = std::move(source); }

signals:
    void sigSelectNodes(QHash<UINT64, EdoNode *> &hashNodes);
    void sigViewerFocusChanged(UINT64 viewerId);

public slots:
    void slotClicked(QWidget *widget);
    virtual void slotDeleteViewer(UINT64 id);
    virtual UINT64 slotCopyViewer(UINT64 id);
    virtual void slotViewerPropertySetting(UINT64 id);
    void slotHighLightEdos(QHash<FLOORID, QSet<EDOID>> hashEdos);
    void slotRelateChanged(QVTRecordList scheduleRecList);
    void slotPlanReset();
    void slotSelectTaskModel(QHash<FLOORID, QSet<EDOID>> edoList);
    void slotPlanDateChanged(QVTRecordList scheduleRecList);
    void slotPlanImporting();
    void slotDisplaySettingChanged(bool orderChanged);
    virtual UINT64 slotNewerSimulationViewer();
    void slotDockIsShow(bool bShow);
    virtual void slotChangeViewPoint(vgx::EnViewPoint vp, int index);

protected slots:
    void slotViewerPropertySetting();
    void slotDeleteViewer();
    void slotHideEdo();
    void slotCancedHide();

public:
    void setVisible(bool visible) override;

protected:
    // A scheme that reads no rows and makes no viewports (stand-ins built
    // on the scheme).
    struct Unloaded
    {
    };
    SimScheme(UINT64 simulationId, Unloaded, QWidget *parent = nullptr);

private:
    KRVDockItem *createViewerDock(const QVTRecord &row);
    void placeDockItem(KRVDockItem *item);
    bool restoreLayout();
    QString viewerTitle(const QVTRecord &row) const;
    QAction *makeToggleAction(KRVDockItem *item, UINT64 id, const QString &name);
    SimModelViewer *senderViewer() const;
    QVTRecord simulationRow() const;
    template <typename F> void forEachViewer(F f) const;

    QVTTable m_viewers;
    KRVDockArea *m_dockArea = nullptr;
    QMap<UINT64, KRVDockItem *> m_docks;
    UINT64 m_simulationId;
    QPointer<QWidget> m_lastClicked;
    UINT64 m_currentViewerId = 0;
    FrameSource m_frameSource;
};
