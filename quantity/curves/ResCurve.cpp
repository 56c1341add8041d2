/*
 * Builds the resource chart window and sends its buttons to one of two data sources. setCostSource
 * picks the source and shows the tools that fit it. For source 1 a redraw clears the summary
 * tables, lets the toolkit calculate up to the end of the range and rebuilds the series through
 * refreshCurve. For source 2 it draws from taskEntries, which preCalculate fills. The curve
 * settings run inside a model transaction, and the settings file, which the transaction does not
 * cover, is put back separately on failure.
 */
#include "ResCurve.h"

#include "CurveShell.h"
#include "CurveToolRow.h"
#include "PXMTrendCurveSettingForm.h"
#include "ResDetail.h"
#include "ResSummaryForm.h"
#include "ResTimeFilterWgt.h"

#include <Chart.h>
#include <InstantPopupButton.h>
#include <MessageBoxes.h>
#include <MirelProject.h>
#include <QuantitySources.h>
#include <PXMScheduleChartCalcToolkit.h>
#include <ScheduleHelpers.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QSaveFile>
#include <QScrollArea>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

using namespace curves;

ResCurve::ResCurve(QWidget *parent)
    : CurveWindow(10, QStringLiteral("资源图表"), parent), ui(std::make_unique<ResCurveForm>()),
      calcToolkit(std::make_unique<PXMScheduleChartCalcToolkit>())
{
    // Has to come first, since the connects below use the widgets it creates. It also fills the
    // type box before slotResTypeChanged is connected: adding the first item moves the index from
    // -1 to 0, which would otherwise start a refresh on a half-built window.
    buildForm();

    connect(ui->m_btnResSummaryList, &QToolButton::clicked, this, &ResCurve::slotResSummaryList);
    connect(ui->m_btnCostSummary, &QToolButton::clicked, this, &ResCurve::slotResSummary);
    connect(ui->m_btnDetail, &QToolButton::clicked, this, &ResCurve::slotDetail);

    setUpParts(ui.get(), ui->m_resChart, {ui->m_acPlanConcrete, ui->m_acRealConcrete, ui->m_acPlanBar, ui->m_acRealBar});
    connect(ui->m_cbResType, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &ResCurve::slotResTypeChanged);
    connect(ui->m_acCurveSetting, &QToolButton::clicked, this, &ResCurve::slotDoCurveSetting);

    // Both stay hidden until setCostSource selects source 1.
    setToolWidgetVisible(ui->m_cbResType, false);
    setToolWidgetVisible(ui->m_acCurveSetting, false);
}

// Defined here because the unique_ptr members need the complete toolkit type to delete it, and the
// header only declares it.
ResCurve::~ResCurve() = default;

void ResCurve::buildForm()
{
    ui->m_acPlanConcrete = curveAction("m_acPlanConcrete", QStringLiteral("计划-混凝土(m3)"));
    ui->m_acRealConcrete = curveAction("m_acRealConcrete", QStringLiteral("实际-混凝土(m3)"));
    ui->m_acPlanBar = curveAction("m_acPlanBar", QStringLiteral("计划-钢筋(t)"));
    ui->m_acRealBar = curveAction("m_acRealBar", QStringLiteral("实际-钢筋(t)"));

    beginForm(*ui, "ResCurve", 1531, 350);
    QWidget *row = ui->m_toolWidget;
    row->setMinimumSize(0, 40);
    row->setMaximumSize(16777213, 40);
    row->setStyleSheet(toolRowStyleSheet());
    ui->horizontalLayout = new QHBoxLayout(row);
    ui->horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));

    addCurveButtons(*ui);
    ui->m_acCurveSetting = toolButton(row, "m_acCurveSetting", QStringLiteral("曲线设置"), QIcon());
    ui->m_cbResType = new QComboBox(row);
    ui->m_cbResType->setObjectName(QStringLiteral("m_cbResType"));
    ui->m_cbResType->setFont(QFont(QStringLiteral("SimSun-ExtB"), 9));
    // The position of the two items carries meaning: index 0 is the budget resources and index 1
    // the model resources, and the rest of the class tests for 1.
    ui->m_cbResType->setMaxCount(2);
    ui->m_cbResType->addItem(QStringLiteral("预算资源量"));
    ui->m_cbResType->addItem(QStringLiteral("模型资源量"));
    addPeriodButtons(*ui);
    ui->m_btnResSummaryList = fontButton(row, "m_btnResSummaryList", QStringLiteral("汇总列表"), "CostSummaryList.png");
    addOutputButtons(*ui, QStringLiteral("资源预计算"));
    // A plain click triggers the button itself; its menu opens only when the button is held down.
    ui->m_btnExportChart->setPopupMode(QToolButton::DelayedPopup);
    ui->m_btnDetail = fontButton(row, "m_btnDetail", QStringLiteral("明细"), "CostSummaryList.png");
    // This list alone sets the order from left to right. Each widget in it must already have been
    // created by the calls above.
    for (QWidget *w : std::initializer_list<QWidget *>{
             ui->m_btnCurveCate, ui->m_btnCurveType, ui->m_acCurveSetting, ui->m_cbResType, ui->line_4,
             ui->m_btnComputeMode, ui->m_btnQuantityType, ui->m_btnDateType, ui->line_2, ui->m_btnResSummaryList,
             ui->m_btnExportChart, ui->m_btnCostSummary, ui->line, ui->m_btnFilter, ui->m_chkShowLabel,
             ui->m_chkShowLegend, ui->m_btnPreCal, ui->m_btnDetail})
        ui->horizontalLayout->addWidget(w);
    finishForm(*ui, &ui->m_resChart, "m_resChart", 1529);
}

// Only stores the source and adapts the tool row; the caller has to call redraw to see the new
// source. A value other than 1 or 2 is stored but leaves the tools as they were.
void ResCurve::setCostSource(int source)
{
    costSource = source;
    if (source == 1) {
        setToolWidgetVisible(ui->m_cbResType, true);
        // The settings concern the budget curves, so the button is hidden while the model
        // resources (index 1) are chosen.
        setToolWidgetVisible(ui->m_acCurveSetting, ui->m_cbResType->currentIndex() != 1);
        setToolWidgetVisible(ui->m_btnDetail, false);
    } else if (source == 2) {
        setToolWidgetVisible(ui->m_cbResType, false);
        setToolWidgetVisible(ui->m_acCurveSetting, false);
        setToolWidgetVisible(ui->m_btnDetail, true);
    }
}

void ResCurve::redraw()
{
    guarded(QStringLiteral("资源曲线绘制失败"), [this] {
        if (costSource == 1)
            recalcCurve();
        else if (costSource == 2)
            drawConcreteRebarCurve();
    });
}

// The day from is itself excluded. For a range of 5 to 20 March the callers pass 4 March, and
// showResourcePeriods adds the day back for the axis. With rebuild false the summary tables are
// drawn as they stand.
void ResCurve::refreshCurve(const QDate &from, const QDate &to, bool rebuild)
{
    if (ui->m_cbResType->currentIndex() == 1)
        fillModelResourceCurve(from, to, rebuild);
    else
        fillBudgetResourceCurve(from, to, rebuild);
    slotShowLabel();
    ui->m_resChart->legend()->setVisible(ui->m_chkShowLegend->isChecked());
}

// Empties only the summaries of the type chosen in the box at this moment, so the other type's
// rows survive. A table the model does not have is skipped.
void ResCurve::clearResourceSummaries()
{
    QVTModel model = calcToolkit->model();
    const QStringList names = ui->m_cbResType->currentIndex() == 1
                                  ? QStringList{QStringLiteral("ScheduleEDOResSummary")}
                                  : QStringList{QStringLiteral("ScheduleBQResSummary"),
                                                QStringLiteral("ScheduleBQDimensionSummary")};
    for (const QString &name : names) {
        QVTTable t = model.tableByName(name);
        if (!t.isNull())
            t.clear();
    }
}

// Returns true when the source has a pre-calculation, which lets slotPreCal clear needPreCal.
// Source 1 needs the redraw here; source 2 draws from within preCalcConcreteRebar.
bool ResCurve::preCalculate()
{
    if (costSource == 1) {
        runResourcePreCalc();
        redraw();
        return true;
    }
    if (costSource == 2) {
        preCalcConcreteRebar();
        return true;
    }
    return false;
}

// Wider than clearResourceSummaries: it empties the summaries of both types along with the
// schedule, fee and cost tables. slotDoCurveSetting calls it inside its transaction, so a rollback
// brings the rows back.
void ResCurve::clearSeriesTables()
{
    QVTModel model = calcToolkit->model();
    for (const char *name : {"ScheduleInfo", "ScheduleOtherFee", "ScheduleEDORes", "ScheduleBQResSummary",
                             "ScheduleBQDimensionSummary", "ScheduleEDOResSummary", "ScheduleCostSummary",
                             "ScheduleOtherFeeSummary"}) {
        QVTTable t = model.tableByName(QLatin1String(name));
        if (!t.isNull())
            t.clear();
    }
}

void ResCurve::slotPreCal()
{
    // Stays false if preCalculate throws, so needPreCal is not cleared by a failed run.
    bool done = false;
    guarded(QStringLiteral("资源预计算失败"), [this, &done] { done = preCalculate(); });
    if (done)
        needPreCal = false;
}

void ResCurve::slotResSummary()
{
    if (costSource == 1) {
        guarded(QStringLiteral("资源曲线绘制失败"), [this] { recalcScheduleSpan(); });
    } else if (costSource == 2) {
        // curveTaskList passes this flag on when it selects the tasks, so it must be set before
        // the redraw.
        totalCurve = true;
        redraw();
    }
}

TimeFilterWgt *ResCurve::makeTimeFilter(const QDate &start, const QDate &end)
{
    return new ResTimeFilterWgt(start, end, this);
}

void ResCurve::slotResSummaryList()
{
    if (costSource == 1) {
        showResourceSummaryList();
    } else if (costSource == 2) {
        ResSummaryForm form(this);
        // Hands over a copy, because the form consumes its argument while the window keeps
        // periodTotals. The figures are those of the last drawConcreteRebarCurve.
        form.fillConcreteRebarSummary(PeriodQuantityMap(periodTotals));
        form.exec();
    }
}

void ResCurve::slotDetail()
{
    ResDetail detail(this);
    fillConcreteRebarDetail(&detail);
    detail.exec();
}

// The index argument is not needed, as the box already holds the new value. The new type's
// summaries are cleared and rebuilt from what the toolkit has already calculated, without another
// calcToDate.
void ResCurve::slotResTypeChanged(int)
{
    clearResourceSummaries();
    setToolWidgetVisible(ui->m_acCurveSetting, ui->m_cbResType->currentIndex() != 1);
    guarded(QStringLiteral("资源曲线绘制失败"), [this] { refreshCurve(rangeStart.addDays(-1), rangeEnd, true); });
}

namespace {

// Writes the former bytes back whole, or removes a file that was not there.
bool restoreFile(const QString &path, bool existed, const QByteArray &bytes)
{
    // A file that is already gone counts as restored.
    if (!existed)
        return !QFile::exists(path) || QFile::remove(path);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a short or
    // failed write leaves the present file untouched.
    QSaveFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit();
}

} // namespace

void ResCurve::slotDoCurveSetting()
{
    QVTModel model = calcToolkit->model();
    // The dialog is created once and kept as a child of the window; loadResources gives it the
    // current tasks at each opening.
    if (!curveSettingForm)
        curveSettingForm = new PXMTrendCurveSettingForm(model, this);
    const QVTTable schedule = QuantitySources::mainTable(QStringLiteral("schedule"));
    curveSettingForm->loadResources(schedule.isNull() ? QVTRecordList::create() : schedule.createRecordList(QString()));
    // The dialog's OK writes the curves' file; a failure before the commit
    // puts the former file back along with the rolled-back rows.
    const QString file = PXMScheduleChartCalcToolkit::dimensionsFilePath();
    QFile before(file);
    const bool existed = before.open(QIODevice::ReadOnly);
    const QByteArray former = existed ? before.readAll() : QByteArray();
    before.close();
    // Begun before the dialog opens because its edits go straight into the model; cancelling can
    // then undo them with a rollback.
    model.beginTransaction();
    bool open = true;
    bool saved = false;
    try {
        if (curveSettingForm->exec() != QDialog::Accepted) {
            model.rollback();
            return;
        }
        // From here the settings file has been written, so a failure in the next two calls must
        // restore it too. Before this point only the rows need undoing.
        saved = true;
        clearSeriesTables();
        model.endTransaction();
        // After the commit a failure in the recalculation is only reported; the new settings and
        // their file stay in place.
        open = false;
        // The cleared series are rebuilt by the next calculation.
        calcToolkit->markSeriesStale();
        runResourcePreCalc();
        calcToolkit->calcToDate(rangeEnd);
        refreshCurve(rangeStart.addDays(-1), rangeEnd, true);
    } catch (const std::exception &e) {
        QString text = QStringLiteral("曲线设置失败: ") + curves::failureText(e);
        if (open) {
            model.rollback();
            if (saved && !restoreFile(file, existed, former))
                text += QStringLiteral("\n") + QStringLiteral("曲线设置文件未能恢复: ") + file;
        }
        showWarning(text, this);
    }
}

