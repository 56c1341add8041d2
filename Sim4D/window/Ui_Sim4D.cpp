/*
 * Builds the widgets of the 4D window and arranges its docks. setupUi comes first: it creates the
 * time line, the button bar, the dock area and the checkable view actions that the later calls
 * use. addDock then makes a dock for a panel, ties it to its action and queues the panel in
 * m_pendingContent. applyDefaultLayout comes last: it places the docks and moves the queued panels
 * into them, so a dock stays without content until that call. The members are plain pointers, and
 * Qt parents own nearly all of what setupUi creates.
 */
#include "Ui_Sim4D.h"

#include <InstantPopupButton.h>
#include <KRVDockArea.h>
#include <KRVDockItem.h>
#include <SimulationToolBar.h>
#include <TimeLine.h>
#include <ViewPointComboBox.h>
#include <XDockTitleBar.h>
#include <XHSplitLayout.h>
#include <XTabLayout.h>
#include <XVSplitLayout.h>

#include <QAction>
#include <QFrame>
#include <QList>
#include <QPair>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QSlider>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Resource folder of the bar's icons; toolButton appends the file name, so the closing slash is
// needed.
const QString kIcons = QStringLiteral(":/Sim4DToolBar/Res/Pic/Sim4DToolBar/");

// The #toolbtnbar selector matches the object name set in setupUi, so renaming the widget there
// would lose the font and background. The font name is not ASCII, which is why the text is decoded
// with fromUtf8.
const char kBarStyle[] = R"(
QWidget#toolbtnbar { font: 10pt "微软雅黑"; background: rgb(236, 244, 251); }
QToolButton { border: none; }
QToolButton:hover { background: rgba(85, 170, 255, 60); border: 1px solid rgba(85, 170, 255, 150); }
QToolButton:pressed { background: rgba(85, 170, 255, 90); border: 1px solid rgba(85, 170, 255, 150); }
QToolButton::menu-indicator { image: url(:/MatterTrack/Res/Pic/MatterTrack/ArrowDown.png);
    subcontrol-position: right bottom; subcontrol-origin: padding; }
QMenu { background: rgb(236, 244, 251); }
QMenu::indicator:exclusive:checked { image: url(:/Common/Res/Pic/Common/exclusive_checked_24x24.png); }
QMenu::indicator:exclusive:unchecked { image: url(:/Common/Res/Pic/Common/exclusive_unchecked_24x24.png); }
QMenu::indicator:non-exclusive:checked { image: url(:/Common/Res/Pic/Common/non-exclusive_checked_24x24.png); }
QMenu::indicator:non-exclusive:unchecked { image: url(:/Common/Res/Pic/Common/non-exclusive_unchecked_24x24.png); }
SimulationToolBar { background: rgb(236, 240, 251); }
)";

// The button class is a template argument because the bar mixes plain QToolButtons with
// InstantPopupButtons, and the caller gets the exact type back for its member. The height is fixed
// at 48, which leaves 8 of the bar's 56 pixels free.
template <typename Button>
Button *toolButton(QWidget *parent, const char *name, const QString &text, const QString &icon, int w,
                   int iconSize = 24)
{
    auto *button = new Button(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(text);
    button->setIcon(QIcon(kIcons + icon));
    button->setIconSize(QSize(iconSize, iconSize));
    button->setFixedSize(w, 48);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    return button;
}

QFrame *separator(QWidget *parent, const char *name)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QString::fromLatin1(name));
    frame->setFrameShape(QFrame::VLine);
    // The line is one pixel wide and gets its colour from the style sheet's background, with the
    // border switched off.
    frame->setFixedWidth(1);
    frame->setStyleSheet(QStringLiteral("background: rgb(206,221,237); border: none;"));
    return frame;
}

QAction *viewAction(QObject *parent, const char *name, const QString &text, bool tip)
{
    auto *action = new QAction(text, parent);
    action->setObjectName(QString::fromLatin1(name));
    // addDock relies on this: the checked state is what the action passes to its dock as visible
    // or hidden.
    action->setCheckable(true);
    if (tip)
        action->setToolTip(text);
    return action;
}

} // namespace

// Order matters in here: parents are made before their children, and the bar's widgets exist
// before the row that places them is filled. Nothing is connected in this method apart from what
// the widgets do themselves.
void Ui_Sim4D::setupUi(QMainWindow *Sim4D)
{
    Sim4D->setObjectName(QStringLiteral("Sim4D"));
    centralwidget = new QWidget(Sim4D);
    centralwidget->setObjectName(QStringLiteral("centralwidget"));
    auto *column = new QVBoxLayout(centralwidget);
    column->setSpacing(0);
    column->setContentsMargins(0, 3, 0, 0);

    m_toolbar = new QWidget(centralwidget);
    m_toolbar->setObjectName(QStringLiteral("m_toolbar"));
    // With the button bar fixed at 56 and no spacing or margins, this leaves the time line at most
    // 126 - 56 = 70 pixels.
    m_toolbar->setMaximumHeight(126);
    auto *barColumn = new QVBoxLayout(m_toolbar);
    barColumn->setSpacing(0);
    barColumn->setContentsMargins(0, 0, 0, 0);
    m_timeLine = new TimeLine(m_toolbar);
    m_timeLine->setObjectName(QStringLiteral("m_timeLine"));
    barColumn->addWidget(m_timeLine);

    toolbtnbar = new QWidget(m_toolbar);
    toolbtnbar->setObjectName(QStringLiteral("toolbtnbar"));
    toolbtnbar->setAttribute(Qt::WA_StyledBackground);
    toolbtnbar->setFixedHeight(56);
    toolbtnbar->setStyleSheet(QString::fromUtf8(kBarStyle));
    barColumn->addWidget(toolbtnbar);
    auto *row = new QHBoxLayout(toolbtnbar);
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);

    m_btnSimulation = toolButton<InstantPopupButton>(toolbtnbar, "m_btnSimulation", QStringLiteral("默认方案"),
                                                     QStringLiteral("当前模拟方案.png"), 100);
    m_btnSimulationMgr = toolButton<QToolButton>(toolbtnbar, "m_btnSimulationMgr", QStringLiteral("模拟方案管理"),
                                                 QStringLiteral("方案管理.png"), 100);
    line = separator(toolbtnbar, "line");
    m_btnViewCtrl = toolButton<InstantPopupButton>(toolbtnbar, "m_btnViewCtrl", QStringLiteral("视 图"),
                                                   QStringLiteral("视图.png"), 80);
    // Starts without entries; afterNewViewer adds one for each viewport it finds.
    m_btnMultiViewer = toolButton<InstantPopupButton>(toolbtnbar, "m_btnMultiViewer", QStringLiteral("视 口"),
                                                      QStringLiteral("视口.png"), 80);
    m_btnDisplaySetting = toolButton<QToolButton>(toolbtnbar, "m_btnDisplaySetting", QStringLiteral("显示设置"),
                                                  QStringLiteral("显示设置.png"), 80);
    m_CostSource = toolButton<InstantPopupButton>(toolbtnbar, "m_CostSource", QStringLiteral("成本来源"),
                                                  QStringLiteral("成本来源.png"), 80);
    m_btnExportVedio = toolButton<QToolButton>(toolbtnbar, "m_btnExportVedio", QStringLiteral("导出视频"),
                                               QStringLiteral("导出视频.png"), 80);
    m_btnTimeLineMode = toolButton<InstantPopupButton>(toolbtnbar, "m_btnTimeLineMode", QStringLiteral("年-月-周"),
                                                       QStringLiteral("年月日.png"), 80);
    m_stateStyle = toolButton<InstantPopupButton>(toolbtnbar, "m_stateStyle", QStringLiteral("材质贴图"),
                                                  QStringLiteral("Texture.png"), 80);
    line_2 = separator(toolbtnbar, "line_2");
    m_simToolbar = new SimulationToolBar(toolbtnbar);
    m_simToolbar->setObjectName(QStringLiteral("m_simToolbar"));
    m_simToolbar->setMinimumWidth(50);
    line_3 = separator(toolbtnbar, "line_3");
    m_cbViewPoint = new ViewPointComboBox(toolbtnbar);
    m_cbViewPoint->setObjectName(QStringLiteral("m_cbViewPoint"));
    m_btnViewPoint = toolButton<QToolButton>(toolbtnbar, "m_btnViewPoint", QStringLiteral("视角方向"),
                                             QStringLiteral("视角方向.png"), 100);
    // A hidden widget takes no room in a layout, so the button can keep its place in the row
    // without leaving a gap of its own width.
    m_btnViewPoint->hide();
    line_4 = separator(toolbtnbar, "line_4");
    m_btnScreenShot = toolButton<QToolButton>(toolbtnbar, "m_btnScreenShot", QStringLiteral("输出高清图"),
                                              QStringLiteral("输出高清图.png"), 80, 28);
    m_btnExportVrData = toolButton<QToolButton>(toolbtnbar, "m_btnExportVrData", QStringLiteral("导出VR数据"),
                                                QStringLiteral("vr_data.png"), 80, 28);
    m_dateSlider = new QSlider(Qt::Horizontal, toolbtnbar);
    m_dateSlider->setObjectName(QStringLiteral("m_dateSlider"));
    m_dateSlider->setMaximumWidth(90);
    // The range that slotTimeLineModeChanged sets for ModeYearMonthDay; for the other mode it
    // changes to 18 to 143.
    m_dateSlider->setRange(12, 100);
    m_dateSlider->setValue(20);

    // The casts are needed because the widgets have different classes, and a braced list in a
    // range-for must have a single element type. The list order is the order on the bar, from the
    // left.
    for (QWidget *w : {static_cast<QWidget *>(m_btnSimulation), static_cast<QWidget *>(m_btnSimulationMgr),
                       static_cast<QWidget *>(line), static_cast<QWidget *>(m_btnViewCtrl),
                       static_cast<QWidget *>(m_btnMultiViewer), static_cast<QWidget *>(m_btnDisplaySetting),
                       static_cast<QWidget *>(m_CostSource), static_cast<QWidget *>(m_btnExportVedio),
                       static_cast<QWidget *>(m_btnTimeLineMode), static_cast<QWidget *>(m_stateStyle)})
        row->addWidget(w);
    row->addSpacing(20);
    row->addWidget(line_2);
    row->addSpacing(30);
    row->addWidget(m_simToolbar);
    row->addSpacing(30);
    row->addWidget(line_3);
    row->addSpacing(20);
    row->addWidget(m_cbViewPoint);
    row->addSpacing(20);
    row->addWidget(m_btnViewPoint);
    row->addWidget(line_4);
    row->addWidget(m_btnScreenShot);
    row->addWidget(m_btnExportVrData);
    row->addWidget(m_dateSlider);
    // The stretch takes the spare width, so the buttons stay packed to the left when the window
    // grows.
    row->addStretch(1);
    column->addWidget(m_toolbar);

    m_innerWindow = new QMainWindow(centralwidget);
    m_innerWindow->setObjectName(QStringLiteral("m_innerWindow"));
    // A QMainWindow is a top-level window by default, even with a parent; Qt::Widget lets it sit
    // inside the layout as an ordinary child.
    m_innerWindow->setWindowFlags(Qt::Widget);
    m_dockArea = new KRVDockArea(m_innerWindow);
    m_dockArea->setObjectName(QStringLiteral("m_dockArea"));
    m_innerWindow->setCentralWidget(m_dockArea);
    // The stretch factor of 1 gives the dock area the height that the toolbar above does not use.
    column->addWidget(m_innerWindow, 1);

    // Made without a parent, unlike the inner window, so nothing deletes it until it is placed in
    // another widget. The scheme stack inside it belongs to it and goes along when it is moved.
    m_schemeWindow = new QMainWindow;
    m_schemeWindow->setObjectName(QStringLiteral("m_schemeWindow"));
    m_schemeWindow->setWindowFlags(Qt::Widget);
    m_simScheme = new QStackedWidget(m_schemeWindow);
    m_simScheme->setObjectName(QStringLiteral("m_simScheme"));
    m_schemeWindow->setCentralWidget(m_simScheme);

    // The actions are children of the main window and not of the button, so they live as long as
    // the window. The last argument decides whether the text is also set as the tool tip.
    m_acSchedulePlan = viewAction(Sim4D, "m_acSchedulePlan", QStringLiteral("进度计划"), false);
    m_acAnimationManger = viewAction(Sim4D, "m_acAnimationManger", QStringLiteral("动画管理"), false);
    m_acSeniorQuery = viewAction(Sim4D, "m_acSeniorQuery", QStringLiteral("构件工程量"), false);
    m_acCostCurve = viewAction(Sim4D, "m_acCostCurve", QStringLiteral("资金曲线"), true);
    m_acResCurve = viewAction(Sim4D, "m_acResCurve", QStringLiteral("资源曲线"), true);
    m_acBillQty = viewAction(Sim4D, "m_acBillQty", QStringLiteral("清单工程量"), true);
    m_acEdoProperty = viewAction(Sim4D, "m_acEdoProperty", QStringLiteral("属性"), false);
    m_acRelateEdo = viewAction(Sim4D, "m_acRelateEdo", QStringLiteral("进度已关联图元"), true);
    // The property and related-element entries stand above the separator; applyDefaultLayout puts
    // their panels in the right-hand tab group and those of the six below in the left one.
    m_btnViewCtrl->addAction(m_acEdoProperty, 0);
    m_btnViewCtrl->addAction(m_acRelateEdo, 0);
    m_btnViewCtrl->addSeparator();
    for (QAction *a : {m_acSeniorQuery, m_acSchedulePlan, m_acAnimationManger, m_acCostCurve, m_acResCurve, m_acBillQty})
        m_btnViewCtrl->addAction(a, 0);

    // The main window takes ownership of the central widget, and with it of the bar and the inner
    // window.
    Sim4D->setCentralWidget(centralwidget);
}

KRVDockItem *Ui_Sim4D::addDock(const QString &keyId, const QString &title, QWidget *content, QAction *action)
{
    // The content joins once the docks are laid out: placing a dock moves
    // it between the docking library's frames, and each move would restyle
    // the whole content again.
    auto *item = new KRVDockItem(nullptr, m_dockArea);
    // Kept as a pair so that applyDefaultLayout can give the dock its own content, whatever order
    // the layout places the docks in.
    m_pendingContent.append({item, content});
    item->setKeyId(keyId);
    item->setTitle(title);
    m_dockArea->addDockItem(item);
    if (action) {
        // setChecked emits toggled but not triggered, so ticking the action here does not call
        // setVisible on the dock.
        action->setChecked(true);
        // The two connections keep the menu tick and the dock in step without a loop: a click on
        // the action shows or hides the dock, and the close button passes its value to setChecked,
        // which does not fire triggered again. UniqueConnection keeps the same pair from being
        // connected twice.
        QObject::connect(action, &QAction::triggered, item, &KRVDockItem::setVisible, Qt::UniqueConnection);
        QObject::connect(item, &KRVDockItem::closeButtonClicked, action, &QAction::setChecked, Qt::UniqueConnection);
    } else if (item->titleBarWidget()) {
        // Without an action there is no menu entry to bring a closed dock back, so the title bar
        // is hidden.
        item->titleBarWidget()->hide();
    }
    return item;
}

// Call this after the addDock calls: the strings refer to docks by the keyId given there, and a
// key changed in one place must be changed in the other. The main area on the left holds the
// scheme above a tab group of six panels, and the right side holds a group of two.
void Ui_Sim4D::applyDefaultLayout()
{
    XHSplitLayout layout;
    auto *left = new XVSplitLayout;
    left->addLayout(QStringLiteral("simScheme"), 1000);
    auto *panels = new XTabLayout;
    for (const char *key : {"scheduleComponent", "animationMangerWgt", "seniorQueryElementQuantityWgt", "costcurve",
                            "rescurve", "billQty"})
        panels->addLayout(QString::fromLatin1(key));
    panels->current = 1;
    left->addLayout(panels, 600);
    auto *right = new XTabLayout;
    right->addLayout(QStringLiteral("edoPropertyPanel"));
    right->addLayout(QStringLiteral("relateEdoTree"));
    right->current = 1;
    // The sizes given to the two sides are 1500 and 500, three to one; within the left side the
    // scheme gets 1000 against 600 for the tabs.
    layout.addLayout(left, 1500);
    layout.addLayout(right, 500);
    // Set ahead of applyLayout so that it is already in force while the docks are being placed.
    m_dockArea->setStyledOncePlaced(true);
    m_dockArea->applyLayout(&layout);
    // The contents go in after applyLayout, when the docks have reached their places. qAsConst
    // keeps the loop from detaching the list.
    for (const auto &pending : qAsConst(m_pendingContent))
        pending.first->setWidget(pending.second);
    // With the list emptied, a second call lays the docks out again but does not set their
    // contents a second time.
    m_pendingContent.clear();
}
