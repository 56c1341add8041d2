// The hand-kept capital summary: months of the plan range, adding after
// gaps, batch months, the plan amount in 万元, real amounts from the
// contract data, running totals, the month-range dialog and the export.
#include "CurveFixture.h"

#include <Chart.h>
#include <CostCurve.h>
#include <ManualCapital.h>
#include <ManualInputSummaryForm.h>
#include <SetManualInputDateDlg.h>
#include <TestPaths.h>
#include <TimeFilterWgt.h>

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QToolButton>
#include <QVTTableView.h>

namespace {

// Expectations read the stored capital_summary rows through these two helpers rather than the
// grid, so they check the data and not how the form displays it.
class ManualCapitalTest : public CurveFixture
{
protected:
    // Joins each row's date with its shown month text and sorts the result. The ISO date comes
    // first, so text order is date order and the tests don't depend on the order in which rows
    // were added.
    QStringList months()
    {
        QVTTable t = consult(QStringLiteral("capital_summary"));
        QStringList out;
        for (int i = 0; i < t.recordCount(); ++i)
            out << t.records(i).asString(QStringLiteral("schedule_date")) + QLatin1Char(' ') +
                       t.records(i).asString(QStringLiteral("input_time"));
        out.sort();
        return out;
    }
    // Finds a row by the exact stored text, so the date has to be the first day of the month, as
    // in "2021-01-01".
    QVTRecord month(const char *date)
    {
        return consult(QStringLiteral("capital_summary")).locate(QStringLiteral("schedule_date"), QLatin1String(date));
    }
};

TEST_F(ManualCapitalTest, MonthsOfThePlanRangeAndAdding)
{
    // December is touched by both tasks but must give a single row: November to December and
    // December to February together make four months, each stored as its first day.
    task(1, "2020-11-15", "2020-12-01");
    task(2, "2020-12-10", "2021-02-03");
    {
        // Constructing the form on an empty table is enough to fill it with the plan months; no
        // button is pressed before the rows are checked.
        ManualInputSummaryForm form;
        EXPECT_EQ(form.windowTitle(), QStringLiteral("资金汇总表"));
        EXPECT_EQ(months(), (QStringList{QStringLiteral("2020-11-01 2020年11月"), QStringLiteral("2020-12-01 2020年12月"),
                                         QStringLiteral("2021-01-01 2021年1月"), QStringLiteral("2021-02-01 2021年2月")}));
        EXPECT_EQ(month("2021-01-01").asString(QStringLiteral("unit")), QStringLiteral("万元"));
        EXPECT_EQ(form.firstMonth(), QDate(2020, 11, 1));
        EXPECT_EQ(form.lastMonth(), QDate(2021, 2, 1));
        form.resize(810, 600);
        form.show();
        QApplication::processEvents();
        EXPECT_TRUE(form.grab().save(testsupport::artifactPath(QStringLiteral("costcurve-manual-input.png"))));
    }
    // 新增 after a gap adds the month after the last row.
    consult(QStringLiteral("capital_summary")).clear();
    // With one row present, opening the form leaves the plan months out, so only this row and the
    // added one are expected. December also makes the added month cross into the next year.
    capitalRow("2021-12-01", 0, 0);
    ManualInputSummaryForm form;
    form.addButton()->click();
    EXPECT_EQ(months(), (QStringList{QStringLiteral("2021-12-01 2021年12月"), QStringLiteral("2022-01-01 2022年1月")}));
    // Deleting every row, then reopening, makes the plan months again.
    form.tableView()->selectAll();
    // The button deletes the selected rows, which is why everything is selected first.
    form.deleteButton()->click();
    EXPECT_TRUE(months().isEmpty());
    // With no rows left, the first month falls back to the first day of the current month.
    EXPECT_EQ(form.firstMonth(), QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1));
    form.addButton()->click();
    EXPECT_EQ(months().size(), 1);
    consult(QStringLiteral("capital_summary")).clear();
    // The two tasks still exist and the table has just been emptied again, so the four plan months
    // return. A leftover row would have kept them out.
    ManualInputSummaryForm again;
    EXPECT_EQ(months().size(), 4);
}

TEST_F(ManualCapitalTest, BatchMonthsAddOnlyTheMissingOnes)
{
    capitalRow("2021-02-01", 0, 0);
    capitalRow("2021-05-01", 0, 0);
    // The earliest month is added last, so firstMonth() has to compare dates instead of taking the
    // first row.
    capitalRow("2020-01-01", 0, 0);
    ManualInputSummaryForm form;
    EXPECT_EQ(form.firstMonth(), QDate(2020, 1, 1));
    EXPECT_EQ(form.lastMonth(), QDate(2021, 5, 1));
    // Filled by the answer below while the dialog is open, so it can be checked only after the
    // click.
    QDate shownStart;
    // The answer has to be queued before the click, because the click opens the dialog and the
    // answer operates it.
    answers->push([&](QWidget *w) {
        auto *dlg = qobject_cast<SetManualInputDateDlg *>(w);
        ASSERT_NE(dlg, nullptr);
        shownStart = dlg->startEdit()->date();
        dlg->resize(427, 144);
        dlg->grab().save(testsupport::artifactPath(QStringLiteral("costcurve-manual-dates.png")));
        // Days inside a month count as the whole month: 15 January to 2 April means January to
        // April. February exists already, so three rows join the three present.
        dlg->startEdit()->setDate(QDate(2021, 1, 15));
        dlg->endEdit()->setDate(QDate(2021, 4, 2));
        dlg->findChild<QPushButton *>(QStringLiteral("m_btnOK"))->click();
    });
    form.setTimeButton()->click();
    EXPECT_EQ(shownStart, QDate(2020, 1, 1));
    EXPECT_EQ(months(), (QStringList{QStringLiteral("2020-01-01 2020年1月"), QStringLiteral("2021-01-01 2021年1月"),
                                     QStringLiteral("2021-02-01 2021年2月"), QStringLiteral("2021-03-01 2021年3月"),
                                     QStringLiteral("2021-04-01 2021年4月"), QStringLiteral("2021-05-01 2021年5月")}));
    EXPECT_EQ(form.lastMonth(), QDate(2021, 5, 1));
    // Cancelled: nothing.
    answers->push([](QWidget *w) { w->findChild<QPushButton *>(QStringLiteral("m_btnCancel"))->click(); });
    form.setTimeButton()->click();
    EXPECT_EQ(months().size(), 6);
}

TEST_F(ManualCapitalTest, MonthRangeDialogRefusesMissingOrReversedDates)
{
    // Either date missing, both missing, and a reversed range are refused; equal dates are the
    // smallest accepted range.
    struct Case
    {
        QDate start, end;
        const char *message; // "" = accepted
    } cases[] = {
        {QDate(), QDate(2021, 1, 1), "请选择日期!"},
        {QDate(2021, 1, 1), QDate(), "请选择日期!"},
        {QDate(), QDate(), "请选择日期!"},
        {QDate(2021, 2, 1), QDate(2021, 1, 1), "结束时间必须大于等于开始时间!"},
        {QDate(2021, 1, 1), QDate(2021, 1, 1), ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        // The collected texts are shared by all cases, so they are emptied to leave just this
        // case's message.
        answers->texts.clear();
        SetManualInputDateDlg dlg(c.start, c.end);
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("批量设定时间"));
        dlg.show();
        // The slot is called directly on a dialog opened with show(), so no modal loop runs and
        // result() can be read right after it.
        dlg.slotsBtnOK();
        if (*c.message) {
            EXPECT_EQ(answers->texts, QStringList{QString::fromUtf8(c.message)});
            // 0 is also QDialog::Rejected, so this proves only that the dialog was not accepted.
            EXPECT_EQ(dlg.result(), 0);
        } else {
            EXPECT_TRUE(answers->texts.isEmpty());
            EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
            EXPECT_EQ(dlg.startDate(), c.start);
        }
    }
}

TEST_F(ManualCapitalTest, PlanAmountInWanYuanAndRunningTotals)
{
    // The 5000 and 40000 do not survive opening the form: real amounts become 0, so February's
    // running balance is 0 - (10000 + 20000) = -30000.
    capitalRow("2021-01-01", 10000, 5000);
    capitalRow("2021-02-01", 20000, 40000);
    ManualInputSummaryForm form;
    // Both records are read again after later writes. A change made through jan has to show in
    // feb's running totals.
    QVTRecord jan = month("2021-01-01");
    QVTRecord feb = month("2021-02-01");
    // Opening recomputes the real amounts (no contract data: 0) and totals.
    EXPECT_DOUBLE_EQ(feb.asFloat(QStringLiteral("current_real_amount")), 0.0);
    EXPECT_DOUBLE_EQ(feb.asFloat(QStringLiteral("accumulate_plan_amount")), 30000);
    EXPECT_DOUBLE_EQ(feb.asFloat(QStringLiteral("accumulate_balance")), -30000);

    // The plan amount is written in 万元 but read back in yuan: 12.5 × 10000 = 125000. February's
    // running plan becomes 125000 + 20000 = 145000, and with real amounts of 0 the balances are
    // the negated plans.
    jan.setAsFloat(QStringLiteral("current_plan_amount"), 12.5);
    EXPECT_DOUBLE_EQ(jan.asFloat(QStringLiteral("current_plan_amount")), 125000);
    EXPECT_DOUBLE_EQ(feb.asFloat(QStringLiteral("accumulate_plan_amount")), 145000);
    EXPECT_DOUBLE_EQ(jan.asFloat(QStringLiteral("current_balance")), -125000);
    EXPECT_DOUBLE_EQ(feb.asFloat(QStringLiteral("accumulate_balance")), -145000);
    // Other fields are stored as typed.
    jan.setAsString(QStringLiteral("remark"), QStringLiteral("12.5"));
    // The real amount takes no factor of 10000, and the remark "12.5" just above leaves the plan
    // alone: the field decides the conversion, not the value.
    jan.setAsFloat(QStringLiteral("current_real_amount"), 3);
    EXPECT_DOUBLE_EQ(jan.asFloat(QStringLiteral("current_real_amount")), 3);
    EXPECT_DOUBLE_EQ(jan.asFloat(QStringLiteral("current_plan_amount")), 125000);

    // The plan editor shows 万元, so confirming it again keeps the value.
    form.resize(810, 600);
    form.show();
    QApplication::processEvents();
    QAbstractItemModel *model = form.tableView()->model();
    QModelIndex cell;
    // The row is found by its shown month, so the view may order its rows freely. Column 3 holds
    // the plan amount.
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->index(row, 1).data().toString() == QStringLiteral("2021年1月"))
            cell = model->index(row, 3);
    ASSERT_TRUE(cell.isValid());
    QAbstractItemDelegate *delegate = form.tableView()->itemDelegateForColumn(3);
    ASSERT_NE(delegate, nullptr);
    QLineEdit editor;
    // The delegate is driven by hand: stored 125000 is loaded as 12.5, and writing it back
    // multiplies it to 125000 again. An editor loaded with the raw 125000 would store 1250000000.
    delegate->setEditorData(&editor, cell);
    EXPECT_EQ(editor.text(), QStringLiteral("12.5"));
    delegate->setModelData(&editor, model, cell);
    EXPECT_DOUBLE_EQ(jan.asFloat(QStringLiteral("current_plan_amount")), 125000);
    EXPECT_EQ(model->index(cell.row(), 3).data().toString().toDouble(), 12.5);
}

TEST_F(ManualCapitalTest, RealAmountsOfAMonth)
{
    appendRow(consult(QStringLiteral("consult_contract")), {{"id", 1}, {"contract_category", 3}});
    appendRow(consult(QStringLiteral("consult_contract")), {{"id", 2}, {"contract_category", 1}});
    // Approved and paid amounts differ in the rows that count, so the sum reveals which one was
    // taken; the contract's category decides that.
    auto measure = [&](quint64 contract, const char *date, double approved, double paid) {
        appendRow(consult(QStringLiteral("report_cycle_register")), {{"consult_contract_id", contract},
                                                                     {"measure_date", QLatin1String(date)},
                                                                     {"approved_amount", approved},
                                                                     {"current_payment", paid}});
    };
    measure(1, "2021-03-05 10:00:00", 100, 1);    // approved counts
    measure(2, "2021-03-31 23:59:59", 2, 20);     // payment counts
    measure(2, "2021-04-01 00:00:00", 4, 40);     // other month
    measure(1, "2021-03-05", 1000, 1000);         // no time: does not parse
    measure(9, "2021-03-05 10:00:00", 5000, 5000); // no such contract
    appendRow(consult(QStringLiteral("contract_extend")), {{"pay_date", "2021-03-10 08:00:00"}, {"amount", 7}});
    appendRow(consult(QStringLiteral("contract_extend")), {{"pay_date", "bad"}, {"amount", 700}});
    const QVTTable c = consult(QStringLiteral("consult_contract")), m = consult(QStringLiteral("report_cycle_register")),
                   e = consult(QStringLiteral("contract_extend"));
    // Any day stands for its whole month: 100 approved on contract 1, 20 paid on contract 2 and 7
    // from contract_extend make 127.
    EXPECT_DOUBLE_EQ(curves::realAmountOfMonth(QDate(2021, 3, 17), c, m, e), 127);
    EXPECT_DOUBLE_EQ(curves::realAmountOfMonth(QDate(2021, 4, 1), c, m, e), 40);
    EXPECT_DOUBLE_EQ(curves::realAmountOfMonth(QDate(), c, m, e), 0);
    EXPECT_EQ(curves::monthsBetween(QDate(2021, 3, 31), QDate(2021, 2, 1)).size(), 0);
    // Calendar months are counted, not elapsed time: two adjacent days across the new year give
    // two months.
    EXPECT_EQ(curves::monthsBetween(QDate(2020, 12, 31), QDate(2021, 1, 1)).size(), 2);

    // The row and the contract data must exist before the form opens, since opening computes the
    // real amount.
    capitalRow("2021-03-01", 0, 0);
    ManualInputSummaryForm form;
    EXPECT_DOUBLE_EQ(month("2021-03-01").asFloat(QStringLiteral("current_real_amount")), 127);
    // Either offered kind is a workbook another reader opens.
    for (const char *suffix : {"xlsx", "xls"}) {
        SCOPED_TRACE(suffix);
        saveAnswer = testsupport::artifactPath(QStringLiteral("costcurve-manual-input.") + QLatin1String(suffix));
        // Old output is removed first, so a file from an earlier run can't pass for this export.
        QFile::remove(saveAnswer);
        form.exportButton()->click();
        EXPECT_EQ(saveQuestions.last(),
                  QStringLiteral("导出汇总数据|资金汇总表|Excel文件(*.xlsx);;Excel(97-2003)文件(*.xls)"));
        const QString csv = saveAnswer + QStringLiteral(".csv");
        QFile::remove(csv);
        QProcess p;
        // ssconvert, Gnumeric's converter, has to be installed; turning the workbook into CSV lets
        // the cells be checked as plain text.
        p.start(QStringLiteral("ssconvert"), {saveAnswer, csv});
        ASSERT_TRUE(p.waitForFinished(60000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        EXPECT_TRUE(text.contains(QStringLiteral("2021年3月"))) << text.toStdString();
        // The export is in 万元: 127 / 10000 = 0.0127.
        EXPECT_TRUE(text.contains(QStringLiteral("0.0127"))) << text.toStdString();
    }
}

TEST_F(ManualCapitalTest, OwnEngineCapitalCurveAfterTheForm)
{
    capitalRow("2024-03-01", 10000, 20000);
    CostCurve w;
    w.setCostSource(1);
    w.needPreCal = false;
    w.rangeStart = QDate(2024, 3, 1);
    w.rangeEnd = QDate(2024, 3, 31);
    w.form()->m_cbxCurveSetting->setCurrentIndex(1);
    // Queued first because slotCostSummaryList() opens the form as a dialog; accepting it lets the
    // slot go on.
    answers->push([](QWidget *dlg) { qobject_cast<QDialog *>(dlg)->accept(); });
    w.slotCostSummaryList();
    // The form kept the running totals the curve reads by default.
    const auto series = w.chart()->series2D();
    // Stops the test here if a series is absent, as the indexes below would run past the end.
    ASSERT_EQ(series.size(), 3u);
    EXPECT_EQ(series[0]->labelTexts(), QStringList{QStringLiteral("1.0000")});
    EXPECT_EQ(series[1]->labelTexts(), QStringList{QStringLiteral("0.0000")}); // real from contract data: none
    // Balance is real minus plan in 万元: (0 - 10000) / 10000 = -1.0000. The 20000 given above was
    // replaced on opening.
    EXPECT_EQ(series[2]->labelTexts(), QStringList{QStringLiteral("-1.0000")});
}

TEST_F(ManualCapitalTest, TimeFilterDialogPicture)
{
    TimeFilterWgt dlg(QDate(2024, 3, 1), QDate(2024, 3, 31));
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("时间过滤"));
    EXPECT_EQ(dlg.size(), QSize(250, 150));
    dlg.show();
    QApplication::processEvents();
    EXPECT_TRUE(dlg.grab().save(testsupport::artifactPath(QStringLiteral("costcurve-time-filter.png"))));
    // The untouched dates form a valid range, so accepting closes the dialog with Accepted.
    dlg.slotAccept();
    EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
}

} // namespace
