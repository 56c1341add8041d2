// The cost-data half of the fund curve window: the pre-calculation of the
// relations per task, the tasks of the range, the curve and the histogram.
#include "CostCurve.h"

#include "CurvePeriods.h"
#include "CurveToolRow.h"

#include <Chart.h>
#include <MessageBoxes.h>
#include <ScheduleHelpers.h>

#include <InstantPopupButton.h>

#include <QAction>
#include <QToolButton>
#include <QCheckBox>
#include <QDateTime>

using namespace curves;

void CostCurve::preCalcCostData()
{
    // The old entries are cleared before collecting, so they are released before the new maps are
    // built and a failure leaves no outdated entries behind.
    preCalcFromRelations([this](const QVTRecordList &tasks, const QVTTable &elementRelations,
                                const QVTTable &barRelations, EdoManager *elements, EngineProgress *progress) {
        taskElements.clear();
        taskElements = collectCostEntries(tasks, elementRelations, barRelations, elements, progress);
        redraw();
    });
}

// Passes the window's range by reference: with totalCurve set, the call may replace rangeStart and
// rangeEnd by the whole span.
QVTRecordList CostCurve::scheduleRecordsInRange()
{
    return curveTasksInRange(totalCurve, costSource, rangeStart, rangeEnd);
}

void CostCurve::drawCostDataCurve()
{
    ui->m_acPlanRealCurve->setVisible(true);
    for (QWidget *w : std::initializer_list<QWidget *>{ui->m_btnQuantityType, ui->m_btnDateType,
                                                       ui->m_btnCostSummaryList, ui->m_btnComputeMode})
        setToolWidgetVisible(w, true);
    ui->m_costChart->clearSeries();
    // Fetched before any amount is spread, since this call may change the range that
    // spreadCostData clips to.
    const QVTRecordList tasks = scheduleRecordsInRange();
    periodValues.clear();
    for (const QVTRecord &task : tasks) {
        const auto found = taskElements.constFind(task.id64());
        if (found == taskElements.constEnd() || found->isEmpty())
            continue;
        const TaskDates d = taskDates(task);
        if (!d.hasPlan() && !d.hasReal())
            continue;
        // Converts to 万元: relation amounts of 250000 give 25.0. The same full amount is booked on
        // the plan side and on the real side, as far as the task has those dates.
        const double amount = taskRelationAmount(*found) / 10000.0;
        if (d.hasPlan())
            spreadCostData(periodValues, true, amount, d.planStart, d.planEnd, computeMode, dateType, rangeStart, rangeEnd);
        if (d.hasReal())
            spreadCostData(periodValues, false, amount, d.realStart, d.realEnd, computeMode, dateType, rangeStart, rangeEnd);
    }
    CurvePoints points;
    // Running sums over the ordered keys. With plan 3 and 5 and real 2 and 6, the totals are plan
    // 3, 8, real 2, 8 and offset -1, 0; without totals the offsets are -1 and 1.
    double plan = 0.0, real = 0.0, offset = 0.0;
    for (const QString &key : orderedPeriodKeys(periodValues)) {
        const QPair<double, double> v = periodValues.value(key);
        plan += v.first;
        real += v.second;
        offset += v.second - v.first;
        const bool total = quantityType == 1;
        points.plan.append({key, total ? plan : v.first});
        points.real.append({key, total ? real : v.second});
        points.offset.append({key, total ? offset : v.second - v.first});
    }
    drawLines(points, QStringLiteral("万元"));
    // Copies, so that widening the axis does not change the window's range. Outside compute mode 1
    // a task is booked on its start date, which can lie before the range: a start of 20 February
    // makes the axis of a March range begin there.
    QDate first = rangeStart, last = rangeEnd;
    bookedSpan(tasks, computeMode, [this](quint64 id) { return !taskElements.value(id).isEmpty(); }, first, last);
    const int type = dateType;
    showPeriods(ui->m_costChart, first, last, type, [type](const QDate &day) { return costDataKey(day, type); });
    slotShowLabel();
    ui->m_costChart->legend()->setVisible(ui->m_chkShowLegend->isChecked());
}

// Sums whole tasks into one plan and one real bar. The range picks the tasks but does not cut
// their amounts, so a task that overlaps it by one day counts in full.
void CostCurve::drawCostDataHistogram()
{
    ui->m_acPlanRealCurve->setVisible(false);
    for (QWidget *w : std::initializer_list<QWidget *>{ui->m_btnQuantityType, ui->m_btnDateType,
                                                       ui->m_btnCostSummaryList, ui->m_btnComputeMode})
        setToolWidgetVisible(w, false);
    ui->m_costChart->clearSeries();
    double plan = 0.0, real = 0.0;
    for (const QVTRecord &task : scheduleRecordsInRange()) {
        const auto found = taskElements.constFind(task.id64());
        if (found == taskElements.constEnd() || found->isEmpty())
            continue;
        const TaskDates d = taskDates(task);
        const double amount = taskRelationAmount(*found) / 10000.0;
        if (d.hasPlan())
            plan += amount;
        if (d.hasReal())
            real += amount;
    }
    CurvePoints points;
    points.plan.append({QStringLiteral("实体费用"), plan});
    points.real.append({QStringLiteral("实体费用"), real});
    drawBars(points);
    slotShowLabel();
    ui->m_costChart->legend()->setVisible(ui->m_chkShowLegend->isChecked());
}
