// The measure-cost page and the resource-quantity dialog over the tables
// of their bill-quantity page.
#include "BillQtyFixture.h"

#include <PXMSeniorQueryBillQuantityWgt.h>
#include <PXMSeniorQueryMeasureCostWidget.h>
#include <PXMSeniorQueryResQtyDlg.h>
#include <QVTTableView.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QSignalSpy>

namespace quantitytest {

// The bill page holds the tables, and the measure page built on it reads and fills them. Tests
// therefore put rows into billPage or check them there, and drive the work through page.
class MeasureCostPageTest : public BillQtyFixture
{
protected:
    void SetUp() override
    {
        BillQtyFixture::SetUp();
        buildProject();
        // Two measure items with equal texts, of the no-model bills 3 and 4.
        for (quint64 id : {91, 92})
            add(consult("bqitem"), id, {{"budget_file_id", 1}, {"code", "M1"}, {"name", "脚手架"}, {"calc_expr", "1000"}});
        measure(3, 91);
        bill(4, 1, 2.0, 1.0);
        noModelBill(62, 2, 4, 2.0);
        measure(4, 92);
        billPage = std::make_unique<PXMSeniorQueryBillQuantityWgt>();
        page = std::make_unique<PXMSeniorQueryMeasureCostWidget>(billPage.get());
    }
    void TearDown() override
    {
        // The reverse of the order of creation: page was built on billPage and must go first, and
        // the base fixture's data goes last.
        page.reset();
        billPage.reset();
        BillQtyFixture::TearDown();
    }
    // As the window refreshes the page: no-model part only.
    void applyRange()
    {
        // Only the no-model part is cleared, so element rows put into the tables stay. A test
        // calls this twice and expects the same no-model total after the second call, so results
        // must not pile up.
        page->clearNoModelResults();
        page->applyDateRange(march1, march31);
    }
    // A list in table order rather than a map, because one Code may stand in two rows and the
    // tests check which comes first.
    QList<std::pair<QString, double>> sums() const
    {
        QList<std::pair<QString, double>> out;
        for (const QVTRecord &r : rows(billPage->measureCostSumTable()))
            out << std::make_pair(r.asString(QStringLiteral("Code")), r.asFloat(QStringLiteral("Total")));
        return out;
    }

    std::unique_ptr<PXMSeniorQueryBillQuantityWgt> billPage;
    std::unique_ptr<PXMSeniorQueryMeasureCostWidget> page;
};

TEST_F(MeasureCostPageTest, ElementAndNoModelPartsStaySeparateRows)
{
    applyRange();
    const QList<QVTRecord> noModel = rows(billPage->noModelMeasureCostTable());
    ASSERT_EQ(noModel.size(), 2);
    // Equal keys within the no-model part: one row with their sum.
    ASSERT_EQ(sums().size(), 1);
    // Computed from the two source rows instead of written as a constant, so the test checks the
    // merging and not the cost formula.
    const double noModelTotal = noModel.at(0).asFloat(QStringLiteral("Total")) + noModel.at(1).asFloat(QStringLiteral("Total"));
    EXPECT_DOUBLE_EQ(sums().at(0).second, noModelTotal);

    // Element rows with the very same texts, as the calculation leaves them.
    QVTTable element = billPage->quantityDB().noneSegMeasureCost;
    // Both rows copy their six texts from a no-model row, so nothing but the part they belong to
    // can keep them apart. Among themselves they have to merge: 10 + 5 = 15.
    for (double total : {10.0, 5.0}) {
        QVTRecord r = element.newRecord();
        for (const char *f : {"Code", "Name", "Feature", "Unit", "Type", "CalcExpr"})
            r.setAsString(QLatin1String(f), noModel.at(0).asString(QLatin1String(f)));
        r.setAsFloat(QStringLiteral("Total"), total);
        element.append(r);
    }
    applyRange();
    // The element row is expected before the no-model row. The extra parentheses keep the commas
    // of the template and the braces from splitting the macro's arguments.
    EXPECT_EQ(sums(), (QList<std::pair<QString, double>>{{"M1", 15.0}, {"M1", noModelTotal}}));
    // The footer adds up both parts, although they stay separate rows.
    EXPECT_EQ(page->resultView()->footerText(0, 5).toDouble(), 15.0 + noModelTotal);
}

TEST_F(MeasureCostPageTest, EmptyGridTotalsZeroAndCancelWritesNothing)
{
    // Loaded without a date range having been applied, so the sum table has no rows and the footer
    // has to show its caption and a plain 0 by itself.
    page->loadMeasureCostSum();
    EXPECT_EQ(page->resultView()->footerText(0, 1), QStringLiteral("总价合计："));
    EXPECT_EQ(page->resultView()->footerText(0, 5), QStringLiteral("0"));
    savePath.clear();
    page->onExportCurrentTab();
    // The save question is still asked for an empty grid. The cancel shows in the lack of both a
    // message and a file.
    EXPECT_EQ(saveAsked, QStringList{QStringLiteral("措施费用|施工模拟措施费用|Excel文件(*.xls)")});
    EXPECT_TRUE(prompts.isEmpty());
    EXPECT_TRUE(QDir(dir.path()).entryList({"*.xls"}).isEmpty());
}

TEST_F(MeasureCostPageTest, DateTypeSilentlyOrByTheUser)
{
    QSignalSpy spy(page.get(), &PXMSeniorQueryMeasureCostWidget::sigDateTypeChanged);
    page->setDateTypeSilently(1);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(page->dateTypeCombo()->currentIndex(), 1);
    // Has to differ from the index 1 set silently above, since a combo box signals only a real
    // change of its index.
    page->dateTypeCombo()->setCurrentIndex(0);
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(MeasureCostPageTest, CalculateMarksTheBillPageUpToDate)
{
    // Set beforehand, so that the cleared flag below can only come from calculate().
    billPage->setStale(true);
    page->calculate(&elements, nullptr);
    EXPECT_FALSE(billPage->isStale());
    EXPECT_GT(billPage->quantityDB().billQuantitySum.recordCount(), 0);
}

// Tests write resource rows straight into the page's tables with resRow(), run the dialog with
// open() and read the result from resourceTable(), so no project has to be calculated.
class ResourceDialogTest : public BillQtyFixture
{
protected:
    void SetUp() override
    {
        BillQtyFixture::SetUp();
        // The dialog works on the page's tables, so the page has to exist first.
        page = std::make_unique<PXMSeniorQueryBillQuantityWgt>();
        dlg = new PXMSeniorQueryResQtyDlg(page.get());
    }
    void TearDown() override
    {
        // The source is static and outlasts the dialog. Without this reset the next test would
        // still round by the units of the last one.
        PXMSeniorQueryResQtyDlg::setUnslicedUnitsSource(nullptr);
        page.reset();
        BillQtyFixture::TearDown();
    }
    // The dialog's sums follow sliced, not quantity: the rounding test passes 0.4 with 4.0 and 0.3
    // with 3.0 and expects 0.7. The default segment and floor put rows into the same group.
    void resRow(const QString &code, int costType, const QString &unit, double sliced, double quantity,
                quint64 segment = 1, quint64 floor = 1, bool radio = false)
    {
        QVTTable t = page->quantityDB().resQuantity;
        QVTRecord r = t.newRecord();
        r.setAsString(QStringLiteral("Code"), code);
        r.setAsString(QStringLiteral("ResType"), QString::number(costType));
        r.setAsInteger(QStringLiteral("CostType"), costType);
        r.setAsString(QStringLiteral("Unit"), unit);
        r.setAsFloat(QStringLiteral("SliceQuantity"), sliced);
        r.setAsFloat(QStringLiteral("Quantity"), quantity);
        r.setAsBoolean(QStringLiteral("IsHasRadio"), radio);
        r.setAsUInt64(QStringLiteral("SegmentID"), segment);
        r.setAsString(QStringLiteral("Segment"), QStringLiteral("S%1").arg(segment));
        r.setAsUInt64(QStringLiteral("BuildingFloorID"), floor);
        r.setAsString(QStringLiteral("Floor"), QStringLiteral("B-F%1").arg(floor));
        r.setAsString(QStringLiteral("Specialty"), QStringLiteral("土建"));
        QuantityDB::assignGroupType(r);
        t.append(r);
    }
    void open()
    {
        // Old rows are cleared first, then the model's resources are loaded, and the no-model ones
        // come last because they join rows that are already there. Call it again after changing a
        // check box or the unit source.
        dlg->clearResult();
        dlg->reload();
        dlg->addNoModelResources();
    }
    QMap<QString, double> quantities() const
    {
        QMap<QString, double> out;
        // Adds up per code, since grouping by segment or floor spreads one resource over several
        // rows. The map also sorts the codes, which is why expected key lists are in ascending
        // order.
        for (const QVTRecord &r : rows(page->resourceTable()))
            out[r.asString(QStringLiteral("Code"))] += r.asFloat(QStringLiteral("Quantity"));
        return out;
    }

    std::unique_ptr<PXMSeniorQueryBillQuantityWgt> page;
    PXMSeniorQueryResQtyDlg *dlg = nullptr;
};

TEST_F(ResourceDialogTest, CostTypeFilterPerCheckBoxCombination)
{
    const QString l = QStringLiteral("(CostType = 1)"), m = QStringLiteral("(CostType=2) or (CostType=5)"),
                  k = QStringLiteral("(CostType=3) or (CostType=4)"), no = QStringLiteral("false");
    // Runs through all eight combinations, one bit per box. An unchecked box puts the word false
    // in its place, so the expression stays complete: mask 5 gives labour, false, machine. The
    // text is compared exactly, blanks included.
    for (int mask = 0; mask < 8; ++mask) {
        const bool lab = mask & 1, mat = mask & 2, mac = mask & 4;
        EXPECT_EQ(PXMSeniorQueryResQtyDlg::costTypeFilter(lab, mat, mac),
                  QStringLiteral("(IsHasRadio=false) and (%1 or %2 or %3)")
                      .arg(lab ? l : no, mat ? m : no, mac ? k : no))
            << mask;
    }
    // One row per cost type, so the codes left over show which types the filter lets through.
    for (int t = 1; t <= 5; ++t)
        resRow(QStringLiteral("C%1").arg(t), t, QStringLiteral("u"), 1.0, 1.0);
    // Has cost type 1 but the radio flag set, so it must be missing even when all three boxes are
    // checked.
    resRow(QStringLiteral("Radio"), 1, QStringLiteral("u"), 1.0, 1.0, 1, 1, true);
    struct Case {
        bool labour, material, machine;
        QStringList codes;
    } cases[] = {
        {true, true, true, {"C1", "C2", "C3", "C4", "C5"}},
        {true, false, true, {"C1", "C3", "C4"}},
        {false, true, false, {"C2", "C5"}},
        {false, false, false, {}},
    };
    for (const Case &c : cases) {
        dlg->labourBox()->setChecked(c.labour);
        dlg->materialBox()->setChecked(c.material);
        dlg->machineBox()->setChecked(c.machine);
        open();
        EXPECT_EQ(quantities().keys(), c.codes);
    }
}

TEST_F(ResourceDialogTest, UnslicedUnitsRoundTheSum)
{
    // Two groups of one resource tell rounding the sum from rounding the parts: 0.4 + 0.3 = 0.7
    // gives 1, while rounding each part first would give 0.
    resRow(QStringLiteral("R9"), 2, QStringLiteral("m3"), 0.4, 4.0);
    resRow(QStringLiteral("R9"), 2, QStringLiteral("m3"), 0.3, 3.0, 2, 2);
    resRow(QStringLiteral("R8"), 2, QStringLiteral("t"), 2.5, 2.5);
    struct Case {
        QStringList units;
        // For R8 the 2.5 must become 3, so a half rounds up and not to the even number. The case
        // with "M3" leaves 0.7 as it is, because units are matched with their letter case.
        double r9, r8;
    } cases[] = {{{"m3"}, 1.0, 2.5}, {{}, 0.7, 2.5}, {{"t", "m3"}, 1.0, 3.0}, {{"M3"}, 0.7, 2.5}};
    for (const Case &c : cases) {
        const QStringList units = c.units;
        // The list is captured by value because the stored function is called later, from within
        // open().
        PXMSeniorQueryResQtyDlg::setUnslicedUnitsSource([units] { return units; });
        open();
        EXPECT_NEAR(quantities().value("R9"), c.r9, 1e-9) << c.units.join(',').toStdString();
        EXPECT_NEAR(quantities().value("R8"), c.r8, 1e-9);
    }
}

TEST_F(ResourceDialogTest, NoModelResourcesMergeByCodeOrStandAlone)
{
    PXMSeniorQueryResQtyDlg::setUnslicedUnitsSource([] { return QStringList(); });
    resRow(QStringLiteral("R1"), 1, QStringLiteral("工日"), 1.0, 1.0, 1);
    resRow(QStringLiteral("R1"), 1, QStringLiteral("工日"), 2.0, 2.0, 2, 2);
    QVTTable nm = page->quantityDB().noModelResource;
    // R1 also exists among the model's rows and N9 does not, which gives one resource to merge and
    // one to stand alone.
    for (const char *code : {"R1", "N9"}) {
        QVTRecord r = nm.newRecord();
        r.setAsString(QStringLiteral("Code"), QLatin1String(code));
        r.setAsInteger(QStringLiteral("CostType"), 1);
        // Differs from the "1" of the model's rows although the cost type is the same, which makes
        // the sort order visible.
        r.setAsString(QStringLiteral("ResType"), QStringLiteral("0"));
        r.setAsFloat(QStringLiteral("Quantity"), 10.0);
        nm.append(r);
    }
    // By resource, by segment, by floor: the hidden grid columns follow.
    const QList<int> hidden[] = {{3, 4, 5}, {5}, {3, 4}};
    open();
    // The type is the index of both the combo box and hidden. Index 0 comes after 2 so that it is
    // a real change; set first, it would do nothing if it were already current.
    for (int type : {1, 2, 0}) {
        SCOPED_TRACE(type);
        dlg->summaryCombo()->setCurrentIndex(type);
        const QList<QVTRecord> all = rows(page->resourceTable());
        const QList<QVTRecord> own = rows(page->resourceTable(), QStringLiteral("Code = 'N9'"));
        ASSERT_EQ(own.size(), 1);
        EXPECT_TRUE(own.at(0).asString(QStringLiteral("Segment")).isEmpty());
        EXPECT_TRUE(own.at(0).asString(QStringLiteral("BuildingFloor")).isEmpty());
        // 1 + 2 from the model's rows and 10 without a model make 13, however the rows are
        // grouped.
        EXPECT_DOUBLE_EQ(quantities().value("R1"), 13.0);
        // By resource there is one row each for R1 and N9. By segment or floor R1 has two rows,
        // and its no-model 10 joins one of them instead of adding a fourth row.
        EXPECT_EQ(all.size(), type == 0 ? 2 : 3);
        // Sorted by ResType: the no-model row ("0") first.
        EXPECT_EQ(all.at(0).asString(QStringLiteral("ResType")), QStringLiteral("0"));
        // The numbers in hidden are one less than the grid's column, hence c + 1. Column 0 of the
        // grid is not checked.
        for (int c = 0; c <= 10; ++c)
            EXPECT_EQ(dlg->resultView()->isColumnHidden(c + 1), hidden[type].contains(c)) << c;
    }
}

TEST_F(ResourceDialogTest, WorkbookOfTheDialog)
{
    resRow(QStringLiteral("R1"), 1, QStringLiteral("工日"), 1.0, 1.0);
    open();
    savePath = dir.file(QStringLiteral("res.xls"));
    dlg->onExportCurrentTab();
    EXPECT_EQ(saveAsked, QStringList{QStringLiteral("清单资源工程量|施工模拟清单资源工程量|Excel文件(*.xls)")});
    EXPECT_TRUE(prompts.isEmpty());
    // Only checks that something was written; WorkbooksReadBackCellByCell compares the cells.
    EXPECT_TRUE(QFileInfo(savePath).size() > 0);
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("资源工程量"));
    EXPECT_EQ(dlg->size(), QSize(900, 600));
}

} // namespace quantitytest
