// The fund curve window: its state by cost source and curve setting, the
// time filter, the zoom, the pre-calculations and the charts of both
// sources as the chart layer records them, the picture export and the
// screenshots of the window.
#include "ChartRecords.h"
#include "CurveFixture.h"

#include <BarPictures.h>
#include <PictureMatch.h>
#include <ManualInputSummaryForm.h>

#include <Chart.h>
#include <CostCurve.h>
#include <CurveShell.h>
#include <EngineProgress.h>
#include <InstantPopupButton.h>
#include <KRVException.h>
#include <PXMScheduleChartCalcToolkit.h>
#include <TestPaths.h>
#include <TimeFilterWgt.h>
#include <WindowShots.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <QImage>
#include <QToolBar>
#include <QToolButton>
#include <QWheelEvent>

#include <stdexcept>

namespace {

// One text per drawn series, in the form name|colour|value format|key=value pairs, with "bar " in
// front for bars. The tests compare these texts, so a changed colour or number format fails them
// just as a changed amount does.
QStringList drawn(const CostCurve &w)
{
    return drawnSeries(w, true);
}

// Gives the first menu action with exactly this text, or null when there is none.
QAction *choice(InstantPopupButton *b, const QString &text)
{
    for (QAction *a : b->menuActions())
        if (a->text() == text)
            return a;
    return nullptr;
}

// Chooses a menu entry as a user would, so the window's own handlers run. The ASSERT leaves this
// helper only: with an unknown text the failure is recorded and the calling test goes on with the
// old choice.
void pick(InstantPopupButton *b, const QString &text)
{
    QAction *a = choice(b, text);
    ASSERT_NE(a, nullptr) << text.toStdString();
    a->trigger();
}

// Shared data and setup for tests of the fund curve window. ownEngineTasks() writes the tasks,
// openOwnEngine() prepares a window to draw them, and the test then calls slotUpdateCurve() or
// picks a tool. Tests that need the real pre-calculation set up the window themselves, since
// openOwnEngine() switches it off.
class CostCurveTest : public CurveFixture
{
protected:
    // Source-1 fixture: two tasks with amounts in yuan, weekends working.
    void ownEngineTasks()
    {
        // The plan covers five days, so 50000 yuan make 1 万元 a day; the real dates cover eight
        // days of March, weekend included. Task 2 also has five plan days, which gives 0.6 万元 a
        // day, and it has no real dates.
        QVTRecord a = task(1, "2024-03-04", "2024-03-08", "2024-03-05", "2024-03-12");
        a.setAsFloat(QStringLiteral("amount"), 50000);
        a.setAsInteger(QStringLiteral("relate_state"), 1);
        QVTRecord b = task(2, "2024-04-01", "2024-04-05");
        b.setAsFloat(QStringLiteral("amount"), 30000);
        b.setAsInteger(QStringLiteral("relate_state"), 1);
    }
    // Source 1 at the window's size over March and April, pre-calculated.
    static void openOwnEngine(CostCurve &w)
    {
        w.setCostSource(1);
        w.resize(1339, 348);
        w.rangeStart = QDate(2024, 3, 1);
        w.rangeEnd = QDate(2024, 4, 30);
        // With the flag left on, showing the window would run the pre-calculation. These tasks
        // have no related elements, so it would overwrite their amounts with 0 and the expected
        // curves would be lost.
        w.needPreCal = false;
    }
};

// The curve windows' failure messages carry the reason, not the engine's tag.
TEST(CurveShellTest, FailureTextGivesTheReason)
{
    // The table below holds references to std::exception, so these three objects must outlive it.
    // It also means failureText() has to tell an engine exception by its dynamic type. An engine
    // exception with an empty message falls back to the class name, so the user does not get a
    // blank text.
    const KRVException engine(QStringLiteral("CostResData has no table \"ScheduleEDORes_All\""));
    const KRVException empty(QString(), KRVException::State);
    const std::runtime_error other("disk full");
    const struct {
        const char *kind;
        const std::exception &e;
        QString text;
    } cases[] = {
        {"engine", engine, QStringLiteral("CostResData has no table \"ScheduleEDORes_All\"")},
        {"engine without a message", empty, QStringLiteral("KRVException")},
        {"other", other, QStringLiteral("disk full")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(curves::failureText(c.e), c.text);
    }
}

TEST_F(CostCurveTest, CostSourceSetsTheToolRow)
{
    CostCurve w;
    const CostCurveForm *ui = w.form();
    EXPECT_EQ(w.objectName(), QStringLiteral("CostCurve"));
    // A new window has no cost source yet and its pre-calculation is pending. Later tests rely on
    // these starting values, such as monthly periods and accumulated amounts.
    EXPECT_EQ(w.costSource, 0);
    EXPECT_TRUE(w.needPreCal);
    EXPECT_EQ(w.curveCate, 1);
    EXPECT_EQ(w.dateType, 1);
    EXPECT_EQ(w.quantityType, 1);
    EXPECT_EQ(w.computeMode, 1);
    EXPECT_EQ(w.curveSetting, 0);
    EXPECT_TRUE(w.chart()->series().empty());
    // Every widget of the row sits in the tool bar.
    EXPECT_EQ(w.toolWidgetActions().size(), 18);
    EXPECT_EQ(ui->m_btnCurveType->text(), QStringLiteral("曲线类型"));
    for (QAction *a : {ui->m_acPlanCurve, ui->m_acRealCurve, ui->m_acPlanRealCurve})
        EXPECT_TRUE(a->isChecked());

    struct Case
    {
        int source;
        bool detail, setting;
        const char *summaryText;
    } cases[] = {{1, false, true, "资金汇总表"}, {2, true, false, "汇总列表"}, {1, false, true, "资金汇总表"}};
    // The last row goes back to source 1, which shows that a switch both hides and restores the
    // tools and resets the button text.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.source);
        w.setCostSource(c.source);
        EXPECT_EQ(w.costSource, c.source);
        EXPECT_EQ(w.toolWidgetShown(ui->m_btnCostDetail), c.detail);
        EXPECT_EQ(w.toolWidgetShown(ui->m_lblCurveSetting), c.setting);
        EXPECT_EQ(w.toolWidgetShown(ui->m_cbxCurveSetting), c.setting);
        EXPECT_EQ(ui->m_btnCostSummaryList->text(), QString::fromUtf8(c.summaryText));
    }
    // Another value is only stored.
    w.setCostSource(7);
    EXPECT_EQ(w.costSource, 7);
    EXPECT_EQ(ui->m_btnCostSummaryList->text(), QStringLiteral("资金汇总表"));
}

TEST_F(CostCurveTest, NoSourceDrawsNothingAndKeepsThePendingPreCalculation)
{
    CostCurve w;
    // A series put in by hand serves as a marker: had the window cleared or redrawn the chart, it
    // would be gone or have company.
    auto *kept = new Qtitan::ChartLineSeries;
    kept->setName(QStringLiteral("kept"));
    w.chart()->appendSeries(kept);
    w.slotUpdateCurve();
    // The choice itself is stored even without a source; just the redraw that would follow is
    // skipped.
    pick(w.form()->m_btnDateType, QStringLiteral("按日"));
    EXPECT_EQ(w.dateType, 3);
    ASSERT_EQ(w.chart()->series().size(), 1u);
    EXPECT_EQ(w.chart()->series2D().front()->name(), QStringLiteral("kept"));
    // None of the three ways into the pre-calculation may clear the flag here. If one did, the
    // work would count as done once a source is set and the curve would be drawn from amounts that
    // were not calculated.
    w.slotPreCal();
    EXPECT_TRUE(w.needPreCal);
    EXPECT_FALSE(w.preCalculate());
    w.ensurePreCalculated();
    EXPECT_TRUE(w.needPreCal);
    // An index outside the combo box's settings is refused and the old value stays; index 1 is
    // accepted.
    w.setCurveSettingIndex(5);
    EXPECT_EQ(w.curveSetting, 0);
    w.setCurveSettingIndex(1);
    EXPECT_EQ(w.curveSetting, 1);
}

TEST_F(CostCurveTest, ComputeModeWidthsAndCurveSettingVisibility)
{
    CostCurve w;
    w.setCostSource(1);
    CostCurveForm *ui = w.form();
    // Each mode fixes the button's width: 129 or 117 where its text fits,
    // else as wide as its text and icon need in its font.
    InstantPopupButton *mode = ui->m_btnComputeMode;
    const struct
    {
        const char *text;
        int computeMode, width;
    } modes[] = {{"按开始时间统计", 2, 129}, {"按工作日统计", 1, 117}};
    // The window starts in mode 1, so the order 2, then 1 makes both picks real changes.
    for (const auto &m : modes) {
        const QString text = QString::fromUtf8(m.text);
        pick(mode, text);
        EXPECT_EQ(w.computeMode, m.computeMode);
        EXPECT_EQ(mode->text(), text);
        // Equal minimum and maximum mean a fixed width. The size hint depends on the font of the
        // machine, hence the qMax: the expected value is 129 or 117 unless the text needs more.
        EXPECT_EQ(mode->minimumWidth(), mode->maximumWidth()) << m.text;
        EXPECT_EQ(mode->minimumWidth(), qMax(m.width, mode->sizeHint().width())) << m.text;
        // Laid out in the window, the whole text and its icon fit.
        w.resize(1280, 800);
        w.show();
        QCoreApplication::processEvents();
        EXPECT_GE(mode->width(), mode->sizeHint().width()) << m.text;
    }
    w.hide();

    const QList<QWidget *> four{ui->m_btnComputeMode, ui->m_btnDateType, ui->m_btnPreCal, ui->m_btnCurveCate};
    const QList<QWidget *> eight{ui->m_btnCurveType,  ui->m_btnQuantityType, ui->m_btnCostSummaryList,
                                 ui->m_btnExportChart, ui->m_btnCostSummary, ui->m_btnFilter,
                                 ui->m_chkShowLabel,  ui->m_chkShowLegend};
    // Hidden by hand first, so that the switch to setting 1 has to show them itself. Otherwise the
    // check below would pass on the state they already had.
    for (QWidget *x : eight)
        w.setToolWidgetVisible(x, false);
    ui->m_cbxCurveSetting->setCurrentIndex(1);
    EXPECT_EQ(w.curveSetting, 1);
    // The redraw that follows does not show the hidden four again.
    for (QWidget *x : four)
        EXPECT_FALSE(w.toolWidgetShown(x)) << x->objectName().toStdString();
    for (QWidget *x : eight)
        EXPECT_TRUE(w.toolWidgetShown(x)) << x->objectName().toStdString();
    ui->m_cbxCurveSetting->setCurrentIndex(0);
    EXPECT_EQ(w.curveSetting, 0);
    for (QWidget *x : four + eight)
        EXPECT_TRUE(w.toolWidgetShown(x)) << x->objectName().toStdString();
}

TEST_F(CostCurveTest, TimeFilterProposalsAndAnswers)
{
    CostCurve w;
    w.setCostSource(2);
    QDate s, e;
    // Without a range in the window and without usable tasks both proposed dates fall back to
    // today.
    w.proposedFilterRange(s, e);
    EXPECT_EQ(s, QDate::currentDate());
    EXPECT_EQ(e, QDate::currentDate());
    // The span of the tasks with related elements.
    task(1, "2024-02-01", "2024-03-10", "2024-02-03", "2024-03-20");
    taskEdo(1, 11);
    // Its start in 2023 would pull the proposal back by a year if tasks without elements were
    // counted. For task 1 the span mixes both kinds of dates: the plan start of 1 February is the
    // earlier, the real end of 20 March the later.
    task(2, "2023-01-01", "2023-02-01"); // no elements
    w.proposedFilterRange(s, e);
    EXPECT_EQ(s, QDate(2024, 2, 1));
    EXPECT_EQ(e, QDate(2024, 3, 20));
    // A range already set in the window wins over the span of the tasks.
    w.rangeStart = QDate(2024, 5, 1);
    w.rangeEnd = QDate(2024, 5, 31);
    w.proposedFilterRange(s, e);
    EXPECT_EQ(s, QDate(2024, 5, 1));
    EXPECT_EQ(e, QDate(2024, 5, 31));

    // Refused: start after end, the dialog stays; then equal dates pass.
    QDate shownStart;
    // The answers are used in the order they are pushed, one per modal step: the filter dialog,
    // the refusal box, then the same dialog again because the refusal left it open. The order of
    // the three pushes must match that.
    answers->push([&](QWidget *dlg) {
        auto *f = qobject_cast<TimeFilterWgt *>(dlg);
        ASSERT_NE(f, nullptr);
        shownStart = f->startDate();
        f->startEdit()->setDate(QDate(2024, 6, 2));
        f->endEdit()->setDate(QDate(2024, 6, 1));
        // Clicked once this answer has returned: the refusal is modal too.
        QMetaObject::invokeMethod(f->findChild<QPushButton *>(QStringLiteral("ok")), "click", Qt::QueuedConnection);
    });
    answers->push([](QWidget *box) { qobject_cast<QDialog *>(box)->accept(); }); // the refusal box
    answers->push([](QWidget *dlg) {
        auto *f = qobject_cast<TimeFilterWgt *>(dlg);
        ASSERT_NE(f, nullptr);
        f->endEdit()->setDate(QDate(2024, 6, 2));
        // A direct click is enough here, since equal dates raise no further box.
        f->findChild<QPushButton *>(QStringLiteral("ok"))->click();
    });
    // Set beforehand so that the accepted filter can be seen to clear it. The cancelled run below
    // sets it again and expects it to survive.
    w.totalCurve = true;
    w.slotFilter();
    EXPECT_EQ(shownStart, QDate(2024, 5, 1));
    EXPECT_EQ(answers->texts, QStringList{QStringLiteral("开始时间应小于等于完成时间!")});
    EXPECT_EQ(w.rangeStart, QDate(2024, 6, 2));
    EXPECT_EQ(w.rangeEnd, QDate(2024, 6, 2));
    EXPECT_FALSE(w.totalCurve);

    // Cancel changes nothing.
    answers->push([](QWidget *dlg) { dlg->findChild<QPushButton *>(QStringLiteral("cancel"))->click(); });
    w.totalCurve = true;
    w.slotFilter();
    EXPECT_TRUE(w.totalCurve);
    EXPECT_EQ(w.rangeStart, QDate(2024, 6, 2));
}

TEST_F(CostCurveTest, ZoomSteps)
{
    struct Case
    {
        // A step multiplies or divides by 1.2 and drops the fraction: 1001 gives 1201. Growing
        // stops above 50 screen widths, so 96000 still grows and 96001 does not. Shrinking stops
        // at the window width, tested before the step: 800 stays, while 801 goes to 667, below the
        // window. A delta of 0 counts as shrinking.
        int width, delta, screen, window, expect;
    } cases[] = {
        {1000, 120, 1920, 800, 1200},   {1001, 120, 1920, 800, 1201},  {96000, 120, 1920, 800, 115200},
        {96001, 120, 1920, 800, 96001}, {1200, -120, 1920, 800, 1000}, {800, -120, 1920, 800, 800},
        {801, 0, 1920, 800, 667},
    };
    for (const Case &c : cases)
        EXPECT_EQ(curves::zoomedWidth(c.width, c.delta, c.screen, c.window), c.expect) << c.width << " " << c.delta;

    CostCurve w;
    w.resize(900, 348);
    w.show();
    QApplication::processEvents();
    const int fitted = w.chart()->width();
    EXPECT_EQ(fitted, w.form()->m_ChartArea->width());
    EXPECT_EQ(w.chart()->height(), w.form()->m_ChartArea->height() - 15);
    // Sends the event straight to the window, so its handler has run by the time wheel() returns.
    auto wheel = [&](int delta) {
        QWheelEvent ev(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
        QApplication::sendEvent(&w, &ev);
    };
    wheel(120);
    EXPECT_EQ(w.chart()->width(), int(fitted * 1.2));
    // The first step back roughly undoes the zoom; the others show that the width does not grow
    // again. Since fractions are dropped on the way, an upper bound is checked and no exact width.
    wheel(-120);
    wheel(-120);
    wheel(-120);
    EXPECT_LE(w.chart()->width(), std::max(fitted, w.width()));
    wheel(120);
    // Zoomed in once more first, so that the resize has something to undo: it fits the chart to
    // its area again and drops the zoom.
    w.resize(1000, 348);
    QApplication::processEvents();
    EXPECT_EQ(w.chart()->width(), w.form()->m_ChartArea->width());
}

TEST_F(CostCurveTest, TimeLineRangeOnAHiddenWindowIsOnlyStored)
{
    ownEngineTasks();
    CostCurve w;
    w.setCostSource(1);
    w.totalCurve = true;
    // The window is never shown here. The new range is kept and the total mode ends, but no series
    // is drawn and the toolkit's ScheduleInfo table stays empty, so the costly work waits.
    w.slotTimeLineScope(QDate(2024, 3, 1), QDate(2024, 4, 30));
    EXPECT_FALSE(w.totalCurve);
    EXPECT_EQ(w.rangeStart, QDate(2024, 3, 1));
    EXPECT_TRUE(w.chart()->series().empty());
    EXPECT_TRUE(w.toolkit()->model().tableByName(QStringLiteral("ScheduleInfo")).recordCount() == 0);
}

TEST_F(CostCurveTest, OwnEngineLinesBarsAndCapitalCurve)
{
    testsupport::useChineseUi();
    ownEngineTasks();
    // The contract amount is already in 万元, unlike the task amounts in yuan, so 1.2 is added
    // without conversion. It is planned in March and paid in April, which is why the real curve
    // gets it one month later: 5.0 in March, 6.2 in April.
    appendRow(consult(QStringLiteral("other_fee")), {{"id", 1},
                                                      {"code", QStringLiteral("F1")},
                                                      {"name", QStringLiteral("措施费")},
                                                      {"type", 2},
                                                      {"budget_type", 1},
                                                      {"contract_amount", 1.2}, // 万元
                                                      {"plan_pay_date", "2024-03-15"},
                                                      {"real_pay_date", "2024-04-02"}});
    CostCurve w;
    openOwnEngine(w);
    w.slotUpdateCurve();
    // By month: plan 5 + 3 万元 and the fee 1.2, real 5 and the fee; the
    // difference follows.
    EXPECT_EQ(drawn(w), (QStringList{
                            QStringLiteral("计划(万元)|#0000ff|%.4f|2024年3月=6.2000 2024年4月=9.2000"),
                            QStringLiteral("实际(万元)|#00ff00|%.4f|2024年3月=5.0000 2024年4月=6.2000"),
                            QStringLiteral("实际-计划(万元)|#808000|%.4f|2024年3月=-1.2000 2024年4月=-3.0000"),
                        }));
    testsupport::shoot(w, QStringLiteral("costcurve-own-month"), w.size());

    // Per day, current values, without the difference curve.
    w.form()->m_acPlanRealCurve->setChecked(false);
    pick(w.form()->m_btnQuantityType, QStringLiteral("当前值"));
    pick(w.form()->m_btnDateType, QStringLiteral("按日"));
    const QStringList byDay = drawn(w);
    ASSERT_EQ(byDay.size(), 2);
    EXPECT_TRUE(byDay[0].startsWith(QStringLiteral("计划(万元)|#0000ff|%.4f|2024-03-04=1.0000 ")));
    EXPECT_TRUE(byDay[0].contains(QStringLiteral("2024-04-05=0.6000")));
    // A day with real amount only gets a plan point of 0.
    EXPECT_TRUE(byDay[0].contains(QStringLiteral("2024-03-12=0.0000")));
    // Back to three accumulated curves, so the screenshots show the full chart. The bars further
    // down then prove that the difference is left out although its box is checked.
    w.form()->m_acPlanRealCurve->setChecked(true);
    pick(w.form()->m_btnQuantityType, QStringLiteral("累计值"));
    testsupport::shootAtScreenSizes(w, QStringLiteral("costcurve-own-day"));

    // Bars: the other fees by name, plan and real only.
    pick(w.form()->m_btnCurveCate, QStringLiteral("柱状图"));
    // The entity cost of the tasks and the other fees, by name.
    EXPECT_EQ(drawn(w), (QStringList{QStringLiteral("bar 计划(万元)|#0000ff|%.4f|实体费用=8.0000 F1措施费=1.2000"),
                                     QStringLiteral("bar 实际(万元)|#00ff00|%.4f|实体费用=5.0000 F1措施费=1.2000")}));
    QApplication::processEvents();
    EXPECT_TRUE(w.grab().save(testsupport::artifactPath(QStringLiteral("costcurve-own-bars.png"))));

    // Labels and legend follow their boxes.
    w.form()->m_chkShowLabel->setChecked(false);
    for (Qtitan::AbstractSeries *s : w.chart()->series())
        EXPECT_FALSE(s->label()->isVisible());
    w.form()->m_chkShowLegend->setChecked(false);
    EXPECT_FALSE(w.chart()->legend()->isVisible());
    w.form()->m_chkShowLabel->setChecked(true);
    w.form()->m_chkShowLegend->setChecked(true);

    // The capital curve of the hand-kept rows (line chart, "手动输入").
    pick(w.form()->m_btnCurveCate, QStringLiteral("曲线图"));
    // The curve takes the accumulated column, in yuan: 100000 becomes 10.0000 and 123456 becomes
    // 12.3456. Adding up the single amounts of 10000 and 23456 would give 3.3456 for March, so the
    // two columns are filled with figures that do not agree.
    QVTRecord feb = capitalRow("2024-02-29", 10000, 0); // the day before the range start counts
    feb.setAsString(QStringLiteral("schedule_date"), QStringLiteral("2024-02-29"));
    QVTRecord mar = capitalRow("2024-03-01", 23456, 5000);
    mar.setAsFloat(QStringLiteral("accumulate_plan_amount"), 123456);
    feb.setAsFloat(QStringLiteral("accumulate_plan_amount"), 100000);
    // The rows must be complete by now, because changing the setting redraws the curve at once.
    w.form()->m_cbxCurveSetting->setCurrentIndex(1);
    const QStringList capital = drawn(w);
    ASSERT_EQ(capital.size(), 3);
    EXPECT_EQ(capital[0], QStringLiteral("计划(万元)|#0000ff|%.4f|2024年2月=10.0000 2024年3月=12.3456"));
    // Bars with curve setting 1 are still the other fees.
    pick(w.form()->m_btnCurveCate, QStringLiteral("柱状图"));
    EXPECT_TRUE(drawn(w).front().startsWith(QStringLiteral("bar ")));
}

TEST_F(CostCurveTest, ShowingWithTheOwnEngineRunsThePreCalculationOnce)
{
    ownEngineTasks();
    QStringList closed;
    // Collects the prompts reported with the value -1, which the test takes as the end of a
    // progress display.
    EngineProgress::setObserver([&](const QString &prompt, int value, int) {
        if (value == -1)
            closed << prompt;
    });
    {
        // With source 2, showing the window leaves the pre-calculation pending and opens no
        // message. The inner block destroys this window before the next one is tested.
        CostCurve two;
        two.setCostSource(2);
        two.show();
        QApplication::processEvents();
        EXPECT_TRUE(two.needPreCal);
        EXPECT_TRUE(answers->texts.isEmpty());
    }
    CostCurve w;
    w.setCostSource(1);
    w.rangeStart = QDate(2024, 3, 1);
    w.rangeEnd = QDate(2024, 3, 31);
    w.show();
    QApplication::processEvents();
    // The observer holds a reference to the local list, so it must be removed before the test
    // ends. Doing it ahead of the checks covers the early return of the ASSERT as well.
    EngineProgress::setObserver(nullptr);
    EXPECT_FALSE(w.needPreCal);
    EXPECT_EQ(answers->texts, QStringList{QStringLiteral("费用预计算完成")});
    ASSERT_FALSE(closed.isEmpty());
    EXPECT_EQ(closed.last(), QStringLiteral("正在进行费用预计算..."));
    // No elements are related, so every task's amount was written as 0.
    EXPECT_DOUBLE_EQ(table(QStringLiteral("schedule")).findByID64(1).asFloat(QStringLiteral("amount")), 0.0);
    // Amounts of 0 still give series; the chart is not left blank.
    EXPECT_FALSE(w.chart()->series().empty());
    // The second showing must not repeat the work, so the number of messages stays at one.
    w.hide();
    w.show();
    QApplication::processEvents();
    EXPECT_EQ(answers->texts.size(), 1);
}

TEST_F(CostCurveTest, WholeSpanRules)
{
    struct Case
    {
        const char *name;
        std::vector<std::pair<const char *, const char *>> options; // grand start, end
        std::vector<const char *> realStarts;
        const char *planPay;
        // Exactly one option record is required, and even two identical ones change nothing. The
        // real starts may widen its span at both ends, while a fee's plan date may move the start
        // back but not the end forward.
        QDate start, end; // null: nothing recalculated
    } cases[] = {
        {"grand span wider", {{"2024-01-01", "2024-12-31"}}, {"2024-02-01", "2024-03-01"}, nullptr,
         QDate(2024, 1, 1), QDate(2024, 12, 31)},
        {"real starts outside", {{"2024-02-01", "2024-02-20"}}, {"2024-01-15", "2024-03-01"}, nullptr,
         QDate(2024, 1, 15), QDate(2024, 3, 1)},
        {"no real start", {{"2024-02-01", "2024-02-20"}}, {}, nullptr, QDate(2024, 2, 1), QDate(2024, 2, 20)},
        {"fee paid earlier", {{"2024-02-01", "2024-02-20"}}, {}, "2023-12-01", QDate(2023, 12, 1), QDate(2024, 2, 20)},
        {"fee paid after the end", {{"2024-02-01", "2024-02-20"}}, {}, "2025-01-01", QDate(2024, 2, 1),
         QDate(2024, 2, 20)},
        {"no option record", {}, {"2024-01-15"}, nullptr, QDate(), QDate()},
        {"two option records", {{"2024-01-01", "2024-12-31"}, {"2024-01-01", "2024-12-31"}}, {"2024-01-15"}, nullptr,
         QDate(), QDate()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share the same tables, so leftovers from one row would change the span or the
        // option count of the next.
        for (const char *t : {"schedule_option", "schedule"})
            table(QLatin1String(t)).clear();
        consult(QStringLiteral("other_fee")).clear();
        for (const auto &o : c.options)
            appendRow(table(QStringLiteral("schedule_option")), {{"grand_start_time", QLatin1String(o.first)},
                                                                 {"grand_end_time", QLatin1String(o.second)}});
        quint64 id = 1;
        for (const char *r : c.realStarts)
            task(id++, "2024-02-01", "2024-02-10", QLatin1String(r), QLatin1String(r));
        if (c.planPay)
            appendRow(consult(QStringLiteral("other_fee")),
                      {{"name", QStringLiteral("费")}, {"amount", 1.0}, {"plan_pay_date", QLatin1String(c.planPay)}});
        CostCurve w;
        w.setCostSource(1);
        // A range that no case produces, so an untouched window can be told from a recalculated
        // one.
        w.rangeStart = QDate(2000, 1, 1);
        w.rangeEnd = QDate(2000, 1, 2);
        w.slotCostSummary();
        EXPECT_EQ(w.rangeStart, c.start.isValid() ? c.start : QDate(2000, 1, 1));
        EXPECT_EQ(w.rangeEnd, c.end.isValid() ? c.end : QDate(2000, 1, 2));
        if (c.start.isValid()) {
            // The toolkit must receive the same span as the window, or it would calculate for
            // other dates than those shown.
            EXPECT_EQ(w.toolkit()->startDate(), c.start);
            EXPECT_EQ(w.toolkit()->endDate(), c.end);
        }
    }
}

TEST_F(CostCurveTest, ChartExportIsCheckedAndReadsBack)
{
    ownEngineTasks();
    CostCurve w;
    w.setCostSource(1);
    w.resize(1000, 348);
    w.rangeStart = QDate(2024, 3, 1);
    w.rangeEnd = QDate(2024, 4, 30);
    w.needPreCal = false;
    w.slotUpdateCurve();
    w.show();
    QApplication::processEvents();

    // An empty file name stands for a cancelled save dialog: the question is asked, but neither
    // success nor failure is reported.
    saveAnswer.clear();
    w.slotExportChart();
    EXPECT_EQ(saveQuestions, QStringList{QStringLiteral("导出资金图表|资金图表|PNG(*.png)")});
    EXPECT_TRUE(answers->texts.isEmpty());

    saveAnswer = testsupport::artifactPath(QStringLiteral("costcurve-export.png"));
    // Removes the result of an earlier run, which could otherwise pass for a fresh export.
    QFile::remove(saveAnswer);
    w.slotExportChart();
    EXPECT_EQ(answers->texts, QStringList{QStringLiteral("导出成功")});
    QProcess identify;
    // An outside program reads the file, so the test does not depend on Qt reading back its own
    // output. It has to be installed: if it cannot start, waitForFinished() returns false and the
    // test stops. The width must be that of the chart, not of the window.
    identify.start(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%m %w"), saveAnswer});
    ASSERT_TRUE(identify.waitForFinished(30000));
    EXPECT_EQ(identify.exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(identify.readAllStandardOutput()).trimmed(),
              QStringLiteral("PNG %1").arg(w.chart()->width()));

    // Writing fails because the folder does not exist, and the failure has to be reported to the
    // user.
    saveAnswer = QStringLiteral("/nonexistent-folder/x.png");
    w.slotExportChart();
    EXPECT_EQ(answers->texts.last(), QStringLiteral("导出失败"));
}

} // namespace

// Every tool of the fund curve's bar and of the manual-input form shows its picture.
// By month, week and day the axis carries every period of the range, also
// those without amounts, under a short label that fits its place at the
// window's size; the points keep the stored period texts.
TEST_F(CostCurveTest, TheAxisShowsEveryPeriodOfTheRangeUnderALabelThatFits)
{
    ownEngineTasks();
    struct Case
    {
        const char *choice;
        QStringList keys, labels;
    } cases[] = {{"按月", {"2024年3月", "2024年4月"}, {"2024-03", "2024-04"}}, {"按周", {}, {}}, {"按日", {}, {}}};
    // 1 March 2024 lies in ISO week 9 and 30 April in week 18, so the weekly axis has ten places.
    // The daily one has 31 + 30 = 61, far more than the days with amounts.
    for (int week = 9; week <= 18; ++week) {
        cases[1].keys << QStringLiteral("2024年%1周").arg(week);
        cases[1].labels << QStringLiteral("第%1周").arg(week);
    }
    for (QDate d(2024, 3, 1); d <= QDate(2024, 4, 30); d = d.addDays(1)) {
        cases[2].keys << d.toString(Qt::ISODate);
        cases[2].labels << d.toString(QStringLiteral("MM-dd"));
    }
    CostCurve w;
    openOwnEngine(w);
    w.show();
    // The labels are chosen by the space they have, so the window needs its real size before they
    // are checked.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.choice);
        pick(w.form()->m_btnDateType, QString::fromUtf8(c.choice));
        // Lets the events posted by the redraw be handled before the axis is read.
        QTest::qWait(0);
        QTest::qWait(0);
        EXPECT_EQ(w.chart()->categories(), c.keys);
        const QStringList shown = w.chart()->categoryLabels();
        ASSERT_EQ(shown.size(), c.labels.size());
        // A label may be blank where there is no room for it, but a shown one must belong to its
        // own period. The first has to be there, so an axis with nothing but blanks fails.
        for (int i = 0; i < shown.size(); ++i)
            EXPECT_TRUE(shown[i].isEmpty() || shown[i] == c.labels[i]) << shown[i].toStdString();
        EXPECT_TRUE(shown.front() == c.labels.front());
        EXPECT_EQ(chartLayoutFaults(w.chart()), QStringList());
    }
    EXPECT_TRUE(w.grab().save(testsupport::artifactPath(QStringLiteral("costcurve-own-day-axis.png"))));
}

TEST_F(CostCurveTest, ToolBarsShowTheirPictures)
{
    CostCurve w;
    const CostCurveForm *ui = w.form();
    for (const QWidget *bar : std::initializer_list<const QWidget *>{ui->m_toolBar, ui->m_toolWidget}) {
        const testsupport::BarPictures pictures = testsupport::barPictures(bar);
        EXPECT_EQ(pictures.missing, QStringList()) << bar->objectName().toStdString();
    }
    // The filter picture at its own size; its pixmap comes back from Qt's
    // premultiplied form a unit or two off in semi-transparent pixels: each
    // channel may move 3 units, no pixel further.
    const QString filter = QStringLiteral(":/SchedulePlan/Res/Pic/SchedulePlan/过滤.png");
    EXPECT_TRUE(testsupport::iconShows(ui->m_btnFilter->icon(), QImage(filter).size(), filter, 3, 0));
    // The arrow of the popup buttons comes from the style sheet and not from an icon, so the check
    // above does not cover it. The file name contains a space.
    EXPECT_TRUE(ui->m_toolWidget->styleSheet().contains(QStringLiteral("下 拉.png")));

    ManualInputSummaryForm form;
    // The buttons are looked up by object name, so renaming one in the form stops the test here.
    // The check asks for some picture at the button's icon size, not for a particular one.
    for (const char *name : {"m_btnAdd", "m_btnDelete", "m_btnExport", "m_btnSetTime"}) {
        const QToolButton *b = form.findChild<QToolButton *>(QLatin1String(name));
        ASSERT_NE(b, nullptr) << name;
        EXPECT_FALSE(b->icon().pixmap(b->iconSize()).isNull()) << name;
    }
}
