// The cost-data source of the fund curve window: which tasks and elements
// the pre-calculation takes, the curve, the histogram and the summary list
// of the relation amounts, the fund detail rows, and the exports read back
// by an independent spreadsheet reader.
#include "CurveFixture.h"

#include <Chart.h>
#include <CostCurve.h>
#include <CostDetail.h>
#include <HeaderFit.h>
#include <CurrentSchedulePlan.h>
#include <EngineProgress.h>
#include <InstantPopupButton.h>
#include <MirelEdoManager.h>
#include <QVTCustomRowNode.h>
#include <PXMScheduleChartCalcToolkit.h>
#include <PXMScheduleSummaryForm.h>
#include <ScheduleSummaryForm.h>
#include <TestPaths.h>
#include <WindowShots.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QToolButton>
#include <QVTGridDataSource.h>
#include <QVTTableView.h>

namespace {

// One string per series: caption, colour and key=value pairs with four decimals, parted by bars;
// histogram series carry the prefix "bar".
QStringList drawn(const CostCurve &w)
{
    return drawnSeries(w, false);
}

// Triggers the menu entry as a user would, so the window's own slots run. An unknown text marks
// the test as failed but does not stop it.
void pick(InstantPopupButton *b, const QString &text)
{
    for (QAction *a : b->menuActions())
        if (a->text() == text) {
            a->trigger();
            return;
        }
    ADD_FAILURE() << text.toStdString();
}

// The workbook as comma-separated text, read by gnumeric's converter.
QString readWorkbook(const QString &path)
{
    const QString csv = path + QStringLiteral(".csv");
    // A csv from an earlier run would otherwise be read as the new result if the converter wrote
    // none.
    QFile::remove(csv);
    QProcess p;
    p.start(QStringLiteral("ssconvert"), {path, csv});
    // A converter that cannot start, runs over 60 seconds or returns an error yields a marker text
    // instead of cells. The contains() checks of the callers then fail and print it.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("<ssconvert failed: %1>").arg(QString::fromUtf8(p.readAllStandardError()));
    QFile f(csv);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("<no csv>");
    return QString::fromUtf8(f.readAll());
}

class CostDataWindowTest : public CurveFixture
{
protected:
    void TearDown() override
    {
        // The schedule plan is a singleton, so a kind set in one test would carry over to the next
        // one.
        CurrentSchedulePlan::instance()->setKind(-1);
        CurveFixture::TearDown();
    }

    // Element 10 with a relation of the amount to bill item 1.
    void relatedTask(quint64 taskId, const char *start, const char *end, double amount, const char *realStart = "",
                     const char *realEnd = "")
    {
        task(taskId, QLatin1String(start), QLatin1String(end), QLatin1String(realStart), QLatin1String(realEnd),
             displayPlan(1));
        // Ids follow from the task id so that several calls do not collide: task 1 gets element
        // 11, relation 101 and bill item 2 with the code B1.
        taskEdo(taskId, 10 + taskId);
        element(10 + taskId);
        relation(false, 100 + taskId, 10 + taskId, amount, billItem(1 + taskId, QStringLiteral("B%1").arg(taskId), 50, 4));
    }

    std::unique_ptr<CostCurve> preCalculated()
    {
        auto w = std::make_unique<CostCurve>();
        // Source 2 makes the window take its amounts from the cost data. The pre-calculation has
        // to run before a curve is drawn, as it fills taskElements; its closing message is
        // answered by the fixture.
        w->setCostSource(2);
        w->slotPreCal();
        return w;
    }
};

// Writes each entry as id:element relations/bar relations, so "10:1/1" is element 10 with one of
// both.
QString entryIds(const QVector<ElementCostEntry> &entries)
{
    QStringList out;
    for (const ElementCostEntry &e : entries)
        out << QStringLiteral("%1:%2/%3").arg(e.edo->id()).arg(e.edoRelations.size()).arg(e.barRelations.size());
    return out.join(QLatin1Char(' '));
}

TEST_F(CostDataWindowTest, PreCalculationTakesTasksAndElementsByTheRules)
{
    const quint64 build = displayPlan(1), demolish = displayPlan(2);
    const quint64 source = billItem(1, QStringLiteral("B1"), 100, 10);
    task(1, "2024-01-01", "2024-01-10", QString(), QString(), build);
    const struct
    {
        quint64 edo;
        // The type sits on the task's element row. Of the eight rows, 12, 13 and 15 drop out by
        // type, 16 because it is not loaded, and 17 has no relations itself, which leaves 10, 11
        // and 14 directly.
        qint64 type;
    } rows[] = {{10, 1001}, {11, 19999}, {12, 20000}, {13, 20999}, {14, 21000}, {15, 50000}, {16, 1001}, {17, 1001}};
    for (const auto &r : rows) {
        taskEdo(1, r.edo, 1, r.type);
        if (r.edo != 16) // 16 is not loaded
            element(r.edo);
        if (r.edo != 17) // 17 has no relations of its own
            relation(false, 1000 + r.edo, r.edo, 10, source);
    }
    Edo *assembly = MirelEdoManager::instance()->getEdo(1, 17);
    Edo *part = element(18);
    // Child 18 has no row in the task's element list. It is reached through its parent 17, whose
    // place it takes in the entries with its bar relation.
    assembly->addChild(part);
    relation(true, 2018, 18, 5, source);
    relation(true, 2010, 10, 5, source);
    // A task of a demolition plan, one without a display plan, one with
    // two cut pieces of element 20.
    task(2, "2024-01-01", "2024-01-10", QString(), QString(), demolish);
    // Element 10 has relations, so the absence of task 2 from the result can only come from its
    // plan type 2.
    taskEdo(2, 10);
    task(3, "2024-01-01", "2024-01-10");
    taskEdo(3, 10);
    task(4, "2024-01-01", "2024-01-10", QString(), QString(), build);
    Edo *whole = element(20);
    slice(whole, 21, 0.5f);
    slice(whole, 22, 0.5f);
    taskEdo(4, 21);
    taskEdo(4, 22);
    // The relation hangs on the whole element 20, while the task names only the pieces 21 and 22.
    // Both pieces end up with it.
    relation(false, 1020, 20, 8, source);

    QStringList closed;
    // A progress value of -1 marks the closing of a progress display, so this collects the prompts
    // that were closed.
    EngineProgress::setObserver([&](const QString &prompt, int value, int) {
        if (value == -1)
            closed << prompt;
    });
    auto w = preCalculated();
    // The observer refers to the local list, so it must be taken off before that list goes out of
    // scope; it would also record the second run below.
    EngineProgress::setObserver(nullptr);
    EXPECT_FALSE(w->needPreCal);
    EXPECT_EQ(answers->texts, QStringList{QStringLiteral("预计算完成!")});
    EXPECT_EQ(closed, QStringList{QStringLiteral("正在预计算...")});
    EXPECT_EQ(w->taskElements.keys(), (QList<quint64>{1, 3, 4}));
    EXPECT_EQ(entryIds(w->taskElements.value(1)), QStringLiteral("10:1/1 11:1/0 14:1/0 18:0/1"));
    EXPECT_EQ(entryIds(w->taskElements.value(3)), QStringLiteral("10:1/1"));
    EXPECT_EQ(entryIds(w->taskElements.value(4)), QStringLiteral("21:1/0 22:1/0"));

    // No task of the current plan: the former entries stay.
    CurrentSchedulePlan::instance()->setKind(0);
    answers->texts.clear();
    w->slotPreCal();
    EXPECT_EQ(answers->texts, QStringList{QStringLiteral("预计算完成!")});
    EXPECT_EQ(w->taskElements.size(), 3);
}

TEST_F(CostDataWindowTest, CurveHistogramAndSummaryList)
{
    testsupport::useChineseUi();
    relatedTask(1, "2020-03-01", "2020-03-10", 100000);
    // Planned are 20 days at 10 000: 11 in September and 9 in October. The real amount runs over
    // ten days in October at 20 000 a day.
    relatedTask(2, "2020-09-20", "2020-10-09", 200000, "2020-10-01", "2020-10-10");
    // A quarter piece of an element with 100 000.
    task(3, "2020-03-01", "2020-03-10", QString(), QString(), displayPlan(1));
    Edo *whole = element(40);
    slice(whole, 41, 0.25f);
    taskEdo(3, 41);
    // A quarter of 100 000 is 25 000 over ten days, 0.25 a day in units of 10 000.
    relation(false, 140, 40, 100000, billItem(40, QStringLiteral("B40"), 1, 1));
    auto w = preCalculated();
    w->show();
    w->resize(1339, 348);

    pick(w->form()->m_btnDateType, QStringLiteral("按日"));
    pick(w->form()->m_btnQuantityType, QStringLiteral("当前值"));
    w->slotTimeLineScope(QDate(2020, 3, 5), QDate(2020, 3, 31));
    const QStringList byDay = drawn(*w);
    ASSERT_EQ(byDay.size(), 3);
    // 1 + 0.25 per day of the six days from 5 March.
    EXPECT_EQ(byDay[0], QStringLiteral("计划(万元)|#0000ff|2020-03-05=1.2500 2020-03-06=1.2500 2020-03-07=1.2500 "
                                       "2020-03-08=1.2500 2020-03-09=1.2500 2020-03-10=1.2500"));
    // No real amount falls in March, so the difference, real minus plan, is the negative plan.
    EXPECT_TRUE(byDay[2].startsWith(QStringLiteral("实际-计划(万元)|#808000|2020-03-05=-1.2500")));
    // At the start date, also before the range.
    pick(w->form()->m_btnComputeMode, QStringLiteral("按开始时间统计"));
    // 10 from task 1 and 2.5 from the quarter piece, booked whole on 1 March although the range
    // starts on the 5th.
    EXPECT_EQ(drawn(*w)[0], QStringLiteral("计划(万元)|#0000ff|2020-03-01=12.5000"));
    pick(w->form()->m_btnComputeMode, QStringLiteral("按工作日统计"));

    // By month over the year: "9月" before "10月", cumulative.
    pick(w->form()->m_btnDateType, QStringLiteral("按月"));
    // Cumulative values add up over the periods: plan 12.5, then 12.5 + 11 = 23.5, then 23.5 + 9 =
    // 32.5. In October the difference is 20 - 32.5 = -12.5.
    pick(w->form()->m_btnQuantityType, QStringLiteral("累计值"));
    w->slotTimeLineScope(QDate(2020, 1, 1), QDate(2020, 12, 31));
    EXPECT_EQ(drawn(*w), (QStringList{
                             QStringLiteral("计划(万元)|#0000ff|2020年3月=12.5000 2020年9月=23.5000 2020年10月=32.5000"),
                             QStringLiteral("实际(万元)|#00ff00|2020年3月=0.0000 2020年9月=0.0000 2020年10月=20.0000"),
                             QStringLiteral("实际-计划(万元)|#808000|2020年3月=-12.5000 2020年9月=-23.5000 "
                                            "2020年10月=-12.5000"),
                         }));
    testsupport::shootAtScreenSizes(*w, QStringLiteral("costcurve-costdata-month"));
    // Kept to show that the histogram leaves the values of the last curve alone; the summary list
    // further down is filled from them.
    const PeriodValues lastCurve = w->periodValues;

    // The histogram counts whole amounts of the tasks that overlap (the
    // second task by its plan, so its real amount counts whole too).
    w->rangeStart = QDate(2020, 3, 5);
    w->rangeEnd = QDate(2020, 9, 30);
    pick(w->form()->m_btnCurveCate, QStringLiteral("柱状图"));
    // The plan bar is 10 + 20 + 2.5, although the range cuts tasks at both ends; the real bar is
    // the full 20 of a real span that starts only after the range ends.
    EXPECT_EQ(drawn(*w), (QStringList{QStringLiteral("bar 计划(万元)|#0000ff|实体费用=32.5000"),
                                      QStringLiteral("bar 实际(万元)|#00ff00|实体费用=20.0000")}));
    EXPECT_FALSE(w->toolWidgetShown(w->form()->m_btnCostSummaryList));
    EXPECT_FALSE(w->form()->m_acPlanRealCurve->isVisible());
    EXPECT_EQ(w->periodValues, lastCurve);
    testsupport::shoot(*w, QStringLiteral("costcurve-costdata-bars"), w->size());

    // The summary list of the last curve, with running sums.
    ScheduleSummaryForm list(w.get());
    // The list takes the values per period and builds the running sums itself: October has plan 9,
    // total 32.5, offset 20 - 9 = 11 and total offset 20 - 32.5 = -12.5.
    list.fillFromPeriodValues(w->periodValues);
    QStringList rows;
    for (int i = 0; i < list.table().recordCount(); ++i) {
        const QVTRecord r = list.table().records(i);
        rows << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8")
                    .arg(r.asString(QStringLiteral("NodeText")), r.asString(QStringLiteral("Unit")))
                    .arg(r.asFloat(QStringLiteral("PValue")))
                    .arg(r.asFloat(QStringLiteral("PTotalValue")))
                    .arg(r.asFloat(QStringLiteral("RValue")))
                    .arg(r.asFloat(QStringLiteral("RTotalValue")))
                    .arg(r.asFloat(QStringLiteral("ValueOffset")))
                    .arg(r.asFloat(QStringLiteral("TValueOffset")));
    }
    EXPECT_EQ(rows, (QStringList{QStringLiteral("2020年3月 万元 12.5 12.5 0 0 -12.5 -12.5"),
                                 QStringLiteral("2020年9月 万元 11 23.5 0 0 -11 -23.5"),
                                 QStringLiteral("2020年10月 万元 9 32.5 20 20 11 -12.5")}));
    list.resize(810, 600);
    list.show();
    QApplication::processEvents();
    EXPECT_TRUE(list.grab().save(testsupport::artifactPath(QStringLiteral("costcurve-summary-list.png"))));
    saveAnswer = testsupport::artifactPath(QStringLiteral("costcurve-summary-list.xls"));
    // Without this, a workbook left by an earlier run could pass for the new export.
    QFile::remove(saveAnswer);
    list.excelExport();
    EXPECT_EQ(saveQuestions.last(), QStringLiteral("导出汇总数据|施工模拟_汇总列表|Excel 文件(*.xls)"));
    const QString csv = readWorkbook(saveAnswer);
    EXPECT_TRUE(csv.contains(QStringLiteral("计划时间-累计金额"))) << csv.toStdString();
    EXPECT_TRUE(csv.contains(QStringLiteral("2020年10月"))) << csv.toStdString();
    EXPECT_TRUE(csv.contains(QStringLiteral("32.5"))) << csv.toStdString();
    // A write that fails is reported.
    saveAnswer = QStringLiteral("/nonexistent-folder/list.xls");
    answers->texts.clear();
    list.excelExport();
    ASSERT_EQ(answers->texts.size(), 1);
    EXPECT_TRUE(answers->texts.front().startsWith(QStringLiteral("导出失败")));

    // "总曲线": the span of the related tasks replaces the range.
    pick(w->form()->m_btnCurveCate, QStringLiteral("曲线图"));
    w->slotCostSummary();
    EXPECT_TRUE(w->totalCurve);
    EXPECT_EQ(w->rangeStart, QDate(2020, 3, 1));
    // The span covers planned and real dates alike: 10 October is the real end of task 2, one day
    // after its planned end.
    EXPECT_EQ(w->rangeEnd, QDate(2020, 10, 10));
}

TEST_F(CostDataWindowTest, DetailRowsOfCutPiecesAndTasks)
{
    // 30 000 on a half piece, three planned days in the range.
    const quint64 source = billItem(1, QStringLiteral("010101"), 60000, 20);
    Edo *whole = element(30, 1, QStringLiteral("梁"));
    Edo *a = slice(whole, 31, 0.5f);
    Edo *b = slice(whole, 32, 0.5f);
    Q_UNUSED(a);
    Q_UNUSED(b);
    // Half of the 30 000 falls to a piece, 15 000, or 5 000 on each of the three days. 5 is the
    // budget quantity, 7 the model quantity of the relation.
    relation(false, 300, 30, 30000, source, 5, 7);
    task(1, "2024-03-04", "2024-03-06", QString(), QString(), displayPlan(1));
    taskEdo(1, 31);
    // The same piece in a second task; the other piece in a third.
    task(2, "2024-03-04", "2024-03-06", QString(), QString(), displayPlan(1));
    taskEdo(2, 31);
    task(3, "2024-03-04", "2024-03-06", QString(), QString(), displayPlan(1));
    taskEdo(3, 32);
    // A relation without its source record counts on the curve only.
    task(4, "2024-03-04", "2024-03-06", QString(), QString(), displayPlan(1));
    taskEdo(4, 50);
    element(50);
    // No source row has the id 424242, so no bill row can be built for this amount.
    relation(false, 500, 50, 99999, 424242);
    // A bill item of quantity 0.
    task(5, "2024-03-04", "2024-03-04", QString(), QString(), displayPlan(1));
    taskEdo(5, 60);
    element(60);
    // Lasting one day, 4 March, this bar relation adds its 100 to both the first day and the
    // month.
    relation(true, 600, 60, 100, billItem(6, QStringLiteral("ZERO"), 1, 0), 3, 9);

    auto w = preCalculated();
    w->rangeStart = QDate(2024, 3, 1);
    w->rangeEnd = QDate(2024, 3, 31);
    struct Case
    {
        int dateType;
        QStringList periods;
        double elementCost;
    } cases[] = {{3, {"2024-03-04", "2024-03-05", "2024-03-06"}, 5000}, {1, {"2024年03月"}, 15000}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dateType);
        // The pre-calculated entries are the same for both date types, so one window serves both
        // cases.
        w->dateType = c.dateType;
        CostDetail detail(w.get());
        detail.fillFromCostData(w.get());
        EXPECT_EQ(testsupport::cutCaptions(*detail.grid()->header()), QStringList());
        // The grid shows the periods at the top, the rest under them.
        EXPECT_EQ(detail.grid()->model()->rowCount(), c.periods.size());
        const QVTTable t = detail.table();
        QStringList periods;
        for (int i = 0; i < t.recordCount(); ++i) {
            const QVTRecord r = t.records(i);
            if (r.asUInt64(QStringLiteral("parentId")) == 0)
                periods << r.asString(QStringLiteral("Name"));
        }
        periods.sort();
        EXPECT_EQ(periods, c.periods);
        const QString period = c.periods.first();
        const QVTRecord top = t.locate(QStringLiteral("Name"), period);
        ASSERT_FALSE(top.isNull());
        // Three piece rows of the half share, the zero-quantity bill row.
        EXPECT_DOUBLE_EQ(top.asFloat(QStringLiteral("PlanCost")), 3 * c.elementCost + (c.dateType == 3 ? 100 : 100));
        // The detail table is a tree held by parentId: periods have 0, bill items point to a
        // period, element rows to a bill item.
        QVTRecordList bills = t.createRecordList(QStringLiteral("parentId = %1").arg(top.id64()));
        ASSERT_EQ(bills.count(), 2); // the missing source is left out
        const QVTRecord bill = bills.at(0);
        EXPECT_EQ(bill.asString(QStringLiteral("Name")),
                  QStringLiteral("名称:清单1,编码:010101合价:60000,工程量:20"));
        EXPECT_DOUBLE_EQ(bill.asFloat(QStringLiteral("PlanCost")), 3 * c.elementCost);
        // Budget quantity and scale of each row summed, the model quantity
        // of the cut element once.
        EXPECT_DOUBLE_EQ(bill.asFloat(QStringLiteral("BudgetQuantity")), 15);
        // Each row has 5 of the bill quantity 20, a scale of 0.25, and three rows make 0.75. The
        // cut ratio does not reduce the budget quantity.
        EXPECT_DOUBLE_EQ(bill.asFloat(QStringLiteral("Scale")), 0.75);
        EXPECT_DOUBLE_EQ(bill.asFloat(QStringLiteral("ModelQuantity")), 7);
        QVTRecordList elements = t.createRecordList(QStringLiteral("parentId = %1").arg(bill.id64()));
        ASSERT_EQ(elements.count(), 3); // piece 31 of two tasks, piece 32
        for (const QVTRecord &e : elements) {
            EXPECT_DOUBLE_EQ(e.asFloat(QStringLiteral("PlanCost")), c.elementCost);
            EXPECT_DOUBLE_EQ(e.asFloat(QStringLiteral("SliceScale")), 0.5);
            // Rows of pieces name the whole element 30 as their origin. Pieces 31 and 32 share it,
            // so the model quantity above stays 7 and does not become 21.
            EXPECT_EQ(e.asUInt64(QStringLiteral("OriEdoId")), 30u);
            EXPECT_TRUE(e.asString(QStringLiteral("Name")).endsWith(QStringLiteral("梁")));
        }
        const QVTRecord zero = bills.at(1);
        // A bill quantity of 0 cannot serve as divisor, so the scale is 0 instead of infinite.
        EXPECT_DOUBLE_EQ(zero.asFloat(QStringLiteral("Scale")), 0.0);
        EXPECT_DOUBLE_EQ(zero.asFloat(QStringLiteral("BarQuantity")), 9);
        // The period counts each original element once.
        EXPECT_DOUBLE_EQ(top.asFloat(QStringLiteral("ModelQuantity")), 7);
        EXPECT_DOUBLE_EQ(top.asFloat(QStringLiteral("BarQuantity")), 9);
        if (c.dateType == 1) {
            detail.resize(1150, 600);
            detail.show();
            detail.grid()->expandAll();
            QApplication::processEvents();
            EXPECT_TRUE(detail.grab().save(testsupport::artifactPath(QStringLiteral("costcurve-detail.png"))));
            saveAnswer = testsupport::artifactPath(QStringLiteral("costcurve-detail.xls"));
            QFile::remove(saveAnswer);
            detail.excelExport();
            EXPECT_EQ(saveQuestions.last(), QStringLiteral("导出资金明细|施工模拟_资金明细列表|Excel 文件(*.xls)"));
            const QString csv = readWorkbook(saveAnswer);
            EXPECT_TRUE(csv.contains(QStringLiteral("计划资金(元)"))) << csv.toStdString();
            EXPECT_TRUE(csv.contains(QStringLiteral("2024年03月"))) << csv.toStdString();
        }
    }
    // The curve counts the relation without source record.
    w->dateType = 1;
    // The sum is 45 000 + 99 999 + 100 = 145 099, or 14.5099 in units of 10 000. The curve's key
    // is unpadded, unlike the detail's "2024年03月".
    w->drawCostDataCurve();
    EXPECT_NEAR(w->periodValues.value(QStringLiteral("2024年3月")).first, (3 * 15000 + 99999 + 100) / 10000.0, 1e-9);
}

TEST_F(CostDataWindowTest, SummaryListDialogSortsAndProposesItsName)
{
    PXMScheduleChartCalcToolkit kit;
    QVTTable t = kit.model().tableByName(QStringLiteral("ScheduleEDOResSummary"));
    const char *edos[] = {"钢筋", "混凝土", "钢筋"};
    // The rows start in an order that fits neither a sort by EDO nor one by Order, which makes a
    // sort visible.
    const int orders[] = {202402, 202401, 202401};
    for (int i = 0; i < 3; ++i) {
        QVTRecord r = t.newRecord();
        r.setAsString(QStringLiteral("EDO"), QString::fromUtf8(edos[i]));
        r.setAsInteger(QStringLiteral("Order"), orders[i]);
        r.setAsString(QStringLiteral("NodeText"), QString::number(orders[i]));
        t.append(r);
    }
    // The rows with the columns of the fund layout, in the caller's order.
    t = kit.model().executeSQL(QStringLiteral("select EDO, NodeText, Unit, 0.0 as PValue, 0.0 as PTotalValue, 0.0 as "
                                              "RValue, 0.0 as RTotalValue, 0.0 as ValueOffset, 0.0 as TValueOffset, "
                                              "Order from ScheduleEDOResSummary"));
    struct Case
    {
        const char *curve;
        // Field names separated by semicolons; empty keeps the caller's order. The expected rows
        // put 混凝土 before 钢筋, which is code point order and not pinyin order.
        const char *sort;
        QStringList rows;
        const char *proposed;
    } cases[] = {{"资金曲线", "", {"钢筋202402", "混凝土202401", "钢筋202401"}, "资金曲线汇总列表"},
                 {"资源曲线", "EDO;Order", {"混凝土202401", "钢筋202401", "钢筋202402"}, "资源曲线汇总列表"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.curve);
        PXMScheduleSummaryForm form(t, QString::fromUtf8(c.curve), QLatin1String(c.sort),
                                    QStringLiteral("CostSummaryConsult.KQZ"));
        EXPECT_EQ(form.windowTitle(), QStringLiteral("资金汇总表"));
        QStringList rows;
        form.show();
        QApplication::processEvents();
        for (QVTCustomRowNode *n : form.gridSource()->rowNodes())
            rows << n->record().asString(QStringLiteral("EDO")) + n->record().asString(QStringLiteral("NodeText"));
        EXPECT_EQ(rows, c.rows);
        saveAnswer.clear();
        // The hook notes the question before it answers, so the proposed name can be checked
        // without reading a file back. The filter here has no space before 文件, unlike that of the
        // two lists above.
        form.excelExport();
        EXPECT_EQ(saveQuestions.last(),
                  QString::fromUtf8(c.proposed).prepend(QStringLiteral("导出汇总数据|")) + QStringLiteral("|Excel文件(*.xls)"));
    }
    // The caller's table stays as it was.
    EXPECT_EQ(t.records(0).asString(QStringLiteral("NodeText")), QStringLiteral("202402"));
}

TEST_F(CostDataWindowTest, OwnEngineSummaryListOpensWithTheRows)
{
    QVTRecord a = task(1, "2024-03-04", "2024-03-08");
    // The record returned by task() still refers to the row in the table, so these fields reach
    // the schedule the window reads.
    a.setAsFloat(QStringLiteral("amount"), 50000);
    a.setAsInteger(QStringLiteral("relate_state"), 1);
    CostCurve w;
    // With source 1 the amount comes from the task row itself; no element or relation is set up
    // here.
    w.setCostSource(1);
    w.needPreCal = false;
    w.rangeStart = QDate(2024, 3, 1);
    w.rangeEnd = QDate(2024, 3, 31);
    w.slotUpdateCurve();
    QStringList shown;
    // The answer must be queued before the slot runs, because the dialog is modal and the call
    // returns only after it closes. accept() at the end lets it go on.
    answers->push([&](QWidget *dlg) {
        auto *form = qobject_cast<PXMScheduleSummaryForm *>(dlg);
        ASSERT_NE(form, nullptr);
        for (QVTCustomRowNode *n : form->gridSource()->rowNodes())
            shown << n->record().asString(QStringLiteral("NodeText")) + QLatin1Char(' ') +
                         QString::number(n->record().asFloat(QStringLiteral("PTotalValue")));
        QApplication::processEvents();
        form->grab().save(testsupport::artifactPath(QStringLiteral("costcurve-fund-summary.png")));
        saveAnswer = testsupport::artifactPath(QStringLiteral("costcurve-fund-summary.xls"));
        QFile::remove(saveAnswer);
        form->excelExport();
        form->accept();
    });
    w.slotCostSummaryList();
    // 50 000 divided by 10 000 gives 5, and one month holds the whole task.
    EXPECT_EQ(shown, QStringList{QStringLiteral("2024年3月 5")});
    const QString csv = readWorkbook(saveAnswer);
    EXPECT_TRUE(csv.contains(QStringLiteral("2024年3月"))) << csv.toStdString();
}

} // namespace
