// The two sources of the resource curve window: the own engine's budget
// and model resource summaries, and the concrete and rebar of the cost
// model's relations.
#include "ResCurve.h"

#include "CostData.h"
#include "CostDetailRows.h"
#include "CurvePeriods.h"
#include "CurveToolRow.h"
#include "PXMScheduleSummaryForm.h"
#include "ResDetail.h"
#include "ResourceSummaryList.h"

#include <Chart.h>
#include <MessageBoxes.h>
#include <QuantitySources.h>
#include <PXMScheduleChartCalcToolkit.h>
#include <ScheduleHelpers.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QVTView.h>

using namespace curves;

// Appends to the chart without clearing it, so callers clear first. The series keep the order of
// the list, which fillModelResourceCurve relies on.
void ResCurve::drawSeries(const QVector<ResourceSeries> &series, const QString &labelFormat)
{
    for (const ResourceSeries &s : series) {
        // The cast gives both branches of the conditional one common pointer type. A curveCate of
        // 1 draws lines, any other value bars.
        Qtitan::Chart2DSeries *drawn = curveCate == 1 ? static_cast<Qtitan::Chart2DSeries *>(new Qtitan::ChartLineSeries)
                                                      : new Qtitan::ChartBarSeries;
        drawn->setName(s.name);
        drawn->label()->setFormat(labelFormat);
        drawn->setColor(s.color);
        ui->m_resChart->appendSeries(drawn);
        for (const auto &p : s.points)
            drawn->addAxisPointY(p.second, p.first);
    }
}

// With rebuild false only the drawing is repeated, from the summary rows already in the model; a
// changed range or dateType needs rebuild true.
void ResCurve::fillBudgetResourceCurve(const QDate &from, const QDate &to, bool rebuild)
{
    if (rebuild)
        rebuildBudgetResourceSummary(calcToolkit->model(), from, to, dateType, resourceBudgetType());
    ui->m_resChart->clearSeries();
    drawSeries(budgetResourceSeries(calcToolkit->model(), quantityType), QStringLiteral("%.3f"));
    showResourcePeriods(from, to);
    slotShowLabel();
    ui->m_resChart->legend()->setVisible(ui->m_chkShowLegend->isChecked());
}

void ResCurve::fillModelResourceCurve(const QDate &from, const QDate &to, bool rebuild)
{
    if (rebuild)
        rebuildModelResourceSummary(calcToolkit->model(), from, to, dateType);
    ui->m_resChart->clearSeries();
    const QVector<ResourceSeries> series = modelResourceSeries(calcToolkit->model(), quantityType);
    drawSeries(series, QStringLiteral("%.3f"));
    showResourcePeriods(from, to);
    slotShowLabel();
    ui->m_resChart->legend()->setVisible(ui->m_chkShowLegend->isChecked());
    const QString concrete = QString::fromUtf8(kConcreteMaterial);
    const std::vector<Qtitan::AbstractSeries *> &drawn = ui->m_resChart->series();
    // The chart was cleared before drawing, so the drawn series and the list match by index. The
    // second bound guards against the chart holding fewer series than the list.
    for (int i = 0; i < series.size() && size_t(i) < drawn.size(); ++i) {
        // A key that starts with the concrete material's name is concrete; everything else follows
        // the rebar actions.
        const bool isConcrete = series[i].key.startsWith(concrete);
        QAction *choice = series[i].plan ? (isConcrete ? ui->m_acPlanConcrete : ui->m_acPlanBar)
                                         : (isConcrete ? ui->m_acRealConcrete : ui->m_acRealBar);
        // Unchecked series are drawn and then hidden, whereas drawConcreteRebarCurve leaves them
        // out altogether.
        drawn[size_t(i)]->setVisible(choice->isChecked());
    }
}

// The own-engine summaries hold the days after from up to to.
void ResCurve::showResourcePeriods(const QDate &from, const QDate &to)
{
    // A local copy lets the label function capture the value instead of the window, so it does not
    // depend on later changes of dateType.
    const int type = dateType;
    showPeriods(ui->m_resChart, from.addDays(1), to, type,
                [type](const QDate &day) { return resourcePeriodText(day, type); });
}

// The order matters: old summaries go first, the toolkit gets its range before it calculates, and
// the summaries are rebuilt from the result. The day before rangeStart is passed because
// refreshCurve excludes its first day.
void ResCurve::recalcCurve()
{
    clearResourceSummaries();
    calcToolkit->setDateRange(rangeStart, rangeEnd);
    calcToolkit->calcToDate(rangeEnd);
    refreshCurve(rangeStart.addDays(-1), rangeEnd, true);
}

// Widens the window's range to the related schedule's dates and the real start dates found in the
// schedule table, then redraws.
void ResCurve::recalcScheduleSpan()
{
    QDateTime s, e;
    relatedScheduleDateRange(s, e, costSource);
    QDate start = s.date(), end = e.date();
    // Starting from the schedule's own dates means that without any real start the comparison
    // below changes nothing.
    QDate firstReal = start, lastReal = end;
    const QVTTable schedule = QuantitySources::mainTable(QStringLiteral("schedule"));
    if (!schedule.isNull()) {
        // Rows without a real start are filtered out, so after sorting the first and last records
        // give the limits. Only the first ten characters are parsed: "2024-03-05 08:00:00" becomes
        // "2024-03-05".
        QVTView view = schedule.createView(QStringLiteral("isNull(start_date_real)=false"));
        view.sort(QStringLiteral("start_date_real"));
        if (view.recordCount() > 0) {
            firstReal = QDate::fromString(view.records(0).asString(QStringLiteral("start_date_real")).left(10), Qt::ISODate);
            lastReal = QDate::fromString(view.records(view.recordCount() - 1).asString(QStringLiteral("start_date_real")).left(10),
                                         Qt::ISODate);
        }
    }
    // An invalid date never wins. With a schedule from 10 to 20 March and real starts from 7 to 25
    // March, the span becomes 7 to 25 March; if only one of the two dates is valid, that one is
    // taken.
    start = !start.isValid() ? firstReal : (firstReal.isValid() ? qMin(start, firstReal) : start);
    end = !end.isValid() ? lastReal : (lastReal.isValid() ? qMax(end, lastReal) : end);
    if (start.isValid() && end.isValid()) {
        clearResourceSummaries();
        calcToolkit->setDateRange(start, end);
        calcToolkit->calcToDate(end);
        refreshCurve(start.addDays(-1), end, true);
        // Stored only after the refresh, so an exception on the way leaves the window's former
        // range in place.
        rangeStart = start;
        rangeEnd = end;
    }
    // Without a valid span the range is unchanged and this draws the curve for it as before.
    recalcCurve();
}

// The message appears only when the calculation returns; an exception skips it and goes to the
// caller.
void ResCurve::runResourcePreCalc()
{
    calcToolkit->preCalcResources();
    showInformation(QStringLiteral("资源预计算完成!"));
}

void ResCurve::recalcWithResources()
{
    runResourcePreCalc();
    if (costSource == 1)
        recalcCurve();
    else if (costSource == 2)
        drawConcreteRebarCurve();
}

void ResCurve::showResourceSummaryList()
{
    const int resType = ui->m_cbResType->currentIndex();
    // Sort keys and grid layout come from the same type index as the rows, so the list's columns
    // fit the table it shows.
    const ResourceSummaryKind kind = resourceSummaryKind(resType);
    const QVTTable rows = resourceSummaryRows(calcToolkit->model(), resType);
    PXMScheduleSummaryForm form(rows, QStringLiteral("资源曲线"), kind.sortKeys, kind.gridFile, this);
    form.exec();
}

void ResCurve::preCalcConcreteRebar()
{
    preCalcFromRelations([this](const QVTRecordList &tasks, const QVTTable &concreteRelations,
                                const QVTTable &rebarRelations, EdoManager *elements, EngineProgress *progress) {
        // Kept in the window so that later redraws and the detail dialog can reuse the entries
        // without reading the relations again.
        taskEntries = collectConcreteRebar(tasks, concreteRelations, rebarRelations, elements, progress);
        drawConcreteRebarCurve();
    });
}

// Shared by the chart and the detail dialog, so both cover the same tasks.
QVTRecordList ResCurve::curveTaskList()
{
    return curveTasksInRange(totalCurve, costSource, rangeStart, rangeEnd);
}

void ResCurve::drawConcreteRebarCurve()
{
    ui->m_resChart->clearSeries();
    const QVTRecordList tasks = curveTaskList();
    // Also stored for the summary list, which shows these totals without recalculating them.
    periodTotals = concreteRebarPeriods(tasks, taskEntries, computeMode, dateType, rangeStart, rangeEnd);
    const ConcreteRebarPoints points = concreteRebarPoints(periodTotals, quantityType == 1);
    // The entries must stay in the order of points.series, as the loop uses one index for both.
    // With only the first and last actions checked, series 0 and 3 are drawn.
    const struct
    {
        QAction *choice;
        const char *name;
        Qt::GlobalColor color;
    } kinds[] = {{ui->m_acPlanConcrete, "计划-混凝土(m3)", Qt::blue},
                 {ui->m_acRealConcrete, "实际-混凝土(m3)", Qt::yellow},
                 {ui->m_acPlanBar, "计划-钢筋(kg)", Qt::green},
                 {ui->m_acRealBar, "实际-钢筋(kg)", Qt::red}};
    QVector<ResourceSeries> shown;
    for (int i = 0; i < 4; ++i) {
        if (!kinds[i].choice->isChecked())
            continue;
        ResourceSeries s;
        s.name = QString::fromUtf8(kinds[i].name);
        s.color = kinds[i].color;
        s.points = points.series[i];
        shown.append(s);
    }
    drawSeries(shown, QStringLiteral("%.4f"));
    // The axis span starts as the window's range, and bookedSpan may adjust it through the two
    // references; its predicate accepts only tasks that have entries.
    QDate first = rangeStart, last = rangeEnd;
    bookedSpan(tasks, computeMode, [this](quint64 id) { return !taskEntries.value(id).isEmpty(); }, first, last);
    const int type = dateType;
    showPeriods(ui->m_resChart, first, last, type, [type](const QDate &day) { return costDataKey(day, type); });
    slotShowLabel();
    ui->m_resChart->legend()->setVisible(ui->m_chkShowLegend->isChecked());
}

// Uses the same tasks, entries and modes as the chart, so it depends on preCalcConcreteRebar
// having filled taskEntries.
void ResCurve::fillConcreteRebarDetail(ResDetail *detail)
{
    DetailInput input;
    input.tasks = curveTaskList();
    input.rangeStart = rangeStart;
    input.rangeEnd = rangeEnd;
    input.computeMode = computeMode;
    input.dateType = dateType;
    input.floorPrefix = projectFloorPrefix();
    detail->fill(input.tasks, taskEntries, input);
}
