// Bills without model elements given to tasks: the bill widget's quantity
// rules and cancel, and the selection dialog's lists, filters and relate.
#include "Sim4DFixture.h"

#include <XNoModelBillRelateDlg.h>
#include <XNoModelBillView.h>
#include <XNoModelBillWgt.h>
#include <TestPaths.h>

#include <MirelProject.h>
#include <QAction>
#include <QPushButton>
#include <cmath>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVTGridDataSource.h>
#include <QVTRecordList.h>
#include <DataSourceViews.h>

// Checks how the quantity of a bill without model elements is shared out among tasks. Rows written
// straight into no_model_bill act as assignments; while an XNoModelBillWgt exists, a change to
// percentage or current_quantity makes it work out the other field and the remnant in all rows of
// the same bill. For a total of 250 with 100 and 50 assigned, the remnant is 100 in both rows.
// Fields set before the widget is built stay as written, which the tests use to prepare their
// data. The relate dialog adds such rows from the contract's bill items.
class NoModelBillTest : public Sim4DFixture
{
protected:
    QVTTable consult(const QString &name) { return project()->consultTable(name); }
    QVTRecord task(const QString &name)
    {
        return appendRow(table(QStringLiteral("schedule")), {{"schedule_type", 0}, {"name", name}});
    }
    // The code is also part of the name and the feature, so a search can be aimed at one column:
    // 特征 occurs in the feature alone.
    QVTRecord item(quint64 file, const QString &code, double quantity, int bqType = 1, int measureType = 0)
    {
        return appendRow(consult(QStringLiteral("bqitem")),
                         {{"budget_file_id", file}, {"code", code}, {"name", QStringLiteral("清单") + code},
                          {"feature", QStringLiteral("特征") + code}, {"unit", QStringLiteral("m3")}, {"quantity", quantity},
                          {"price", 10.0}, {"bq_type", bqType}, {"measure_type", measureType}});
    }
    // Writes the row as given: the caller must pass a remnant that fits the other rows where that
    // matters. The percentage starts at 0 even if current is not, while the total and the code are
    // taken from the item.
    QVTRecord bill(const QVTRecord &t, const QVTRecord &i, double current, double remnant)
    {
        return appendRow(table(QStringLiteral("no_model_bill")),
                         {{"schedule_id", t.id64()}, {"bqitem_id", i.id64()}, {"current_quantity", current},
                          {"percentage", 0.0}, {"remnant_quantity", remnant}, {"quantity", i.asFloat(QStringLiteral("quantity"))},
                          {"code", i.asString(QStringLiteral("code"))}, {"price", 10.0}});
    }
    static void select(QVTTableView *grid, const QList<QVTRecord> &records)
    {
        // Pending events go first, so that the grid has taken in new rows before their indexes are
        // asked for.
        QCoreApplication::processEvents();
        // The new selection replaces the old one; an empty list therefore just clears it.
        grid->selectionModel()->clearSelection();
        for (const QVTRecord &r : records)
            grid->selectionModel()->select(grid->treeIndex(r), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    static double num(const QVTRecord &r, const char *field) { return r.asFloat(QLatin1String(field)); }
};

TEST_F(NoModelBillTest, ActionsFollowTheTaskAndTheGridKeepsItsFilterWithoutOne)
{
    const QVTRecord t = task(QStringLiteral("a"));
    XNoModelBillWgt w;
    EXPECT_FALSE(w.relateAction()->isEnabled());
    EXPECT_FALSE(w.cancelAction()->isEnabled());
    w.onScheduleSelectedChanged(t);
    EXPECT_TRUE(w.relateAction()->isEnabled());
    EXPECT_FALSE(w.cancelAction()->isEnabled());
    const QString filter = QStringLiteral("schedule_id = %1").arg(t.id64());
    EXPECT_EQ(dataSourceViewAt(w.gridSource(), 0).filter(), filter);
    w.onScheduleSelectedChanged(QVTRecord());
    EXPECT_FALSE(w.relateAction()->isEnabled());
    // Without a task the filter stays on the last one, so the grid goes on showing its rows while
    // relating is switched off.
    EXPECT_EQ(dataSourceViewAt(w.gridSource(), 0).filter(), filter);
}

TEST_F(NoModelBillTest, PercentageGivesTheQuantityAndEveryRowItsRemnant)
{
    const QVTRecord a = task(QStringLiteral("a"));
    const QVTRecord b = task(QStringLiteral("b"));
    const QVTRecord i = item(1, QStringLiteral("010"), 250);
    // The remnants 250 and 200 do not agree with each other yet; the first change below works both
    // out anew.
    QVTRecord ra = bill(a, i, 0, 250);
    const QVTRecord rb = bill(b, i, 50, 200);
    XNoModelBillWgt w;
    QSignalSpy remnants(&w, &XNoModelBillWgt::sigCurQuantityChanged);
    ra.setAsFloat(QStringLiteral("percentage"), 40);
    // 40 % of the total of 250.
    EXPECT_DOUBLE_EQ(num(ra, "current_quantity"), 100);
    // 250 less 100 for task a and 50 for task b leaves 100, and the row of b, which was not
    // edited, must say the same.
    EXPECT_DOUBLE_EQ(num(ra, "remnant_quantity"), 100);
    EXPECT_DOUBLE_EQ(num(rb, "remnant_quantity"), 100);
    // The number of signals is left open; the last one has to carry the final remnant as its
    // second argument.
    ASSERT_GE(remnants.count(), 1);
    EXPECT_DOUBLE_EQ(remnants.last().at(1).toDouble(), 100);

    ra.setAsFloat(QStringLiteral("current_quantity"), 25);
    // The other direction: 25 of 250 is 10 %, and 250 - 25 - 50 leaves 175.
    EXPECT_DOUBLE_EQ(num(ra, "percentage"), 10);
    EXPECT_DOUBLE_EQ(num(rb, "remnant_quantity"), 175);
}

TEST_F(NoModelBillTest, OverAssignmentIsRefusedBeyondTheTolerance)
{
    const QVTRecord a = task(QStringLiteral("a"));
    const QVTRecord b = task(QStringLiteral("b"));
    const QVTRecord i = item(1, QStringLiteral("010"), 250);
    QVTRecord ra = bill(a, i, 0, 150);
    QVTRecord rb = bill(b, i, 100, 150);
    // Set before the widget exists, so nothing is worked out from it. It fits the 100 of 250
    // assigned above and is what the percentage check at the end counts as used.
    rb.setAsFloat(QStringLiteral("percentage"), 40);
    XNoModelBillWgt w;
    struct Case { double value; bool accepted; };
    // Task b holds 100 of 250, so 150 is the limit for task a. An excess of 1e-8 passes as
    // rounding and 1e-6 does not, so the tolerance lies between the two.
    for (const Case &c : {Case{150 + 1e-8, true}, Case{150 + 1e-6, false}}) {
        ra.setAsFloat(QStringLiteral("current_quantity"), 0);
        ModalAnswers answers;
        // The yes is for the message of the refused case; the accepted case must leave it unused.
        answers.yes();
        ra.setAsFloat(QStringLiteral("current_quantity"), c.value);
        // An accepted value is stored exactly as entered, not cut back to 150, so the comparison
        // is exact on purpose.
        EXPECT_EQ(num(ra, "current_quantity") == c.value, c.accepted) << c.value;
        if (c.accepted) {
            EXPECT_TRUE(answers.texts.isEmpty());
        } else {
            ASSERT_EQ(answers.texts.size(), 1);
            EXPECT_TRUE(answers.texts.first().startsWith(QStringLiteral("当前工程工程量已被使用100,"))) << answers.texts.first().toStdString();
            // A refusal puts back the value from before the edit, here the 0 set at the top of the
            // loop.
            EXPECT_DOUBLE_EQ(num(ra, "current_quantity"), 0);
        }
    }
    ModalAnswers answers;
    answers.yes();
    // 70 % on top of the 40 % of task b makes 110 %, and the message names the 40 % already used.
    ra.setAsFloat(QStringLiteral("percentage"), 70);
    ASSERT_EQ(answers.texts.size(), 1);
    EXPECT_TRUE(answers.texts.first().startsWith(QStringLiteral("当前工程工程量已被使用40%, 总体使用工程量不能超过100%")))
        << answers.texts.first().toStdString();
}

TEST_F(NoModelBillTest, TotalOfZeroStoresPercentageZeroAndRefusesPercentages)
{
    const QVTRecord a = task(QStringLiteral("a"));
    const QVTRecord i = item(1, QStringLiteral("011"), 0);
    QVTRecord ra = bill(a, i, 0, 0);
    XNoModelBillWgt w;
    {
        ModalAnswers answers;
        answers.yes();
        ra.setAsFloat(QStringLiteral("percentage"), 10);
        EXPECT_EQ(answers.texts.size(), 1);
    }
    EXPECT_DOUBLE_EQ(num(ra, "percentage"), 0);
    ModalAnswers answers;
    answers.yes();
    // Over the total of 0: refused as any over-assignment.
    ra.setAsFloat(QStringLiteral("current_quantity"), 0);
    // 0 divided by a total of 0 would give NaN, which would then be stored; a total of zero needs
    // its own branch that yields 0.
    EXPECT_DOUBLE_EQ(num(ra, "percentage"), 0);
    EXPECT_FALSE(std::isnan(num(ra, "percentage")));
}

TEST_F(NoModelBillTest, CancelRaisesTheOtherRowsAndCountsTheTaskRows)
{
    QVTRecord a = task(QStringLiteral("a"));
    const QVTRecord b = task(QStringLiteral("b"));
    const QVTRecord i = item(1, QStringLiteral("010"), 250);
    const QVTRecord ra = bill(a, i, 100, 100);
    const QVTRecord rb = bill(b, i, 50, 100);
    // The count on the task is kept apart from the rows, so it is set by hand to match the one
    // bill of task a.
    a.setAsInteger(QStringLiteral("no_model_realte_number"), 1);
    XNoModelBillWgt w;
    w.resize(900, 200);
    w.show();
    w.onScheduleSelectedChanged(a);
    select(w.grid(), {ra});
    EXPECT_EQ(w.currentBill().id64(), ra.id64());
    EXPECT_TRUE(w.cancelAction()->isEnabled());
    EXPECT_TRUE(w.grab().save(testsupport::artifactPath(QStringLiteral("schedule-no-model-bills.png"))));
    QSignalSpy changed(&w, &XNoModelBillWgt::sigRelateChaned);
    w.cancelAction()->trigger();
    EXPECT_EQ(table(QStringLiteral("no_model_bill")).recordCount(), 1);
    // The 100 given back by task a is added to the old remnant of 100; just the 50 of task b stays
    // in use.
    EXPECT_DOUBLE_EQ(num(rb, "remnant_quantity"), 200);
    // When the last bill goes, the count is emptied rather than set to 0.
    EXPECT_TRUE(a.dataIsNull(QStringLiteral("no_model_realte_number")));
    EXPECT_GE(changed.count(), 1);

    // Nothing selected: nothing removed, the count stays empty.
    select(w.grid(), {});
    w.cancelAction()->trigger();
    // The row that is left belongs to task b and must survive a cancel without a selection.
    EXPECT_EQ(table(QStringLiteral("no_model_bill")).recordCount(), 1);
    EXPECT_TRUE(a.dataIsNull(QStringLiteral("no_model_realte_number")));
}

TEST_F(NoModelBillTest, DoubleClickReportsTheRowWithoutAnEditor)
{
    const QVTRecord a = task(QStringLiteral("a"));
    const QVTRecord i = item(1, QStringLiteral("010"), 250);
    const QVTRecord ra = bill(a, i, 0, 250);
    XNoModelBillWgt w;
    w.resize(900, 200);
    w.show();
    w.onScheduleSelectedChanged(a);
    QCoreApplication::processEvents();
    QSignalSpy spy(w.grid(), &XNoModelBillView::sigMouseDoubleClicked);
    // visualRect is empty for a cell that has not been laid out, hence the show and the event
    // round before it.
    const QRect cell = w.grid()->visualRect(w.grid()->treeIndex(ra, 7));
    QTest::mouseDClick(w.grid()->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 0);
    QCoreApplication::processEvents();
    // An editor would appear as a QLineEdit below the grid; the event round above gives a delayed
    // one time to show up.
    EXPECT_EQ(w.grid()->findChild<QLineEdit *>(), nullptr);
}

// Builds a contract group with a nested file and six bill items, four of which the dialog may
// offer, next to groups, files and items it must leave out. The part and none items are used up by
// another task, so that t itself starts without any bill.
class BillRelateDlgTest : public NoModelBillTest
{
protected:
    void SetUp() override
    {
        NoModelBillTest::SetUp();
        QVTTable groups = consult(QStringLiteral("budget_file_group"));
        contract = appendRow(groups, {{"name", QStringLiteral("040合同")}, {"order_num", 1}});
        // The file sits in a subgroup, so the dialog has to look below the contract group and not
        // just at its direct files.
        const QVTRecord sub = appendRow(groups, {{"name", QStringLiteral("土建")}, {"pid", contract.id64()}, {"order_num", 1}});
        const QVTRecord other = appendRow(groups, {{"name", QStringLiteral("050预算")}, {"order_num", 2}});
        QVTTable files = consult(QStringLiteral("budget_file"));
        file = appendRow(files, {{"name", QStringLiteral("主楼合同")}, {"budget_type", 1}, {"budget_file_group_id", sub.id64()}});
        // Two files to be left out: this one has the wrong budget_type, the next one lies outside
        // the contract group.
        appendRow(files, {{"name", QStringLiteral("种类2")}, {"budget_type", 2}, {"budget_file_group_id", sub.id64()}});
        appendRow(files, {{"name", QStringLiteral("预算")}, {"budget_type", 1}, {"budget_file_group_id", other.id64()}});
        // The three items are named after what is left of their 100: all of it, then 60, then
        // nothing once the bills of task u are written.
        full = item(file.id64(), QStringLiteral("A01"), 100);
        part = item(file.id64(), QStringLiteral("B02"), 100);
        none = item(file.id64(), QStringLiteral("C03"), 100);
        // With bq_type 2 the measure_type decides: M04 with 1 is offered, M05 with 0 is not.
        measure = item(file.id64(), QStringLiteral("M04"), 10, 2, 1);
        item(file.id64(), QStringLiteral("M05"), 10, 2, 0);
        const QVTRecord withModel = item(file.id64(), QStringLiteral("E06"), 10);
        // The entry in bill_scope_relate marks E06 as a bill with model elements, which keeps it
        // off the list.
        appendRow(consult(QStringLiteral("bill_scope_relate")), {{"ht_bqitem_id", withModel.id64()}});
        t = task(QStringLiteral("t"));
        const QVTRecord u = task(QStringLiteral("u"));
        bill(u, part, 40, 60);
        bill(u, none, 100, 0);
    }
    // Reads the rows through the dialog's current filter and not through the grid, so a filter can
    // be checked before Enter applies it to the view.
    QStringList codes(XNoModelBillRelateDlg &dlg)
    {
        QStringList out;
        const QVTRecordList rows = dlg.billTable().createRecordList(dlg.billFilter());
        for (int i = 0; i < rows.count(); ++i)
            out << rows.items(i).asString(QStringLiteral("code"));
        return out;
    }
    void pickFile(XNoModelBillRelateDlg &dlg)
    {
        // The file is nested below its groups, so the tree is opened before the row is selected.
        dlg.budgetGrid()->expandAll();
        select(dlg.budgetGrid(), {file});
    }
    QVTRecord contract, file, full, part, none, measure, t;
};

TEST_F(BillRelateDlgTest, ListsTheContractFilesAndFiltersTheBills)
{
    XNoModelBillRelateDlg dlg(t);
    dlg.loadBillData();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("选择无模型清单"));
    // A01, B02, C03 and M04; M05 and E06 are left out.
    EXPECT_EQ(dlg.billTable().recordCount(), 4);
    EXPECT_EQ(dataSourceViewAt(dlg.budgetSource(), 1).filter(), QStringLiteral("(id IN [%1])").arg(file.id64()));
    EXPECT_EQ(dlg.billFilter(), QStringLiteral("false"));
    // A group row shows no bills.
    select(dlg.budgetGrid(), {contract});
    EXPECT_EQ(dlg.billFilter(), QStringLiteral("false"));

    pickFile(dlg);
    EXPECT_EQ(dlg.billFilter(), QStringLiteral("(budget_file_id = %1)").arg(file.id64()));
    struct Case { int status; const char *search; QStringList codes; };
    // Status 0 sets no limit, 1 takes untouched bills, 2 partly used ones and 3 those with nothing
    // left. The search drops blanks at the ends and ignores case: "  b02 " finds B02 by its code
    // and " 特征c" finds C03 by its feature.
    const Case cases[] = {
        {0, "", {"A01", "B02", "C03", "M04"}},
        {1, "", {"A01", "M04"}},
        {2, "", {"B02"}},
        {3, "", {"C03"}},
        {0, "  b02 ", {"B02"}},
        {0, " 特征c", {"C03"}},
        {0, "zzz", {}},
    };
    for (const Case &c : cases) {
        dlg.statusBox()->setCurrentIndex(c.status);
        dlg.searchEdit()->setText(QString::fromUtf8(c.search));
        EXPECT_EQ(codes(dlg), c.codes) << c.status << " " << c.search;
    }
    dlg.statusBox()->setCurrentIndex(2);
    dlg.searchEdit()->setText(QStringLiteral(" b0"));
    const QVTRecord b02 = dlg.billTable().locate(QStringLiteral("code"), QStringLiteral("B02"));
    // File, status and search are joined by AND. The search goes in as the ids it matched, here
    // B02 alone, which also meets the status with a total of 100 above a remnant of 60.
    EXPECT_EQ(dlg.billFilter(), QStringLiteral("(budget_file_id = %1) AND ((quantity > remnant_quantity) AND (remnant_quantity > 0)) AND (id in [%2])")
                                    .arg(file.id64()).arg(b02.id64()));

    // Enter filters; Escape leaves the dialog open.
    dlg.show();
    QTest::keyClick(&dlg, Qt::Key_Return);
    EXPECT_EQ(dataSourceViewAt(dlg.billSource(), 0).filter(), dlg.billFilter());
    // A QDialog closes on Escape unless it handles the key itself.
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_TRUE(dlg.isVisible());
    dlg.searchEdit()->clear();
    dlg.statusBox()->setCurrentIndex(0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(dlg.grab().save(testsupport::artifactPath(QStringLiteral("schedule-no-model-bill-relate.png"))));
}

TEST_F(BillRelateDlgTest, WithoutTheContractGroupNothingIsOffered)
{
    // g refers to the same row as contract, so this renames the stored group. The dialog knows the
    // contract group by its name, and it must be renamed before the dialog loads.
    QVTRecord g = contract;
    g.setAsString(QStringLiteral("name"), QStringLiteral("其他"));
    XNoModelBillRelateDlg dlg(t);
    dlg.loadBillData();
    EXPECT_EQ(dataSourceViewAt(dlg.budgetSource(), 0).filter(), QStringLiteral("(false)"));
    EXPECT_EQ(dataSourceViewAt(dlg.budgetSource(), 1).filter(), QStringLiteral("(false)"));
    EXPECT_EQ(dlg.billFilter(), QStringLiteral("false"));
}

TEST_F(BillRelateDlgTest, RelatesBillsAndReportsTheRefusedOnes)
{
    XNoModelBillRelateDlg dlg(t);
    dlg.loadBillData();
    pickFile(dlg);
    dlg.show();
    QCoreApplication::processEvents();
    auto row = [&](const char *code) { return dlg.billTable().locate(QStringLiteral("code"), QString::fromLatin1(code)); };
    QSignalSpy related(&dlg, &XNoModelBillRelateDlg::sigRelateChaned);
    select(dlg.billGrid(), {row("A01"), row("M04")});
    EXPECT_TRUE(dlg.relateButton()->isEnabled());
    {
        ModalAnswers answers;
        dlg.relateButton()->click();
        EXPECT_TRUE(answers.texts.isEmpty());
    }
    // The signal comes once for each bill related, not once for each click.
    EXPECT_EQ(related.count(), 2);
    EXPECT_EQ(t.asInteger(QStringLiteral("no_model_realte_number")), 2);
    const QVTRecordList rows = table(QStringLiteral("no_model_bill")).createRecordList(QStringLiteral("schedule_id = %1").arg(t.id64()));
    ASSERT_EQ(rows.count(), 2);
    EXPECT_EQ(rows.items(0).asString(QStringLiteral("code")), QStringLiteral("A01"));
    // Relating assigns no quantity yet: the current quantity is 0 and the full 100 remains.
    EXPECT_DOUBLE_EQ(num(rows.items(0), "remnant_quantity"), 100);
    EXPECT_DOUBLE_EQ(num(rows.items(0), "quantity"), 100);
    EXPECT_DOUBLE_EQ(num(rows.items(0), "current_quantity"), 0);

    // Again A01 (already related) and C03 (nothing left): one report.
    select(dlg.billGrid(), {row("A01"), row("C03")});
    ModalAnswers answers;
    answers.yes();
    dlg.relateButton()->click();
    EXPECT_EQ(related.count(), 2);
    EXPECT_EQ(t.asInteger(QStringLiteral("no_model_realte_number")), 2);
    ASSERT_EQ(answers.texts.size(), 1);
    // One message covers all refusals, grouped by reason: bills with nothing left come before
    // those already related, although A01 was found first. The unchanged counts above show that
    // neither was added.
    EXPECT_EQ(answers.texts.first(), QStringLiteral("以下清单的剩余工程量为零, 无法关联:\nC03(清单C03)\n以下清单已被当前任务关联, 无法关联:\nA01(清单A01)"));
}

TEST_F(BillRelateDlgTest, WidgetOpensTheDialogOnceAndPassesRemnants)
{
    XNoModelBillWgt w;
    w.onScheduleSelectedChanged(t);
    w.relateAction()->trigger();
    XNoModelBillRelateDlg *dlg = w.relateDialog();
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(dlg->isVisible());
    // The dialog is not modal, so the user can pick another task while it is open; the widget
    // therefore has to pass task changes and remnants on to it.
    EXPECT_FALSE(dlg->isModal());
    w.relateAction()->trigger();
    EXPECT_EQ(w.relateDialog(), dlg);
    emit w.sigCurQuantityChanged(full.id64(), 12.5);
    // The key column of the dialog's own table holds the id of the bill item, which is the first
    // argument of the signal.
    EXPECT_DOUBLE_EQ(num(dlg->billTable().locate(QStringLiteral("key"), QVariant::fromValue(full.id64())), "remnant_quantity"), 12.5);
    const QVTRecord other = task(QStringLiteral("v"));
    w.onScheduleSelectedChanged(other);
    EXPECT_EQ(dlg->task().id64(), other.id64());
    w.onDeActive();
    // The widget gives the dialog up here, so dlg must not be used after this point.
    EXPECT_EQ(w.relateDialog(), nullptr);
}
