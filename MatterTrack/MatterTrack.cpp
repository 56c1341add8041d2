/*
 * Builds the main window that switches between editing track plans and querying them, and wires
 * its toolbars to the widgets that do the work. Two stacked widgets, one for toolbars and one for
 * pages, are kept at the same index by the tab slots. Button clicks go out to TrackPlan or
 * QueryTrackDetail, and their signals come back to enable or disable the buttons. On the query
 * page the checked plans of QueryTrackPlan are handed to QueryTrackDetail, which in turn is linked
 * to the model display. The widgets must exist before the connections and menus are made.
 */
#include "MatterTrack.h"

#include "DisplayModelWidget.h"
#include "MatterTrackResources.h"
#include "MatterTrackSetting.h"
#include "QueryTrackDetail.h"
#include "QueryTrackPlan.h"
#include "TrackDetailWgt.h"
#include "TrackPlan.h"
#include "TrackTables.h"

#include <QVTRecordList.h>
#include <SyncServer.h>

#include <QActionGroup>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The trailing slash belongs to the value, since bare file names are appended to it directly.
const QString kIconDir = QStringLiteral(":/MatterTrack/Res/Pic/MatterTrack/");
const QString kSeparatorStyle = QStringLiteral("background-color: rgb(219, 230, 244);");

// Builds the style sheet of one toolbar page. The name must equal the page's object name, or the
// background rule matches nothing: "page" gives QWidget#page{...}. The QToolButton rules carry no
// name and so reach the tool buttons inside the page. With kIconDir for %2 the menu arrow becomes
// :/MatterTrack/Res/Pic/MatterTrack/ArrowDown.png.
QString toolBarStyle(const char *name)
{
    return QStringLiteral("QWidget#%1{background-color: rgb(236, 244, 251);}\n"
                          "QToolButton:hover{background-color: rgb(222, 222, 222);}\n"
                          "QToolButton::menu-indicator{image: url(%2ArrowDown.png); subcontrol-position: right bottom;}")
        .arg(QLatin1String(name), kIconDir);
}

// Shared by the create-element menu and the craft menu. The craft menu is a new QMenu after each
// rebuild, so slotUpdateCraftMenu has to apply this sheet again every time.
QString menuStyle()
{
    return QStringLiteral("QMenu{background-color: rgb(240, 245, 250);}\n"
                          "QMenu::item{background-color: rgb(240, 245, 250);}\n"
                          "QMenu::item:selected{background-color: rgb(51, 153, 255);}\n"
                          "QMenu::item:pressed{background-color: rgb(18, 144, 255);}");
}

QFont pageFont(int pointSize)
{
    QFont font(QStringLiteral("微软雅黑"));
    font.setPointSize(pointSize);
    return font;
}

} // namespace

// The order matters: the resources come first because setupUi loads icons from resource paths, and
// setupUi comes before the rest because the later steps use its widgets without checking them for
// null.
MatterTrack::MatterTrack(QWidget *parent) : QMainWindow(parent)
{
    MatterTrackResources::init();
    setupUi();
    // Runs before makeConnections, so whatever TrackPlan emits during init does not reach this
    // window's slots; the buttons keep the state setupUi gave them.
    m_pTrackPlanWgt->init();
    // Matches m_pShowModelCBx, which starts unchecked. From here on slotShowModelWidget keeps the
    // two in step.
    m_pModelDisplayWidget->hide();
    m_pBtnReportManage->hide();
    m_pBtnPrintReport->hide();
    // Hiding is separate from enabling: slotSetBtnComponentDetailEnabled still changes the
    // button's enabled state while it stays out of sight.
    m_pBtnComponentDetail->hide();
    makeConnections();
    buildCreateElementMenu();
    slotUpdateCraftMenu();
    m_btnExportTrackPlanDwg->hide();
}

// Creates a flat button with its text under the icon and appends it to the row, so the order of
// the calls is the order on screen from left to right. The icon argument is a bare file name below
// kIconDir. Callers adjust width, popup mode or raise afterwards on the returned button.
QToolButton *MatterTrack::toolButton(QWidget *bar, QHBoxLayout *row, const char *name, const QString &text,
                                     const char *icon, QSize iconSize)
{
    auto *button = new QToolButton(bar);
    button->setObjectName(QLatin1String(name));
    button->setText(text);
    button->setIcon(QIcon(kIconDir + QString::fromUtf8(icon)));
    button->setIconSize(iconSize);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setMinimumHeight(48);
    button->setMaximumHeight(48);
    button->setAutoRaise(true);
    row->addWidget(button);
    return button;
}

QLabel *MatterTrack::barLabel(QWidget *bar, QHBoxLayout *row, const char *name, QSize minimum, QSize maximum,
                              const QString &style)
{
    auto *label = new QLabel(bar);
    label->setObjectName(QLatin1String(name));
    label->setMinimumSize(minimum);
    label->setMaximumSize(maximum);
    if (!style.isEmpty())
        label->setStyleSheet(style);
    row->addWidget(label);
    return label;
}

// The box gets the bar as its parent at once, because the column is not yet part of the bar's
// layout when it is filled; the toolbar setup adds the column to its row afterwards.
QCheckBox *MatterTrack::barCheckBox(QWidget *bar, QVBoxLayout *column, const char *name, const QString &text)
{
    auto *box = new QCheckBox(bar);
    box->setObjectName(QLatin1String(name));
    box->setText(text);
    box->setFont(pageFont(9));
    box->setStyleSheet(QStringLiteral("background-color: rgb(240, 245, 250);"));
    column->addWidget(box);
    return box;
}

// Creates the widgets from top to bottom: toolbar stack, tab strip, page stack. In both stacks the
// plan side must be added first and the query side second, because slotShowTrackPlan and
// slotShowQueryStatics switch by the fixed indexes 0 and 1.
void MatterTrack::setupUi()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("MatterTrack"));
    resize(1105, 719);
    setFont(pageFont(10));
    centralwidget = new QWidget(this);
    centralwidget->setObjectName(QStringLiteral("centralwidget"));
    verticalLayout = new QVBoxLayout(centralwidget);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);

    m_pStackWgtTrackOrPlanToolBar = new QStackedWidget(centralwidget);
    m_pStackWgtTrackOrPlanToolBar->setObjectName(QStringLiteral("m_pStackWgtTrackOrPlanToolBar"));
    m_pStackWgtTrackOrPlanToolBar->setMinimumHeight(50);
    m_pStackWgtTrackOrPlanToolBar->setMaximumHeight(50);
    setupPlanToolBar();
    setupQueryToolBar();
    verticalLayout->addWidget(m_pStackWgtTrackOrPlanToolBar);

    // Creates the member named widget that the next line puts into the layout, so the call cannot
    // move below it.
    setupTabs();
    verticalLayout->addWidget(widget);

    m_pStackWgtTrackOrPlan = new QStackedWidget(centralwidget);
    m_pStackWgtTrackOrPlan->setObjectName(QStringLiteral("m_pStackWgtTrackOrPlan"));
    setupPages();
    verticalLayout->addWidget(m_pStackWgtTrackOrPlan);

    setCentralWidget(centralwidget);
    setWindowTitle(QCoreApplication::translate("MatterTrack", "MatterTrack"));
    m_pStackWgtTrackOrPlanToolBar->setCurrentIndex(0);
    m_pStackWgtTrackOrPlan->setCurrentIndex(0);
    QMetaObject::connectSlotsByName(this);
}

// Builds the toolbar for index 0 of the toolbar stack. The page is created without a parent and
// belongs to the stack once it is added at the end.
void MatterTrack::setupPlanToolBar()
{
    page = new QWidget;
    page->setObjectName(QStringLiteral("page"));
    page->setFont(pageFont(10));
    page->setStyleSheet(toolBarStyle("page"));
    auto *row = new QHBoxLayout(page);
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->setSpacing(3);
    row->setContentsMargins(0, 3, 0, 3);
    m_btnCratePlan = toolButton(page, row, "m_btnCratePlan", QStringLiteral("新建计划"), "NewTrackPlan.png", {18, 21});
    m_btnCratePlan->setMinimumWidth(76);
    m_btnDeletePlan = toolButton(page, row, "m_btnDeletePlan", QStringLiteral("删除计划"), "Delete.png", {16, 21});
    m_btnUp = toolButton(page, row, "m_btnUp", QStringLiteral("上移计划"), "UpMove .png", {16, 21});
    m_btnDown = toolButton(page, row, "m_btnDown", QStringLiteral("下移计划"), "DownMove.png", {16, 21});
    m_btnTrackSetting = toolButton(page, row, "m_btnTrackSetting", QStringLiteral("跟踪设置"), "TrackSetting.png", {17, 21});
    m_btnExportTrackPlanDwg = toolButton(page, row, "m_btnExportTrackPlanDwg", QStringLiteral("生成定位图纸"),
                                         "ExportTrackPlanDwg.png", {21, 21});
    m_btnExportTrackPlanDwg->setMaximumWidth(100);
    barLabel(page, row, "label_14", {1, 40}, {2, 40}, kSeparatorStyle);
    m_pBtnCreateElement = toolButton(page, row, "m_pBtnCreateElement", QStringLiteral("新建构件"), "RelateEdo.png", {19, 21});
    // A click opens the menu straight away, so this button has no click slot of its own. The menu
    // is attached later by buildCreateElementMenu, whose actions lead to TrackPlan.
    m_pBtnCreateElement->setPopupMode(QToolButton::InstantPopup);
    m_pBtnCreateElement->setAutoRaise(false);
    m_btnDeleteDetail = toolButton(page, row, "m_btnDeleteDetail", QStringLiteral("删除构件"), "Delete.png", {16, 21});
    m_btnUpDetail = toolButton(page, row, "m_btnUpDetail", QStringLiteral("上移构件"), "UpMove .png", {16, 21});
    m_btnDownDetail = toolButton(page, row, "m_btnDownDetail", QStringLiteral("下移构件"), "DownMove.png", {16, 21});
    m_btnBatchWriteData = toolButton(page, row, "m_btnBatchWriteData", QStringLiteral("批量填报数据"),
                                     "BatchData Filling.png", {20, 21});
    m_btnBatchWriteData->setMinimumWidth(80);
    // Stays disabled until TrackPlan emits sigSetBtnBatchWriteDataEnabled with true.
    m_btnBatchWriteData->setEnabled(false);
    auto *column = new QVBoxLayout;
    column->setObjectName(QStringLiteral("verticalLayout_2"));
    column->setContentsMargins(15, 0, 0, 0);
    m_checkBoxModelShow = barCheckBox(page, column, "m_checkBoxModelShow", QStringLiteral("显示模型"));
    m_checkBoxModelSel = barCheckBox(page, column, "m_checkBoxModelSel", QStringLiteral("模型互联"));
    // Depends on m_checkBoxModelShow, which starts unchecked; slotShowModel enables this box when
    // the model is shown.
    m_checkBoxModelSel->setEnabled(false);
    row->addLayout(column);
    row->addStretch();
    m_pStackWgtTrackOrPlanToolBar->addWidget(page);
}

// Builds the toolbar for index 1 of the toolbar stack, so it has to be called after
// setupPlanToolBar.
void MatterTrack::setupQueryToolBar()
{
    page_2 = new QWidget;
    page_2->setObjectName(QStringLiteral("page_2"));
    page_2->setFont(pageFont(10));
    page_2->setStyleSheet(toolBarStyle("page_2"));
    auto *row = new QHBoxLayout(page_2);
    row->setObjectName(QStringLiteral("horizontalLayout_2"));
    row->setSpacing(3);
    row->setContentsMargins(0, 3, 0, 3);
    barLabel(page_2, row, "label_8", {3, 40}, {3, 40});
    m_pBtnCraft = toolButton(page_2, row, "m_pBtnCraft", QStringLiteral("跟踪事项"), "Craft.png", {23, 21});
    m_pBtnCraft->setMinimumWidth(76);
    // The menu with the tracking items is supplied by slotUpdateCraftMenu, which replaces it
    // whenever a synchronisation ends.
    m_pBtnCraft->setPopupMode(QToolButton::InstantPopup);
    m_pBtnCraft->setCheckable(false);
    m_pBtnCraft->setAutoRaise(false);
    barLabel(page_2, row, "label_9", {1, 40}, {1, 40}, kSeparatorStyle);
    m_pBtnViewSetting = toolButton(page_2, row, "m_pBtnViewSetting", QStringLiteral("显示设置"), "DisplaySetting.png", {20, 21});
    m_pBtnConditionFilter = toolButton(page_2, row, "m_pBtnConditionFilter", QStringLiteral("条件过滤"),
                                       "FilterCondition.png", {20, 21});
    m_pBtnExportExl = toolButton(page_2, row, "m_pBtnExportExl", QStringLiteral("导出Excel"), "ExportExcel.png", {21, 21});
    m_pBtnExportExl->setMinimumWidth(76);
    m_pBtnExportQRCode = toolButton(page_2, row, "m_pBtnExportQRCode", QStringLiteral("批量导出二维码"), "ExportQR.png", {19, 21});
    m_pBtnComponentDetail = toolButton(page_2, row, "m_pBtnComponentDetail", QStringLiteral("组合构件明细"),
                                       "ComponentDetail.png", {19, 21});
    m_pBtnComponentDetail->setMinimumWidth(80);
    m_pBtnReportManage = toolButton(page_2, row, "m_pBtnReportManage", QStringLiteral("报表管理"), "ManageReport.png", {19, 21});
    m_pBtnPrintReport = toolButton(page_2, row, "m_pBtnPrintReport", QStringLiteral("打印报表"), "PrintReport.png", {21, 21});
    barLabel(page_2, row, "label_11", {1, 40}, {1, 40}, kSeparatorStyle);
    auto *modelColumn = new QVBoxLayout;
    modelColumn->setObjectName(QStringLiteral("verticalLayout_3"));
    modelColumn->setContentsMargins(15, 0, 0, 0);
    m_pShowModelCBx = barCheckBox(page_2, modelColumn, "m_pShowModelCBx", QStringLiteral("显示模型"));
    m_pConnModelCBx = barCheckBox(page_2, modelColumn, "m_pConnModelCBx", QStringLiteral("模型互联"));
    // This box and the two in the next column make sense only with the model visible. They start
    // disabled like the hidden model widget, and slotShowModelWidget switches all three together.
    m_pConnModelCBx->setEnabled(false);
    row->addLayout(modelColumn);
    auto *viewColumn = new QVBoxLayout;
    viewColumn->setObjectName(QStringLiteral("verticalLayout_4"));
    m_pCkBoxLucencyEdo = barCheckBox(page_2, viewColumn, "m_pCkBoxLucencyEdo", QStringLiteral("计划外模型透明显示"));
    m_pCkBoxLucencyEdo->setEnabled(false);
    m_chkShowEdoByProcedureColor =
        barCheckBox(page_2, viewColumn, "m_chkShowEdoByProcedureColor", QStringLiteral("按工序颜色显示模型"));
    m_chkShowEdoByProcedureColor->setEnabled(false);
    row->addLayout(viewColumn);
    row->addStretch();
    m_pStackWgtTrackOrPlanToolBar->addWidget(page_2);
}

// Builds the strip with the two page tabs. They are ordinary tool buttons made checkable, and the
// style sheet underlines the one that is checked; the switching itself happens in the slots
// connected by makeConnections.
void MatterTrack::setupTabs()
{
    widget = new QWidget(centralwidget);
    widget->setObjectName(QStringLiteral("widget"));
    widget->setMinimumHeight(42);
    widget->setFont(pageFont(11));
    widget->setStyleSheet(QStringLiteral(
        "QWidget#widget{background-color: rgb(251, 254, 255); border-top: 1px solid rgb(219, 230, 244);"
        " border-bottom: 1px solid rgb(219, 230, 244);}\n"
        "QToolButton{border: none; background: transparent;}\n"
        "QToolButton:checked{border-bottom: 3px solid #0054c2; color: rgb(37, 109, 204);}"));
    auto *row = new QHBoxLayout(widget);
    row->setObjectName(QStringLiteral("horizontalLayout_3"));
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);
    barLabel(widget, row, "label_6", {10, 0}, {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX});
    auto tab = [this, row](const char *name, const QString &text) {
        auto *button = new QToolButton(widget);
        button->setObjectName(QLatin1String(name));
        button->setText(text);
        button->setCheckable(true);
        button->setMinimumHeight(40);
        button->setMaximumHeight(40);
        row->addWidget(button);
        return button;
    };
    m_pBtnTrackPlan = tab("m_pBtnTrackPlan", QStringLiteral("跟踪计划"));
    // Agrees with index 0, which setupUi selects in both stacks. setChecked does not emit clicked,
    // so no page slot would run because of it.
    m_pBtnTrackPlan->setChecked(true);
    barLabel(widget, row, "label", {3, 42}, {3, 42});
    barLabel(widget, row, "label_2", {1, 15}, {1, 15}, QStringLiteral("background-color: rgb(213, 217, 224);"));
    barLabel(widget, row, "label_3", {3, 42}, {3, 42});
    m_pBtnQueryStatics = tab("m_pBtnQueryStatics", QStringLiteral("查询统计"));
    row->addStretch();
    buttonGroup = new QButtonGroup(this);
    buttonGroup->setObjectName(QStringLiteral("buttonGroup"));
    // Exclusive means that checking one tab unchecks the other, and that a click on the checked
    // tab leaves it checked. That click is still emitted, which is why the page slots test the
    // current index first.
    buttonGroup->setExclusive(true);
    buttonGroup->addButton(m_pBtnTrackPlan);
    buttonGroup->addButton(m_pBtnQueryStatics);
}

// Builds the two content pages in the order of the toolbars: plan editing at index 0, querying at
// index 1. The query page splits vertically, with the plan list and the details side by side above
// the model display.
void MatterTrack::setupPages()
{
    page_3 = new QWidget;
    page_3->setObjectName(QStringLiteral("page_3"));
    page_3->setStyleSheet(QStringLiteral("QWidget#page_3{background-color: white;}"));
    auto *planGrid = new QGridLayout(page_3);
    planGrid->setObjectName(QStringLiteral("gridLayout"));
    planGrid->setSpacing(0);
    planGrid->setContentsMargins(10, 10, 10, 10);
    m_pTrackPlanWgt = new TrackPlan(page_3);
    m_pTrackPlanWgt->setObjectName(QStringLiteral("m_pTrackPlanWgt"));
    planGrid->addWidget(m_pTrackPlanWgt, 0, 0, 1, 1);
    m_pStackWgtTrackOrPlan->addWidget(page_3);

    page_4 = new QWidget;
    page_4->setObjectName(QStringLiteral("page_4"));
    // The second rule selects the two query widgets by object name, so it depends on the names
    // given to them further down.
    page_4->setStyleSheet(QStringLiteral(
        "QWidget#page_4{background-color: white;}\n"
        "QWidget#m_pQueryTrackPlanWgt, QWidget#m_pQueryTrackDetailWgt{border: 1px solid rgb(221, 221, 221);}"));
    auto *queryGrid = new QGridLayout(page_4);
    queryGrid->setObjectName(QStringLiteral("gridLayout_2"));
    queryGrid->setContentsMargins(10, 10, 10, 10);
    splitter = new QSplitter(Qt::Vertical, page_4);
    splitter->setObjectName(QStringLiteral("splitter"));
    auto *top = new QWidget(splitter);
    top->setObjectName(QStringLiteral("layoutWidget"));
    auto *topRow = new QHBoxLayout(top);
    topRow->setObjectName(QStringLiteral("horizontalLayout_4"));
    topRow->setSpacing(10);
    topRow->setContentsMargins(0, 0, 0, 0);
    m_pQueryTrackPlanWgt = new QueryTrackPlan(top);
    m_pQueryTrackPlanWgt->setObjectName(QStringLiteral("m_pQueryTrackPlanWgt"));
    // Equal minimum and maximum fix the plan list at 500 pixels, so the details take the remaining
    // width whatever the stretch factors say. In a window 1105 wide that is 1105 - 20 (margins) -
    // 10 (spacing) - 500 = 575.
    m_pQueryTrackPlanWgt->setMinimumWidth(500);
    m_pQueryTrackPlanWgt->setMaximumWidth(500);
    topRow->addWidget(m_pQueryTrackPlanWgt);
    m_pQueryTrackDetailWgt = new QueryTrackDetail(top);
    m_pQueryTrackDetailWgt->setObjectName(QStringLiteral("m_pQueryTrackDetailWgt"));
    topRow->addWidget(m_pQueryTrackDetailWgt);
    topRow->setStretch(0, 2);
    topRow->setStretch(1, 4);
    splitter->addWidget(top);
    m_pModelDisplayWidget = new DisplayModelWidget(splitter);
    m_pModelDisplayWidget->setObjectName(QStringLiteral("m_pModelDisplayWidget"));
    splitter->addWidget(m_pModelDisplayWidget);
    queryGrid->addWidget(splitter, 0, 0, 1, 1);
    m_pStackWgtTrackOrPlan->addWidget(page_4);
}

// Connects the toolbars with the widgets in both directions. It must run once only, as a second
// run would double the connections and make each click act twice.
void MatterTrack::makeConnections()
{
    connect(m_pBtnTrackPlan, &QToolButton::clicked, this, &MatterTrack::slotShowTrackPlan);
    connect(m_pBtnQueryStatics, &QToolButton::clicked, this, &MatterTrack::slotShowQueryStatics);

    QueryTrackDetail *query = m_pQueryTrackDetailWgt;
    connect(m_pBtnConditionFilter, &QToolButton::clicked, query, &QueryTrackDetail::slotConditionFilter);
    connect(m_pBtnViewSetting, &QToolButton::clicked, query, &QueryTrackDetail::slotViewSetting);
    connect(m_pBtnExportExl, &QToolButton::clicked, query, &QueryTrackDetail::slotExportExl);
    connect(m_pBtnExportQRCode, &QToolButton::clicked, query, &QueryTrackDetail::slotExportQRCodes);
    connect(m_pBtnReportManage, &QToolButton::clicked, query, &QueryTrackDetail::slotReportManage);
    connect(m_pBtnComponentDetail, &QToolButton::clicked, query, &QueryTrackDetail::slotShowComponentDetailWnd);

    // The slot asks the plan list for its checked plans itself, so the same slot serves a changed
    // selection here and the end of a synchronisation below.
    connect(m_pQueryTrackPlanWgt, &QueryTrackPlan::sigSelectedChanged, this, &MatterTrack::slotTrackPlanChanged);
    SyncServer *sync = SyncServer::instance();
    // Both connections react to the same signal and run in the order they are made: first the
    // details are reloaded, then the craft menu is rebuilt from the table.
    connect(sync, &SyncServer::sigEndUpdate, this, &MatterTrack::slotTrackPlanChanged);
    connect(sync, &SyncServer::sigEndUpdate, this, &MatterTrack::slotUpdateCraftMenu);

    // The order of these two is the order of the calls. When the box is cleared, the model widget
    // is hidden and the dependent boxes are unchecked before QueryTrackDetail hears of the change.
    connect(m_pShowModelCBx, &QCheckBox::stateChanged, this, &MatterTrack::slotShowModelWidget);
    connect(m_pShowModelCBx, &QCheckBox::stateChanged, query, &QueryTrackDetail::slotShowModel);
    connect(m_pCkBoxLucencyEdo, &QCheckBox::stateChanged, query, &QueryTrackDetail::slotLucencyEdo);
    connect(m_chkShowEdoByProcedureColor, &QCheckBox::stateChanged, query,
            &QueryTrackDetail::slotShowEdoByProcedureColor);
    connect(m_pConnModelCBx, &QCheckBox::stateChanged, this, &MatterTrack::slotCtrlConnModel);
    // The check boxes do not drive the model display directly. Their state goes to
    // QueryTrackDetail, and the display listens to that widget's own signals.
    connect(query, &QueryTrackDetail::sigLucencyEdo, m_pModelDisplayWidget, &DisplayModelWidget::slotLoucencyEdo);
    connect(query, &QueryTrackDetail::sigShowEdoByProcedureColor, m_pModelDisplayWidget,
            &DisplayModelWidget::slotShowEdoByProcedureColor);
    connect(query, &QueryTrackDetail::sigShowModel, m_pModelDisplayWidget, &DisplayModelWidget::slotShowModel);
    connect(query, &QueryTrackDetail::sigSetBtnExportExlEnabled, this, &MatterTrack::slotSetBtnExportExlEnabled);
    connect(query, &QueryTrackDetail::sigSetBtnConditionFilterEnabled, this,
            &MatterTrack::slotSetBtnConditionFilterEnabled);
    connect(query, &QueryTrackDetail::sigSetBtnComponentDetailEnabled, this,
            &MatterTrack::slotSetBtnComponentDetailEnabled);
    connect(query, &QueryTrackDetail::sigSetBtnViewSettiingEnabled, this, &MatterTrack::slotSetBtnViewSettiingEnabled);
    connect(query, &QueryTrackDetail::sigSetBtnExportQRCodeEnabled, this, &MatterTrack::slotSetBtnExportQRCodeEnabled);

    TrackPlan *plans = m_pTrackPlanWgt;
    connect(m_btnCratePlan, &QToolButton::released, plans, &TrackPlan::slotCreatePlan);
    connect(m_btnDeletePlan, &QToolButton::released, plans, &TrackPlan::slotDeletePlan);
    connect(m_btnDeleteDetail, &QToolButton::released, plans, &TrackPlan::slotDeleteDetail);
    connect(plans, &TrackPlan::sigSetBtnCreatePlanEnabled, this, &MatterTrack::slotSetBtnCreatePlanEnabled);
    connect(plans, &TrackPlan::sigSetBtnDeletePlanEnabled, this, &MatterTrack::slotSetBtnDeletePlanEnabled);
    connect(plans, &TrackPlan::sigSetBtnDeleteDetailEnabled, this, &MatterTrack::slotSetBtnDeleteDetailEnabled);
    connect(plans, &TrackPlan::sigSetBtnCreateElementEnabled, this, &MatterTrack::slotSetBtnCreateElementEnabled);
    connect(plans, &TrackPlan::sigSetBtnBatchWriteDataEnabled, this, &MatterTrack::slotSetBtnBatchWriteDataEnabled);
    connect(m_btnTrackSetting, &QToolButton::released, plans, &TrackPlan::slotTrackSetting);
    connect(m_btnExportTrackPlanDwg, &QToolButton::clicked, plans, &TrackPlan::slotExportTrackPlanDwg);
    connect(m_btnUp, &QToolButton::released, this, &MatterTrack::slotMoveUp);
    connect(m_btnDown, &QToolButton::released, this, &MatterTrack::slotMoveDown);
    connect(m_btnUpDetail, &QToolButton::released, this, &MatterTrack::slotMoveUpDetail);
    connect(m_btnDownDetail, &QToolButton::released, this, &MatterTrack::slotMoveDownDetail);
    // TrackPlan decides whether a plan or detail can move; the four slots only pass the answer on
    // to the buttons, and this window keeps no copy of it.
    connect(plans, &TrackPlan::sigCanMoveUp, this, &MatterTrack::slotMoveUpEnable);
    connect(plans, &TrackPlan::sigCanMoveDown, this, &MatterTrack::slotMoveDownEnable);
    connect(plans, &TrackPlan::sigCanMoveUpDetail, this, &MatterTrack::slotMoveUpDetailEnable);
    connect(plans, &TrackPlan::sigCanMoveDownDetail, this, &MatterTrack::slotMoveDownDetailEnable);
    connect(m_btnBatchWriteData, &QToolButton::released, plans, &TrackPlan::slotBatchWriteData);
    // Goes through this window and not straight to TrackPlan, because the linked check box has to
    // be kept in step as well.
    connect(m_checkBoxModelShow, &QCheckBox::stateChanged, this, &MatterTrack::slotShowModel);
    connect(m_checkBoxModelSel, &QCheckBox::stateChanged, plans, &TrackPlan::slotModelSel);
}

// Needs m_pTrackPlanWgt and m_pBtnCreateElement from setupUi. The actions are connected directly
// to TrackPlan, and the menu is a child of the button and is destroyed with it.
void MatterTrack::buildCreateElementMenu()
{
    m_pCreateElementMenu = new QMenu(QStringLiteral("新建构件"), m_pBtnCreateElement);
    m_pCreateElementMenu->setStyleSheet(menuStyle());
    TrackPlan *plans = m_pTrackPlanWgt;
    connect(m_pCreateElementMenu->addAction(QStringLiteral("新建构件")), &QAction::triggered, plans,
            &TrackPlan::slotRelateEdo);
    connect(m_pCreateElementMenu->addAction(QStringLiteral("新建构件组")), &QAction::triggered, plans,
            &TrackPlan::slotRelateEdoGroup);
    connect(m_pCreateElementMenu->addAction(QStringLiteral("新建自定义构件")), &QAction::triggered, plans,
            &TrackPlan::slotCreateDetail);
    m_pBtnCreateElement->setMenu(m_pCreateElementMenu);
}

// Returns early when the plan page is already shown, since clicking the active tab emits clicked
// too. Toolbar and page are switched together to keep both stacks at the same index.
void MatterTrack::slotShowTrackPlan()
{
    if (m_pStackWgtTrackOrPlan->currentIndex() == 0)
        return;
    m_pStackWgtTrackOrPlanToolBar->setCurrentIndex(0);
    m_pStackWgtTrackOrPlan->setCurrentIndex(0);
}

// Unlike the way back, entering the query page also reloads the details, so edits made on the plan
// page are taken into account. The early return spares that reload when the active tab is clicked
// again.
void MatterTrack::slotShowQueryStatics()
{
    if (m_pStackWgtTrackOrPlan->currentIndex() == 1)
        return;
    m_pStackWgtTrackOrPlanToolBar->setCurrentIndex(1);
    m_pStackWgtTrackOrPlan->setCurrentIndex(1);
    slotTrackPlanChanged();
    // The flag is consumed here: it is cleared and the procedure colours are refreshed once, so
    // later visits skip the refresh until it is set again. A change waits for the next switch to
    // this page.
    if (trackSettingChanged) {
        trackSettingChanged = false;
        m_pModelDisplayWidget->refreshProcedureColor();
    }
}

// Shows or hides the model display and keeps its three dependent boxes in step with it.
void MatterTrack::slotShowModelWidget(int state)
{
    const bool on = state == Qt::Checked;
    m_pModelDisplayWidget->setVisible(on);
    for (QCheckBox *box : {m_pConnModelCBx, m_pCkBoxLucencyEdo, m_chkShowEdoByProcedureColor}) {
        // Unchecking emits stateChanged, so the options are really switched off and not merely
        // greyed out; for m_pConnModelCBx this makes slotCtrlConnModel drop its connections. When
        // the model is shown again the boxes are enabled but remain unchecked.
        if (!on)
            box->setChecked(false);
        box->setEnabled(on);
    }
}

// Links the details and the model display in both directions while the box is checked: highlighted
// elements go to the display, and nodes selected there come back to the details. The two
// connection handles record whether the links exist.
void MatterTrack::slotCtrlConnModel(int state)
{
    if (state == Qt::Checked) {
        // A valid handle means the link is already there. Connecting again would run the slot
        // twice for each signal.
        if (!m_highlight)
            m_highlight = connect(m_pQueryTrackDetailWgt, &QueryTrackDetail::sigHighlightEdos, m_pModelDisplayWidget,
                                  &DisplayModelWidget::slotHighlightEdos);
        if (!m_selectNodes)
            m_selectNodes = connect(m_pModelDisplayWidget, &DisplayModelWidget::sigSelectNodes, m_pQueryTrackDetailWgt,
                                    &QueryTrackDetail::slotSelectedEdos);
        return;
    }
    // The handles are reset after the disconnect so that the next check of the box finds them
    // empty and connects anew. An empty handle is skipped, so unchecking without links does no
    // harm.
    for (QMetaObject::Connection *c : {&m_highlight, &m_selectNodes}) {
        if (*c)
            disconnect(*c);
        *c = QMetaObject::Connection();
    }
}

// One slot serves all actions of the craft menu and tells them apart by sender(). The action's
// data holds the record id that slotUpdateCraftMenu stored; called directly, without a sending
// action, the slot does nothing.
void MatterTrack::slotCraftActionChanged()
{
    if (auto *action = qobject_cast<QAction *>(sender()))
        m_pQueryTrackPlanWgt->setCurrentCraft(action->data().toULongLong());
}

void MatterTrack::slotMoveUpEnable(bool enable)
{
    m_btnUp->setEnabled(enable);
}

void MatterTrack::slotMoveDownEnable(bool enable)
{
    m_btnDown->setEnabled(enable);
}

void MatterTrack::slotMoveUpDetailEnable(bool enable)
{
    m_btnUpDetail->setEnabled(enable);
}

void MatterTrack::slotMoveDownDetailEnable(bool enable)
{
    m_btnDownDetail->setEnabled(enable);
}

// Hands the currently checked plans to the details. It runs on a changed selection, at the end of
// a synchronisation and on entering the query page, and keeps nothing between calls.
void MatterTrack::slotTrackPlanChanged()
{
    m_pQueryTrackDetailWgt->updateDetails(m_pQueryTrackPlanWgt->checkedPlans());
}

void MatterTrack::slotSetBtnExportExlEnabled(bool enable)
{
    m_pBtnExportExl->setEnabled(enable);
}

void MatterTrack::slotSetBtnConditionFilterEnabled(bool enable)
{
    m_pBtnConditionFilter->setEnabled(enable);
}

void MatterTrack::slotSetBtnComponentDetailEnabled(bool enable)
{
    m_pBtnComponentDetail->setEnabled(enable);
}

void MatterTrack::slotSetBtnViewSettiingEnabled(bool enable)
{
    m_pBtnViewSetting->setEnabled(enable);
}

void MatterTrack::slotSetBtnExportQRCodeEnabled(bool enable)
{
    m_pBtnExportQRCode->setEnabled(enable);
}

// Rebuilds the menu of tracking items from craft_library, once from the constructor and then after
// each synchronisation, so added, renamed or removed items show up.
void MatterTrack::slotUpdateCraftMenu()
{
    // The menu and group of the previous build go with their actions.
    m_pBtnCraft->setMenu(nullptr);
    // On the first call, from the constructor, both pointers must be null; deleting null does
    // nothing. The button has let go of the menu above, before it is destroyed.
    delete m_pCraftMenu;
    delete m_pCraftGroup;
    m_pCraftMenu = new QMenu(QStringLiteral("跟踪事项"), m_pBtnCraft);
    m_pCraftMenu->setStyleSheet(menuStyle());
    m_pCraftGroup = new QActionGroup(m_pBtnCraft);
    m_pCraftGroup->setExclusive(true);
    const QVTTable crafts = TrackTables::table(QStringLiteral("craft_library"));
    // Without the table the menu is still created and attached, just with no entries.
    if (!crafts.isNull()) {
        const QVTRecordList items = crafts.createRecordList(QStringLiteral("craft_type = '%1'").arg(QStringLiteral("TrackItem")));
        for (int i = 0; i < items.count(); ++i) {
            const QVTRecord item = items.items(i);
            QAction *action = m_pCraftMenu->addAction(item.asString(QStringLiteral("name")));
            // The id, not the name or position, identifies the item, so slotCraftActionChanged
            // does not depend on unique names or on the order of the records.
            action->setData(QVariant::fromValue<quint64>(item.id64()));
            action->setCheckable(true);
            // Membership in the exclusive group leaves at most one item checked, so the menu shows
            // the last one picked.
            m_pCraftGroup->addAction(action);
            connect(action, &QAction::triggered, this, &MatterTrack::slotCraftActionChanged);
        }
    }
    m_pBtnCraft->setMenu(m_pCraftMenu);
}

void MatterTrack::slotMoveUp()
{
    m_pTrackPlanWgt->moveUp();
}

void MatterTrack::slotMoveDown()
{
    m_pTrackPlanWgt->moveDown();
}

// Moves a detail inside the plan, whereas slotMoveUp moves the plan itself. The detail widget is
// fetched from TrackPlan at each call and must not be null by then.
void MatterTrack::slotMoveUpDetail()
{
    m_pTrackPlanWgt->detailWidget()->moveUp();
}

void MatterTrack::slotMoveDownDetail()
{
    m_pTrackPlanWgt->detailWidget()->moveDown();
}

// The plan page's counterpart to slotShowModelWidget: it keeps the linked box in step and lets
// TrackPlan show or hide its own model area.
void MatterTrack::slotShowModel(int state)
{
    const bool on = state == Qt::Checked;
    // Unchecked before the area is changed, so TrackPlan::slotModelSel learns that the link is off
    // before showModelArea runs. If the box was not checked, no signal is sent.
    if (!on)
        m_checkBoxModelSel->setChecked(false);
    m_checkBoxModelSel->setEnabled(on);
    // The raw check state is passed on, not the bool: 0 for unchecked and 2 for checked.
    m_pTrackPlanWgt->showModelArea(state);
}

void MatterTrack::slotSetBtnCreatePlanEnabled(bool enable)
{
    m_btnCratePlan->setEnabled(enable);
}

void MatterTrack::slotSetBtnDeletePlanEnabled(bool enable)
{
    m_btnDeletePlan->setEnabled(enable);
}

void MatterTrack::slotSetBtnDeleteDetailEnabled(bool enable)
{
    m_btnDeleteDetail->setEnabled(enable);
}

// The button starts disabled in setupPlanToolBar, so this slot is what first makes it usable.
void MatterTrack::slotSetBtnBatchWriteDataEnabled(bool enable)
{
    m_btnBatchWriteData->setEnabled(enable);
}

// Disabling the button also keeps its menu from opening, which blocks all three ways of creating
// an element at once.
void MatterTrack::slotSetBtnCreateElementEnabled(bool enable)
{
    m_pBtnCreateElement->setEnabled(enable);
}
