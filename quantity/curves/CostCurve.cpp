/*
 * Sends the fund curve window's commands to one of two calculation paths, picked by costSource: 1
 * runs the own engine, 2 the cost-data relations. buildForm creates the widgets, setCostSource
 * fits the tool row to the source, and redraw, the pre-calculation and the summary slots branch on
 * that same value. The drawing itself is left to recalcCurve, drawCostDataCurve and
 * drawCostDataHistogram, which share the date range and curveCate. With another source, redraw and
 * the pre-calculation do nothing.
 */
#include "CostCurve.h"

#include "CostDetail.h"
#include "CurveShell.h"
#include "CurveToolRow.h"
#include "ManualInputSummaryForm.h"
#include "ScheduleSummaryForm.h"

#include <Chart.h>
#include <InstantPopupButton.h>
#include <MessageBoxes.h>
#include <PXMScheduleChartCalcToolkit.h>
#include <ScheduleHelpers.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QScrollArea>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>


using namespace curves;

CostCurve::CostCurve(QWidget *parent)
    : CurveWindow(50, QStringLiteral("资金图表"), parent), ui(std::make_unique<CostCurveForm>()),
      calcToolkit(std::make_unique<PXMScheduleChartCalcToolkit>())
{
    buildForm();

    connect(ui->m_btnCostSummary, &QToolButton::clicked, this, &CostCurve::slotCostSummary);
    connect(ui->m_btnCostSummaryList, &QToolButton::clicked, this, &CostCurve::slotCostSummaryList);
    connect(ui->m_btnCostDetail, &QToolButton::clicked, this, &CostCurve::slotDetail);

    setUpParts(ui.get(), ui->m_costChart, {ui->m_acPlanCurve, ui->m_acRealCurve, ui->m_acPlanRealCurve});

    // Items go in before the signal is connected. Adding the first item moves the index of an
    // empty combo box from -1 to 0, which would otherwise run slotCurveSetting, and with it a
    // recalculation, inside the constructor.
    ui->m_cbxCurveSetting->addItem(QStringLiteral("自动提取"), 0);
    ui->m_cbxCurveSetting->addItem(QStringLiteral("手动输入"), 1);
    curveSetting = 0;
    connect(ui->m_cbxCurveSetting, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CostCurve::slotCurveSetting);

    redraw();
}

CostCurve::~CostCurve() = default;

void CostCurve::buildForm()
{
    beginForm(*ui, "CostCurve", 1339, 348);
    QWidget *row = ui->m_toolWidget;
    row->setFixedHeight(40);
    row->setStyleSheet(toolRowStyleSheet());
    ui->horizontalLayout = new QHBoxLayout(row);
    ui->horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    ui->horizontalLayout->setContentsMargins(6, 0, 0, 0);

    ui->m_lblCurveSetting = new QLabel(QStringLiteral("曲线设置"), row);
    ui->m_lblCurveSetting->setObjectName(QStringLiteral("m_lblCurveSetting"));
    ui->m_cbxCurveSetting = new QComboBox(row);
    ui->m_cbxCurveSetting->setObjectName(QStringLiteral("m_cbxCurveSetting"));
    addCurveButtons(*ui);
    addPeriodButtons(*ui);
    ui->m_btnCostSummaryList = fontButton(row, "m_btnCostSummaryList", QStringLiteral("汇总列表"), "CostSummaryList.png");
    addOutputButtons(*ui, QStringLiteral("费用预计算"));
    ui->m_btnCostDetail = fontButton(row, "m_btnCostDetail", QStringLiteral("明细"), "CostSummaryList.png");
    // The order of this list, not the order of creation above, sets the places from left to right.
    // A new button must be added here too, or the layout will not place it.
    for (QWidget *w : std::initializer_list<QWidget *>{
             ui->m_lblCurveSetting, ui->m_cbxCurveSetting, ui->m_btnCurveCate, ui->m_btnCurveType, ui->line_4,
             ui->m_btnComputeMode, ui->m_btnQuantityType, ui->m_btnDateType, ui->line_2, ui->m_btnCostSummaryList,
             ui->m_btnExportChart, ui->m_btnCostSummary, ui->line, ui->m_btnFilter, ui->m_chkShowLabel,
             ui->m_chkShowLegend, ui->m_btnPreCal, ui->m_btnCostDetail})
        ui->horizontalLayout->addWidget(w);

    ui->m_acPlanCurve = curveAction("m_acPlanCurve", QStringLiteral("计划曲线"));
    ui->m_acRealCurve = curveAction("m_acRealCurve", QStringLiteral("实际曲线"));
    ui->m_acPlanRealCurve = curveAction("m_acPlanRealCurve", QStringLiteral("实际-计划"));
    finishForm(*ui, &ui->m_costChart, "m_costChart", 1337);
}

// Stores the source and adapts the buttons without drawing, so a redraw has to follow. A value
// other than 1 or 2 is stored but leaves the tool row as it was.
void CostCurve::setCostSource(int source)
{
    costSource = source;
    if (source == 1) {
        setToolWidgetVisible(ui->m_btnCostDetail, false);
        setToolWidgetVisible(ui->m_lblCurveSetting, true);
        setToolWidgetVisible(ui->m_cbxCurveSetting, true);
        ui->m_btnCostSummaryList->setText(QStringLiteral("资金汇总表"));
    } else if (source == 2) {
        setToolWidgetVisible(ui->m_btnCostDetail, true);
        setToolWidgetVisible(ui->m_lblCurveSetting, false);
        setToolWidgetVisible(ui->m_cbxCurveSetting, false);
        setToolWidgetVisible(ui->m_btnComputeMode, true);
        setToolWidgetVisible(ui->m_btnDateType, true);
        setToolWidgetVisible(ui->m_btnPreCal, true);
        ui->m_btnCostSummaryList->setText(QStringLiteral("汇总列表"));
    }
}

// Empties the summary table that belongs to curveCate. recalcCurve and showTotalCurve call it
// before calculating, so rows of an earlier range are gone when refreshCurve rebuilds.
void CostCurve::clearSummaryTable()
{
    QVTTable t = calcToolkit->model().tableByName(curveCate == 1 ? QStringLiteral("ScheduleCostSummary")
                                                                 : QStringLiteral("ScheduleOtherFeeSummary"));
    if (!t.isNull())
        t.clear();
}

// The result says whether the source is known, not whether amounts were calculated:
// preCalcQuantityCost may return early for want of a schedule table and this still gives true.
bool CostCurve::preCalculate()
{
    if (costSource == 1) {
        preCalcQuantityCost();
        return true;
    }
    if (costSource == 2) {
        preCalcCostData();
        return true;
    }
    return false;
}

void CostCurve::ensurePreCalculated()
{
    // The flag is cleared once the guarded run returns. With an unknown source it stays set, so
    // the calculation is still due when a source is chosen.
    if (needPreCal && (costSource == 1 || costSource == 2)) {
        guardedPreCalculate();
        needPreCal = false;
    }
}

void CostCurve::guardedPreCalculate()
{
    guarded(QStringLiteral("费用预计算失败"), [this] { preCalculate(); });
}

void CostCurve::setCurveSettingIndex(int index)
{
    if (index == 0 || index == 1)
        curveSetting = index;
}

void CostCurve::redraw()
{
    guarded(QStringLiteral("资金曲线绘制失败"), [this] {
        if (costSource == 1)
            recalcCurve();
        else if (costSource == 2)
            curveCate == 1 ? drawCostDataCurve() : drawCostDataHistogram();
    });
}

// When a span is found, both branches leave it in rangeStart and rangeEnd: showTotalCurve stores
// it, while totalCurve makes curveTasksInRange overwrite the range during redraw.
void CostCurve::slotCostSummary()
{
    if (costSource == 1) {
        guarded(QStringLiteral("资金曲线绘制失败"), [this] { showTotalCurve(); });
    } else if (costSource == 2) {
        totalCurve = true;
        redraw();
    }
}

void CostCurve::slotCostSummaryList()
{
    if (costSource == 1 && curveSetting == 0) {
        showFundSummaryList();
    } else if (costSource == 1) {
        {
            ManualInputSummaryForm form(this);
            form.exec();
        }
        // Drawn after the dialog has closed, so changes made in it can show. The start is one day
        // early because the own-engine charts take the day before the range as their from date.
        fillCapitalCurve(rangeStart.addDays(-1), rangeEnd);
    } else if (costSource == 2) {
        ScheduleSummaryForm form(this);
        form.fillFromPeriodValues(PeriodValues(periodValues));
        form.exec();
    }
}

void CostCurve::slotDetail()
{
    CostDetail detail(this);
    detail.fillFromCostData(this);
    detail.exec();
}

void CostCurve::slotPreCal()
{
    if (costSource != 1 && costSource != 2)
        return;
    guardedPreCalculate();
    needPreCal = false;
}

void CostCurve::slotCurveSetting(int index)
{
    if (index == 0 || index == 1) {
        curveSetting = index;
        for (QWidget *w : std::initializer_list<QWidget *>{ui->m_btnComputeMode, ui->m_btnDateType, ui->m_btnPreCal,
                                                           ui->m_btnCurveCate})
            setToolWidgetVisible(w, index == 0);
        for (QWidget *w : std::initializer_list<QWidget *>{
                 ui->m_btnCurveType, ui->m_btnQuantityType, ui->m_btnCostSummaryList, ui->m_btnExportChart,
                 ui->m_btnCostSummary, ui->m_btnFilter, ui->m_chkShowLabel, ui->m_chkShowLegend})
            setToolWidgetVisible(w, true);
    }
    // Cleared here because fillCapitalCurve returns without drawing when it gets no points, which
    // would leave the previous setting's lines on show.
    ui->m_costChart->clearSeries();
    guarded(QStringLiteral("资金曲线绘制失败"), [this] { recalcCurve(); });
}

