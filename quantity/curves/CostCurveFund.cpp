// The own-engine half of the fund curve window: recalculation, the three
// charts, the summary list, the pre-calculation and the whole span.
#include "CostCurve.h"

#include "CurveToolRow.h"
#include "PXMScheduleSummaryForm.h"

#include <BillTotals.h>
#include <Chart.h>
#include <EngineProgress.h>
#include <MessageBoxes.h>
#include <MirelProject.h>
#include <PXMScheduleChartCalcToolkit.h>
#include <TaskAmounts.h>

#include <InstantPopupButton.h>

#include <QAction>
#include <QToolButton>
#include <QCheckBox>

using namespace curves;

CurveChoice CostCurve::curveChoice() const
{
    CurveChoice c;
    c.plan = ui->m_acPlanCurve->isChecked();
    c.real = ui->m_acRealCurve->isChecked();
    c.offset = ui->m_acPlanRealCurve->isChecked();
    return c;
}

void CostCurve::drawLines(const CurvePoints &points, const QString &unitSuffix)
{
    drawSeries(points, unitSuffix, false);
}

void CostCurve::drawBars(const CurvePoints &points)
{
    drawSeries(points, QStringLiteral("万元"), true);
}

// Plan, real and (lines only) real minus plan, each when chosen.
void CostCurve::drawSeries(const CurvePoints &points, const QString &unitSuffix, bool bars)
{
    ui->m_costChart->clearSeries();
    const CurveChoice choice = curveChoice();
    // A row whose flag is off adds no series at all, so it has no legend entry either. The offset
    // is held back for bars even when its action is checked.
    const struct
    {
        bool on;
        const char *name;
        Qt::GlobalColor color;
        const QVector<CurvePoint> *points;
    } kinds[] = {{choice.plan, "计划", Qt::blue, &points.plan},
                 {choice.real, "实际", Qt::green, &points.real},
                 {choice.offset && !bars, "实际-计划", Qt::darkYellow, &points.offset}};
    for (const auto &k : kinds) {
        if (!k.on)
            continue;
        // The cast gives both branches of the conditional one pointer type; the two series classes
        // would not convert to each other.
        Qtitan::Chart2DSeries *series = bars ? static_cast<Qtitan::Chart2DSeries *>(new Qtitan::ChartBarSeries)
                                             : new Qtitan::ChartLineSeries;
        series->setName(QStringLiteral("%1(%2)").arg(QString::fromUtf8(k.name), unitSuffix));
        series->label()->setFormat(QStringLiteral("%.4f"));
        series->setColor(k.color);
        ui->m_costChart->appendSeries(series);
        for (const CurvePoint &p : *k.points)
            series->addAxisPointY(p.value, p.category);
    }
}

// The steps depend on each other: the summary is emptied, the toolkit calculates up to the range
// end, and refreshCurve then rebuilds from its model. The from date is the day before the range,
// so a range starting on 1 March passes the last day of February.
void CostCurve::recalcCurve()
{
    clearSummaryTable();
    calcToolkit->setDateRange(rangeStart, rangeEnd);
    calcToolkit->calcToDate(rangeEnd);
    refreshCurve(rangeStart.addDays(-1), rangeEnd, true);
}

// Chooses the chart: curveCate 1 draws the fund lines or, in the manual setting, the capital
// curve, and another category draws the other fees. rebuild has no effect on the capital curve,
// which reads its own table.
void CostCurve::refreshCurve(const QDate &from, const QDate &to, bool rebuild)
{
    ui->m_acPlanRealCurve->setVisible(true);
    setToolWidgetVisible(ui->m_btnQuantityType, true);
    setToolWidgetVisible(ui->m_btnCostSummaryList, true);
    // "手动输入" keeps the period and statistics buttons hidden.
    if (curveSetting != 1) {
        setToolWidgetVisible(ui->m_btnDateType, true);
        setToolWidgetVisible(ui->m_btnComputeMode, true);
    }
    if (curveCate == 1) {
        if (curveSetting == 0)
            fillFundCurve(from, to, rebuild);
        else if (curveSetting == 1)
            fillCapitalCurve(from, to);
    } else {
        fillOtherFeeChart(from, to, rebuild);
    }
    slotShowLabel();
    ui->m_costChart->legend()->setVisible(ui->m_chkShowLegend->isChecked());
}

void CostCurve::fillFundCurve(const QDate &from, const QDate &to, bool rebuild)
{
    // Without a range there is nothing to sum.
    if (rebuild && from.isValid() && to.isValid())
        rebuildFundSummary(calcToolkit->model(), dateType, from, to);
    // With rebuild off this draws the summary rows already in the model, so a change of
    // quantityType or of the checked curves needs no new sums.
    drawLines(walkFundSummary(calcToolkit->model(), quantityType, curveChoice()), QStringLiteral("万元"));
    const int type = dateType;
    // Adds back the day taken off by the caller, so the axis starts on the first day of the range.
    showPeriods(ui->m_costChart, from.addDays(1), to, type, [type](const QDate &day) { return fundPeriodText(day, type); });
}

void CostCurve::fillOtherFeeChart(const QDate &from, const QDate &to, bool rebuild)
{
    if (rebuild && from.isValid() && to.isValid())
        rebuildOtherFeeSummary(calcToolkit->model(), from, to);
    drawBars(otherFeeBars(calcToolkit->model(), curveChoice()));
}

void CostCurve::fillCapitalCurve(const QDate &from, const QDate &to)
{
    const QVTTable capital = MirelProject::instance()->consultTable(QStringLiteral("capital_summary"));
    CurvePoints points;
    // Returning here leaves the chart as it was; a caller that wants old lines gone clears the
    // series first, as slotCurveSetting does.
    if (!capitalCurvePoints(capital, from, to, quantityType, curveChoice(), points))
        return;
    drawLines(points, QStringLiteral("万元"));
}

void CostCurve::showFundSummaryList()
{
    const QVTTable list = fundSummaryList(calcToolkit->model());
    PXMScheduleSummaryForm form(list, QStringLiteral("资金曲线"), QString(), QStringLiteral("CostSummaryConsult.KQZ"), this);
    form.exec();
}

void CostCurve::preCalcQuantityCost()
{
    const QVTTable schedule = MirelProject::instance()->table(QStringLiteral("schedule"));
    if (schedule.isNull())
        return;
    const QVTRecordList tasks = schedule.createRecordList();
    const int n = tasks.count();
    EngineProgress progress;
    // One step per task for the shares, two for pricing and bill totals, and one per task left for
    // calcTaskAmounts. With 100 tasks the maximum is 202 and the fixed marks are 100, 101 and 102.
    progress.start(QStringLiteral("正在进行费用预计算..."), 2 * n + 2);
    TaskElementShares shares;
    ElementSet elements;
    collectTaskElementShares(tasks, shares, elements);
    progress.setValue(n);
    // Without elements this set stays empty, and the tasks still go through the steps below.
    ElementSet priced;
    if (!elements.isEmpty())
        collectPricedElements(elements, priced, true);
    progress.setValue(n + 1);
    BillModelTotals totals;
    calcBillScopeRelations(priced, totals);
    progress.setValue(n + 2);
    QVTRecordList copy = QVTRecordList::create();
    for (const QVTRecord &t : tasks)
        copy.add(t);
    calcTaskAmounts(copy, priced, totals, shares, &progress);
    progress.close();
    showInformation(QStringLiteral("费用预计算完成"), this);
    // Marked before redraw, because redraw has the same toolkit calculate again and must not meet
    // series built from the earlier amounts.
    calcToolkit->markSeriesStale();
    redraw();
}

void CostCurve::showTotalCurve()
{
    MirelProject *project = MirelProject::instance();
    QDate start, end;
    // Without a valid span the chart and the summary stay untouched.
    if (!wholeScheduleSpan(project->table(QStringLiteral("schedule_option")), project->table(QStringLiteral("schedule")),
                           project->consultTable(QStringLiteral("other_fee")), start, end))
        return;
    clearSummaryTable();
    calcToolkit->setDateRange(start, end);
    calcToolkit->calcToDate(end);
    refreshCurve(start.addDays(-1), end, true);
    // Stored last, so a failure in the calculation leaves the earlier range in place. Later
    // redraws then cover the whole span.
    rangeStart = start;
    rangeEnd = end;
}
