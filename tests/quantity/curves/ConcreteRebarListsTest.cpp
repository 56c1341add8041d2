// The concrete and rebar detail rows (period, bill item, element) and the
// summary list of the period sums.
#include "CurveFixture.h"

#include <ConcreteRebar.h>
#include <CostDetailRows.h>
#include <MirelEdoManager.h>
#include <ResDetail.h>
#include <ResSummaryForm.h>
#include <ResTimeFilterWgt.h>
#include <TestPaths.h>

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QFile>
#include <QProcess>
#include <QVTTableView.h>

#include <QVTModel.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The order here is the order of the values in each line of treeText, so changing it changes all
// the expected trees.
const char *const numberFields[] = {"PlanConcere", "RealConcere", "PlanBar",  "RealBar",
                                    "ModelQuantity", "BarQuantity", "SliceScale"};

// The tree as lines "<indent>Name field=value ...", children under their
// parent, siblings by name then id; zero values left out.
QString treeText(const QVTTable &t, quint64 parent = 0, int depth = 0)
{
    // Every call scans the whole table for the rows of one parent, and the top rows are those with
    // parentId 0. A row therefore needs an id other than 0, or it would be listed as its own child
    // without end.
    QVector<QVTRecord> rows;
    for (int i = 0; i < t.recordCount(); ++i)
        if (t.records(i).asUInt64(QStringLiteral("parentId")) == parent)
            rows.append(t.records(i));
    // The sort is stable, so rows with the same name keep their order in the table. The expected
    // text in SharedRowsAndQuantitiesCountedOnce has three element rows of one name and depends on
    // this.
    std::stable_sort(rows.begin(), rows.end(), [](const QVTRecord &a, const QVTRecord &b) {
        return a.asString(QStringLiteral("Name")) < b.asString(QStringLiteral("Name"));
    });
    QString out;
    for (const QVTRecord &r : rows) {
        QString line = QString(depth * 2, QLatin1Char(' ')) + r.asString(QStringLiteral("Name"));
        for (const char *f : numberFields) {
            const double v = r.asFloat(QString::fromLatin1(f));
            // A field missing from a line therefore means zero, and an expected tree also proves
            // that no other number field was filled.
            if (v != 0.0)
                line += QStringLiteral(" %1=%2").arg(QString::fromLatin1(f)).arg(v);
        }
        // Depth 0 is the period, 1 the bill item and 2 the element, and only elements carry these
        // texts. An empty Material shows as the two spaces in "[板  TJ]".
        if (depth == 2)
            line += QStringLiteral(" [%1 %2 %3]")
                        .arg(r.asString(QStringLiteral("ElementTypeName")), r.asString(QStringLiteral("Material")),
                             r.asString(QStringLiteral("RelExpr")));
        // The children are written directly after their parent's line, which gives the nesting its
        // order.
        out += line + QLatin1Char('\n') + treeText(t, r.id64(), depth + 1);
    }
    return out;
}

class ConcreteRebarListsTest : public CurveFixture
{
protected:
    // The type name set here is the first text in the brackets of an element line.
    Edo *concrete(quint64 id)
    {
        Edo *e = element(id);
        e->setTypeId(1019);
        e->setTypeName(QStringLiteral("板"));
        return e;
    }
    // Adds a relation of an element to a bill item and then sets its quantity code, which the tree
    // shows as the last text in the brackets. The rebar flag decides whether it counts as concrete
    // or as rebar.
    void coded(bool rebar, quint64 id, quint64 edoId, const char *code, double value, quint64 source)
    {
        QVTRecord r = relation(rebar, id, edoId, 0, source, 1, value);
        r.setAsString(QStringLiteral("quantity_code"), QString::fromUtf8(code));
    }
    // Runs the whole path from the stored rows to text: all schedule rows, the entries collected
    // for them, the filled table and its tree. The range is fixed to March 2024, so the tests that
    // use it keep their dates in that month.
    QString detail(int dateType, int computeMode)
    {
        const QVTRecordList tasks = table(QStringLiteral("schedule")).createRecordList();
        const TaskResEntries entries = curves::collectConcreteRebar(
            tasks, cost(QStringLiteral("xbq_bqitem_edo_relation")), cost(QStringLiteral("xbq_bqitem_bar_relation")),
            MirelEdoManager::instance());
        QVTTable t;
        // The tree is read from the table, so the model's own display is not covered here but in
        // the dialog test.
        QVTModel model = curves::createConcreteRebarDetailModel(&t);
        curves::DetailInput input;
        input.rangeStart = QDate(2024, 3, 1);
        input.rangeEnd = QDate(2024, 3, 31);
        input.computeMode = computeMode;
        input.dateType = dateType;
        // A fixed prefix built from the floor number keeps the expected names free of the
        // project's floor data.
        input.floorPrefix = [](quint64 floor) { return QStringLiteral("(B-F%1)").arg(floor); };
        curves::fillConcreteRebarDetail(t, tasks, entries, input);
        return treeText(t);
    }
};

// A 12 m3 relation on a half piece over three planned days, by day and by
// month, per day or at the start date.
TEST_F(ConcreteRebarListsTest, CutConcreteSpreadAsTable)
{
    // Half of 12 m3 is 6. Spread over 4 to 6 March that is 2 a day, while the real side has the
    // single day 10 March and gets all 6. ModelQuantity stays at 12 in each row, because it is
    // neither cut by the slice nor divided by days.
    const quint64 plan = displayPlan(1);
    task(1, "2024-03-04", "2024-03-06", "2024-03-10", "2024-03-10", plan);
    Edo *whole = concrete(10);
    Edo *half = slice(whole, 11, 0.5f);
    half->setTypeId(1019);
    half->setTypeName(QStringLiteral("板"));
    // Both the task link and the relation name the piece 11, not the whole element 10, so the
    // scale 0.5 applies.
    taskEdo(1, 11);
    coded(false, 100, 11, "TJ", 12, billItem(1, QStringLiteral("C30"), 1, 1));
    const struct
    {
        // As the trees show, dateType 1 groups by month, 2 by week and 3 by day. A computeMode of
        // 1 spreads over the days and 0 puts everything on the start date. In the week case plan
        // and real meet in one row, because 4 to 10 March 2024 is the whole of ISO week 10.
        int dateType, computeMode;
        const char *tree;
    } cases[] = {
        {3, 1,
         "2024-03-04 PlanConcere=2 ModelQuantity=12\n"
         "  名称:清单1,编码:C30 PlanConcere=2 ModelQuantity=12\n"
         "    (B-F1)柱 PlanConcere=2 ModelQuantity=12 SliceScale=0.5 [板  TJ]\n"
         "2024-03-05 PlanConcere=2 ModelQuantity=12\n"
         "  名称:清单1,编码:C30 PlanConcere=2 ModelQuantity=12\n"
         "    (B-F1)柱 PlanConcere=2 ModelQuantity=12 SliceScale=0.5 [板  TJ]\n"
         "2024-03-06 PlanConcere=2 ModelQuantity=12\n"
         "  名称:清单1,编码:C30 PlanConcere=2 ModelQuantity=12\n"
         "    (B-F1)柱 PlanConcere=2 ModelQuantity=12 SliceScale=0.5 [板  TJ]\n"
         "2024-03-10 RealConcere=6 ModelQuantity=12\n"
         "  名称:清单1,编码:C30 RealConcere=6 ModelQuantity=12\n"
         "    (B-F1)柱 RealConcere=6 ModelQuantity=12 SliceScale=0.5 [板  TJ]\n"},
        {1, 1,
         "2024年03月 PlanConcere=6 RealConcere=6 ModelQuantity=12\n"
         "  名称:清单1,编码:C30 PlanConcere=6 RealConcere=6 ModelQuantity=12\n"
         "    (B-F1)柱 PlanConcere=6 RealConcere=6 ModelQuantity=12 SliceScale=0.5 [板  TJ]\n"},
        // At the start date: the real side goes to the real start.
        {3, 0,
         "2024-03-04 PlanConcere=6 ModelQuantity=12\n"
         "  名称:清单1,编码:C30 PlanConcere=6 ModelQuantity=12\n"
         "    (B-F1)柱 PlanConcere=6 ModelQuantity=12 SliceScale=0.5 [板  TJ]\n"
         "2024-03-10 RealConcere=6 ModelQuantity=12\n"
         "  名称:清单1,编码:C30 RealConcere=6 ModelQuantity=12\n"
         "    (B-F1)柱 RealConcere=6 ModelQuantity=12 SliceScale=0.5 [板  TJ]\n"},
        {2, 1,
         "2024年第10周 PlanConcere=6 RealConcere=6 ModelQuantity=12\n"
         "  名称:清单1,编码:C30 PlanConcere=6 RealConcere=6 ModelQuantity=12\n"
         "    (B-F1)柱 PlanConcere=6 RealConcere=6 ModelQuantity=12 SliceScale=0.5 [板  TJ]\n"},
    };
    for (const auto &c : cases) {
        // The trace names the failing pair, as all cases share one comparison.
        SCOPED_TRACE(testing::Message() << c.dateType << "/" << c.computeMode);
        EXPECT_EQ(detail(c.dateType, c.computeMode), QString::fromUtf8(c.tree));
    }
}

// Plan and real rebar in one month share the element row and its weight
// counts once; two relations to one source share a row; two pieces of one
// element and one element of two tasks; a relation without source is left
// out; the period counts each element once over its bill items.
TEST_F(ConcreteRebarListsTest, SharedRowsAndQuantitiesCountedOnce)
{
    // Task 1 has plan and real dates, task 2 only a planned day. Both are in March, so the month
    // tree has a single period in which plan and real must meet.
    const quint64 plan = displayPlan(1);
    task(1, "2024-03-04", "2024-03-05", "2024-03-20", "2024-03-21", plan);
    task(2, "2024-03-11", "2024-03-11", QString(), QString(), plan);
    const quint64 slab = billItem(1, QStringLiteral("C30"), 1, 1);
    const quint64 bars = billItem(2, QStringLiteral("GJ"), 1, 1);
    Edo *whole = concrete(10);
    for (quint64 id : {11, 12}) {
        Edo *piece = slice(whole, id, 0.5f);
        piece->setTypeId(1019);
        piece->setTypeName(QStringLiteral("板"));
        taskEdo(1, id);
    }
    // Piece 11 now belongs to both tasks. Its planned quantity counts for each of them, in
    // separate element rows, while its model quantity may count only once in the sums above.
    taskEdo(2, 11);
    // Piece 11 gets (10+4)*0.5 = 7 and piece 12 gets 10*0.5 = 5. The plan is 7+5 from task 1 and 7
    // from task 2, together 19; the real side is 12 from task 1 alone. ModelQuantity stays at 10
    // for the shared row and for the sums.
    coded(false, 100, 11, "TJ", 10, slab);
    coded(false, 101, 11, "TJ_2", 4, slab);
    coded(false, 102, 12, "TJ", 10, slab);
    // Half of 800 is 400, planned in both tasks and real in one, which gives PlanBar 800 and
    // RealBar 400. BarQuantity is 800 in both element rows and still 800 in their sum.
    coded(true, 200, 11, "TOTAL_WEIGHT", 800, bars);
    // If this relation were counted, each rebar value of piece 11 would be 100 higher (200*0.5).
    coded(true, 201, 11, "TOTAL_WEIGHT", 200, 999999); // no source record
    EXPECT_EQ(detail(1, 1).toStdString(),
              "2024年03月 PlanConcere=19 RealConcere=12 PlanBar=800 RealBar=400 ModelQuantity=10 BarQuantity=800\n"
              "  名称:清单1,编码:C30 PlanConcere=19 RealConcere=12 ModelQuantity=10\n"
              "    (B-F1)柱 PlanConcere=7 RealConcere=7 ModelQuantity=10 SliceScale=0.5 [板  TJ]\n"
              "    (B-F1)柱 PlanConcere=5 RealConcere=5 ModelQuantity=10 SliceScale=0.5 [板  TJ]\n"
              "    (B-F1)柱 PlanConcere=7 ModelQuantity=10 SliceScale=0.5 [板  TJ]\n"
              "  名称:清单2,编码:GJ PlanBar=800 RealBar=400 BarQuantity=800\n"
              "    (B-F1)柱 PlanBar=400 RealBar=400 BarQuantity=800 SliceScale=0.5 [板  TOTAL_WEIGHT]\n"
              "    (B-F1)柱 PlanBar=400 BarQuantity=800 SliceScale=0.5 [板  TOTAL_WEIGHT]\n");
}

TEST_F(ConcreteRebarListsTest, NoTasksOrNoEntriesMakeNoRows)
{
    // This task has dates but no linked element, so there is nothing to collect and not even an
    // empty period row may appear. The second half passes an empty task list and an input left at
    // its defaults.
    task(1, "2024-03-04", "2024-03-05", QString(), QString(), displayPlan(1));
    EXPECT_EQ(detail(3, 1), QString());
    QVTTable t;
    QVTModel model = curves::createConcreteRebarDetailModel(&t);
    curves::fillConcreteRebarDetail(t, QVTRecordList::create(), {}, curves::DetailInput());
    EXPECT_EQ(t.recordCount(), 0);
}

// "Res|NodeText|PValue|PTotalValue|RValue|RTotalValue|ValueOffset|TValueOffset" per row.
QStringList summaryRows(const PeriodQuantityMap &totals)
{
    QVTTable t;
    QVTModel model = curves::createConcreteRebarSummaryModel(&t);
    curves::fillConcreteRebarSummary(t, totals);
    QStringList out;
    for (int i = 0; i < t.recordCount(); ++i) {
        const QVTRecord r = t.records(i);
        // The resource and its unit share the first cell, so a wrong unit also fails the
        // comparison.
        QStringList cells{r.asString(QStringLiteral("Res")) + QLatin1Char('/') + r.asString(QStringLiteral("Unit")),
                          r.asString(QStringLiteral("NodeText"))};
        for (const char *f : {"PValue", "PTotalValue", "RValue", "RTotalValue", "ValueOffset", "TValueOffset"})
            cells << QString::number(r.asFloat(QString::fromLatin1(f)));
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

TEST(ConcreteRebarSummaryTest, RunningTotalsInTimeOrderPerResource)
{
    // The periods are entered out of order, and sorted as text October would come before February.
    // The four numbers are planned concrete, real concrete, planned rebar and real rebar.
    PeriodQuantityMap totals;
    totals[QStringLiteral("2024年10月")] = {0, 0, 50, 0};
    totals[QStringLiteral("2024年2月")] = {1.5, 2, 100, 0};
    totals[QStringLiteral("2024年9月")] = {0, 0, 200, 30};
    const QStringList rows = summaryRows(totals);
    QStringList rebar, concrete;
    for (const QString &r : rows)
        (r.startsWith(QStringLiteral("钢筋")) ? rebar : concrete) << r;
    // Each resource in one block.
    ASSERT_EQ(rows.size(), 6);
    // Either resource may come first, but its three rows must stand together. Interleaved rows
    // would match neither way of joining the two lists.
    EXPECT_EQ(rows.mid(0, 3) + rows.mid(3), rows.first().startsWith(QStringLiteral("钢筋")) ? rebar + concrete
                                                                                            : concrete + rebar);
    // The offsets are real minus plan. For September that is 30-200 = -170 in the period and
    // 30-300 = -270 in the running totals. October has no real rebar, yet its running total stays
    // at 30.
    EXPECT_EQ(rebar, QStringList({"钢筋/kg|2024年2月|100|100|0|0|-100|-100", "钢筋/kg|2024年9月|200|300|30|30|-170|-270",
                                  "钢筋/kg|2024年10月|50|350|0|30|-50|-320"}));
    // Periods without concrete still get a row: its own values are 0 and the running totals are
    // carried on.
    EXPECT_EQ(concrete, QStringList({"混凝土/m3|2024年2月|1.5|1.5|2|2|0.5|0.5", "混凝土/m3|2024年9月|0|1.5|0|2|0|0.5",
                                     "混凝土/m3|2024年10月|0|1.5|0|2|0|0.5"}));
}

TEST(ConcreteRebarSummaryTest, WeeksDaysAndNoPeriods)
{
    // Week 9 must come before week 10, which a plain text order would reverse. The running total
    // shows the order too: 2, then 2+1 = 3.
    PeriodQuantityMap weeks;
    weeks[QStringLiteral("2024年第10周")] = {0, 0, 1, 0};
    weeks[QStringLiteral("2024年第9周")] = {0, 0, 2, 0};
    EXPECT_EQ(summaryRows(weeks).filter(QStringLiteral("钢筋")),
              QStringList({"钢筋/kg|2024年第9周|2|2|0|0|-2|-2", "钢筋/kg|2024年第10周|1|3|0|0|-1|-3"}));
    PeriodQuantityMap days;
    days[QStringLiteral("2024-03-10")] = {4, 0, 0, 0};
    days[QStringLiteral("2024-03-09")] = {1, 0, 0, 0};
    EXPECT_EQ(summaryRows(days).filter(QStringLiteral("混凝土")),
              QStringList({"混凝土/m3|2024-03-09|1|1|0|0|-1|-1", "混凝土/m3|2024-03-10|4|5|0|0|-4|-5"}));
    // No periods means no rows at all, not one row of zeros per resource.
    EXPECT_TRUE(summaryRows({}).isEmpty());
}

// The workbook the dialog's export wrote, read back as CSV by ssconvert.
QString workbookText(const QString &path)
{
    const QString csv = path + QStringLiteral(".csv");
    // A CSV left from an earlier run would otherwise be read as the result of this one.
    QFile::remove(csv);
    QProcess p;
    p.start(QStringLiteral("ssconvert"), {path, csv});
    // The wait also fails when ssconvert cannot be started or takes longer than a minute. The
    // reason is returned as text, so the caller's search for a heading fails and prints it.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("ssconvert failed: ") + QString::fromUtf8(p.readAllStandardError());
    QFile f(csv);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("no csv");
}

void showAndSave(QWidget &w, const char *name)
{
    // The events are processed before the grab so that the picture shows the widget laid out. The
    // widget stays shown afterwards, which the time filter test relies on.
    w.show();
    QApplication::processEvents();
    EXPECT_TRUE(w.grab().save(testsupport::artifactPath(QString::fromLatin1(name))));
}

TEST_F(ConcreteRebarListsTest, DetailDialogShowsAndExportsTheTree)
{
    const quint64 plan = displayPlan(1);
    task(1, "2024-03-04", "2024-03-05", "2024-03-20", "2024-03-21", plan);
    concrete(10)->setProperty({});
    taskEdo(1, 10);
    coded(false, 100, 10, "TJ", 10, billItem(1, QStringLiteral("C30"), 1, 1));
    coded(true, 200, 10, "TOTAL_WEIGHT", 800, billItem(2, QStringLiteral("GJ"), 1, 1));
    const QVTRecordList tasks = table(QStringLiteral("schedule")).createRecordList();
    const TaskResEntries entries = curves::collectConcreteRebar(
        tasks, cost(QStringLiteral("xbq_bqitem_edo_relation")), cost(QStringLiteral("xbq_bqitem_bar_relation")),
        MirelEdoManager::instance());
    // computeMode is left at its default here, and the values expected below show that it spreads
    // over the days. The floor prefix comes from the project instead of a fixed text.
    curves::DetailInput input;
    input.rangeStart = QDate(2024, 3, 1);
    input.rangeEnd = QDate(2024, 3, 31);
    input.dateType = 3;
    input.floorPrefix = curves::projectFloorPrefix();
    ResDetail dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("资源明细"));
    EXPECT_EQ(dlg.size(), QSize(1285, 600));
    dlg.fill(tasks, entries, input);
    // Four day periods at the top, collapsed.
    QAbstractItemModel *m = dlg.grid()->model();
    // The rows are 4, 5, 20 and 21 March. Each side has two days, so a day gets 10/2 = 5 of
    // concrete and 800/2 = 400 of rebar. Row 2 is 20 March, the first real day.
    ASSERT_EQ(m->rowCount(), 4);
    EXPECT_EQ(m->columnCount(), 12);
    EXPECT_EQ(m->data(m->index(0, 1)).toString(), QStringLiteral("2024-03-04"));
    EXPECT_EQ(m->data(m->index(0, 2)).toString().toDouble(), 5.0);
    EXPECT_EQ(m->data(m->index(0, 4)).toString().toDouble(), 400.0);
    EXPECT_EQ(m->data(m->index(2, 3)).toString().toDouble(), 5.0);
    // Concrete and rebar bill items under a period, one element each; all folded.
    EXPECT_EQ(m->rowCount(m->index(0, 0)), 2);
    // The inner index is the first period, the outer one its first bill item, and the count is
    // that of its elements.
    EXPECT_EQ(m->rowCount(m->index(0, 0, m->index(0, 0))), 1);
    EXPECT_FALSE(dlg.grid()->isExpanded(m->index(0, 0)));
    showAndSave(dlg, "rescurve-detail.png");

    // The fixture gives this path as the answer to the save question and records the question as
    // title, proposed name and filter. The old file is removed first, so the text read back must
    // come from this export.
    saveAnswer = testsupport::artifactPath(QStringLiteral("rescurve-detail.xls"));
    QFile::remove(saveAnswer);
    dlg.findChild<QAction *>(QStringLiteral("excelExport"))->trigger();
    EXPECT_EQ(saveQuestions.last(), QStringLiteral("导出资源明细|施工模拟_资源明细列表|Excel 文件(*.xls)"));
    const QString text = workbookText(saveAnswer);
    EXPECT_TRUE(text.contains(QStringLiteral("计划混凝土(m3)"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("2024-03-21"))) << text.toStdString();
    // A cancelled question writes nothing.
    QFile::remove(saveAnswer);
    // The answer is cleared only after the removal, which still needs the path. An empty answer
    // stands for a cancelled question.
    saveAnswer.clear();
    dlg.findChild<QAction *>(QStringLiteral("excelExport"))->trigger();
    EXPECT_FALSE(QFile::exists(testsupport::artifactPath(QStringLiteral("rescurve-detail.xls"))));
}

TEST_F(ConcreteRebarListsTest, SummaryDialogShowsAndExportsTheRows)
{
    // Two periods for each of two resources give the four rows expected below, including zero rows
    // such as concrete in October.
    PeriodQuantityMap totals;
    totals[QStringLiteral("2024年2月")] = {1.5, 2, 100, 0};
    totals[QStringLiteral("2024年10月")] = {0, 0, 50, 0};
    ResSummaryForm dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("汇总列表"));
    EXPECT_EQ(dlg.size(), QSize(900, 600));
    dlg.fillConcreteRebarSummary(totals);
    QAbstractItemModel *m = dlg.grid()->model();
    ASSERT_EQ(m->rowCount(), 4);
    // Grid row and table record are compared by the same index, so the grid must keep the order of
    // the records.
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(m->data(m->index(row, 2)).toString(), dlg.table().records(row).asString(QStringLiteral("Res")));
    showAndSave(dlg, "rescurve-summary.png");

    saveAnswer = testsupport::artifactPath(QStringLiteral("rescurve-summary.xls"));
    QFile::remove(saveAnswer);
    dlg.findChild<QAction *>(QStringLiteral("excelExport"))->trigger();
    EXPECT_EQ(saveQuestions.last(), QStringLiteral("导出汇总数据|施工模拟_汇总列表|Excel 文件(*.xls)"));
    const QString text = workbookText(saveAnswer);
    EXPECT_TRUE(text.contains(QStringLiteral("计划时间-累计工程量"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("2024年10月"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("混凝土"))) << text.toStdString();
}

TEST_F(ConcreteRebarListsTest, TimeFilterAcceptsEqualDatesAndRefusesReversedOnes)
{
    ResTimeFilterWgt dlg(QDate(2024, 3, 1), QDate(2024, 3, 31));
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("时间过滤"));
    EXPECT_EQ(dlg.size(), QSize(250, 150));
    showAndSave(dlg, "rescurve-time-filter.png");
    // The start becomes 1 April, one day after the end. The refusal must leave a message and keep
    // the dialog open.
    dlg.startEdit()->setDate(QDate(2024, 4, 1));
    // The answer is set before slotAccept, which asks its question during the call.
    answers->yes();
    dlg.slotAccept();
    EXPECT_NE(dlg.result(), int(QDialog::Accepted));
    // Stops the test here if no message came, as last() must not be called on an empty list.
    ASSERT_FALSE(answers->texts.isEmpty());
    EXPECT_TRUE(answers->texts.last().contains(QStringLiteral("开始时间应小于等于完成时间!"))) << answers->texts.last().toStdString();
    EXPECT_TRUE(dlg.isVisible());
    // Now both dates are 31 March, the limit that is still accepted, in the same dialog that
    // refused before.
    dlg.startEdit()->setDate(QDate(2024, 3, 31));
    dlg.slotAccept();
    EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
}

} // namespace
