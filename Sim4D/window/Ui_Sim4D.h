#pragma once
// The form of the 4D window: the time line above the tool-button bar, the
// inner window with the dock area, the docks of the window's panels and the
// view actions that show and hide them.
#include <QList>
#include <QPair>
#include <QString>

class InstantPopupButton;
class KRVDockArea;
class KRVDockItem;
class QAction;
class QFrame;
class QMainWindow;
class QSlider;
class QStackedWidget;
class QToolButton;
class QWidget;
class SimulationToolBar;
class TimeLine;
class ViewPointComboBox;

class Ui_Sim4D
{
public:
    QWidget *centralwidget = nullptr;
    QWidget *m_toolbar = nullptr;
    TimeLine *m_timeLine = nullptr;
    QWidget *toolbtnbar = nullptr;
    InstantPopupButton *m_btnSimulation = nullptr;
    QToolButton *m_btnSimulationMgr = nullptr;
    QFrame *line = nullptr;
    InstantPopupButton *m_btnViewCtrl = nullptr;
    InstantPopupButton *m_btnMultiViewer = nullptr;
    QToolButton *m_btnDisplaySetting = nullptr;
    InstantPopupButton *m_CostSource = nullptr;
    QToolButton *m_btnExportVedio = nullptr;
    InstantPopupButton *m_btnTimeLineMode = nullptr;
    InstantPopupButton *m_stateStyle = nullptr;
    QFrame *line_2 = nullptr;
    SimulationToolBar *m_simToolbar = nullptr;
    QFrame *line_3 = nullptr;
    ViewPointComboBox *m_cbViewPoint = nullptr;
    QToolButton *m_btnViewPoint = nullptr;
    QFrame *line_4 = nullptr;
    QToolButton *m_btnScreenShot = nullptr;
    QToolButton *m_btnExportVrData = nullptr;
    QSlider *m_dateSlider = nullptr;

    QMainWindow *m_innerWindow = nullptr;
    KRVDockArea *m_dockArea = nullptr;
    QMainWindow *m_schemeWindow = nullptr;
    QStackedWidget *m_simScheme = nullptr;

    QAction *m_acSchedulePlan = nullptr;
    QAction *m_acAnimationManger = nullptr;
    QAction *m_acSeniorQuery = nullptr;
    QAction *m_acCostCurve = nullptr;
    QAction *m_acResCurve = nullptr;
    QAction *m_acBillQty = nullptr;
    QAction *m_acEdoProperty = nullptr;
    QAction *m_acRelateEdo = nullptr;

    // Builds the bar, the dock area and the view actions of the window.
    void setupUi(QMainWindow *Sim4D);
    // A dock of the area; its view action (may be null) follows it. The
    // content is put in by applyDefaultLayout.
    KRVDockItem *addDock(const QString &keyId, const QString &title, QWidget *content, QAction *viewAction);
    // Lays the docks out and gives them their contents.
    void applyDefaultLayout();

private:
    QList<QPair<KRVDockItem *, QWidget *>> m_pendingContent;
};
