// The bill-quantity page: action states, summary and budget changes, the
// resource views of the current row and failures inside its slots.
#include "BillQtyFixture.h"
#include <HeaderFit.h>

#include <PXMSeniorQueryBillQuantityWgt.h>
#include <PXMSeniorQueryResQtyDlg.h>
#include <QVTGridDataSource.h>
#include <QVTGridDataSourceModel.h>
#include <QVTTableView.h>

#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTimer>
#include <QToolBar>

#include <stdexcept>

namespace quantitytest {

// Holds a real page over the small project. The page starts without results; a test brings them in
// through refresh or the single calls.
class BillQuantityPageTest : public BillQtyFixture
{
public:
    // The enabled states of the three actions as one value, so that a check names them together
    // and a failure shows all three through the stream operator below.
    struct States {
        bool exportQuantities, currentBill, allResources;
        bool operator==(const States &o) const
        {
            return exportQuantities == o.exportQuantities && currentBill == o.currentBill && allResources == o.allResources;
        }
    };

protected:
    void SetUp() override
    {
        BillQtyFixture::SetUp();
        buildProject();
        page = std::make_unique<PXMSeniorQueryBillQuantityWgt>();
    }
    void TearDown() override
    {
        // The page is destroyed before the fixture clears what it works on.
        page.reset();
        BillQtyFixture::TearDown();
    }

    States states() const
    {
        return {page->exportAction()->isEnabled(), page->currentBillResourcesAction()->isEnabled(),
                page->allResourcesAction()->isEnabled()};
    }
    // Reads through quantityDB(), which completes a summary switch under way, so it can't be used
    // to look at an unfinished one.
    int noModelRows() const { return rows(page->quantityDB().billQuantitySum, QStringLiteral("NoModelFlag = true")).size(); }
    void makeCurrent(const QVTRecord &r)
    {
        // Pending changes are taken into the rows first; without that the record may have no row
        // yet.
        page->resultSource()->ensureFresh();
        const QModelIndex i = page->resultModel()->indexOf(r);
        // A failed assertion leaves this helper only, and the calling test runs on with the former
        // current row.
        ASSERT_TRUE(i.isValid());
        page->resultModel()->setCurrentIndex(i);
    }

    std::unique_ptr<PXMSeniorQueryBillQuantityWgt> page;
};

::std::ostream &operator<<(::std::ostream &os, const BillQuantityPageTest::States &s)
{
    return os << "export " << s.exportQuantities << " current " << s.currentBill << " all " << s.allResources;
}

TEST_F(BillQuantityPageTest, ActionStatesThroughARefresh)
{
    // Without a calculation there is nothing to export or to show resources for.
    EXPECT_EQ(states(), (States{false, false, false}));
    EXPECT_FALSE(page->refreshAction()->isVisible());
    page->clearResults();
    page->calculate(&elements, nullptr);
    EXPECT_EQ(states(), (States{true, true, true}));
    page->clearNoModelResults();
    page->applyDateRange(march1, march31);
    EXPECT_EQ(states(), (States{true, true, true}));

    // A range without no-model resources over an empty calculation.
    page->clearResults();
    page->clearNoModelResults();
    const ElementSet none;
    page->calculate(&none, nullptr);
    // An empty calculation has no rows to export, but it did run, and that is enough for the two
    // resource actions.
    EXPECT_EQ(states(), (States{false, true, true}));
    // NoModelResource holds every no-model bill whatever the range.
    page->applyDateRange(QDate(2025, 1, 1), QDate(2025, 1, 2));
    EXPECT_EQ(states(), (States{false, true, true}));
}

TEST_F(BillQuantityPageTest, SummaryChangeAddsTheNoModelRowsAgainBudgetChangeDoesNot)
{
    // Before any calculation every kind is empty, with no no-model rows.
    for (int kind : {1, 2, 3, 0}) {
        page->summaryCombo()->setCurrentIndex(kind);
        EXPECT_EQ(page->quantityDB().billQuantitySum.recordCount(), 0) << kind;
    }
    refresh(*page);
    ASSERT_EQ(noModelRows(), 1);
    // Bills 1 and 2 come from the model, one row each; bill 3 is the no-model row.
    EXPECT_EQ(rows(page->quantityDB().billQuantitySum, QStringLiteral("NoModelFlag = false")).size(), 2);
    page->summaryCombo()->setCurrentIndex(2);
    EXPECT_EQ(noModelRows(), 1);
    // Under this kind bill 1 splits between elements 1 and 2, and bill 2 has element 2 alone,
    // which makes 2 + 1 = 3 rows.
    EXPECT_EQ(rows(page->quantityDB().billQuantitySum, QStringLiteral("NoModelFlag = false")).size(), 3);
    // Cost budget: the relations have no cost key, and no range is applied.
    page->budgetTypeCombo()->setCurrentIndex(1);
    EXPECT_EQ(page->billIdField(), QStringLiteral("budget_bqitem_id"));
    // The switch recalculates and finds no related bill. The no-model row is gone as well, since
    // it returns with the next date range.
    EXPECT_EQ(page->quantityDB().billQuantitySum.recordCount(), 0);
    EXPECT_EQ(states(), (States{false, true, true}));
    page->budgetTypeCombo()->setCurrentIndex(0);
    // Back on the first budget the three model rows return, but the no-model row does not: a
    // budget change recalculates without applying the range.
    EXPECT_EQ(noModelRows(), 0);
    EXPECT_EQ(page->quantityDB().billQuantitySum.recordCount(), 3);
    EXPECT_TRUE(prompts.isEmpty());
}

// The 无模型清单标记 column shows a check box (not the texts "true" and
// "false"), read-only like the rest of the grid.
TEST_F(BillQuantityPageTest, TheNoModelMarkIsACheckBox)
{
    refresh(*page);
    page->resultSource()->ensureFresh();
    for (const bool flag : {true, false}) {
        const QVTRecord r = rows(page->quantityDB().billQuantitySum, QStringLiteral("NoModelFlag = %1").arg(flag)).value(0);
        // value(0) on an empty list gives a default record, so a filter that matches nothing ends
        // the test here.
        ASSERT_FALSE(r.isNull()) << flag;
        const QModelIndex cell = page->resultModel()->indexOf(r, 14);
        ASSERT_TRUE(cell.isValid()) << flag;
        // The edit style makes the grid draw a check box; the value itself is still read from the
        // cell, and the flags keep it read-only.
        EXPECT_EQ(page->resultSource()->cellEditStyle(page->resultModel()->rowNode(cell), 14), int(esCheckBox)) << flag;
        EXPECT_EQ(cell.data(Qt::EditRole).toBool(), flag);
        EXPECT_FALSE(cell.flags() & Qt::ItemIsEditable) << flag;
    }
}

TEST_F(BillQuantityPageTest, ANormRowDisablesTheCurrentBillResources)
{
    refresh(*page);
    const QVTRecord bill = rows(page->quantityDB().billQuantitySum, QStringLiteral("BQItemID = 1")).value(0);
    // Taken from the table of norm items, whose rows hang below the bills in the same grid.
    const QVTRecord normRow = rows(page->quantityDB().normItemQuantitySum).value(0);
    ASSERT_FALSE(normRow.isNull());
    makeCurrent(normRow);
    EXPECT_FALSE(page->currentBillResourcesAction()->isEnabled());
    makeCurrent(bill);
    EXPECT_TRUE(page->currentBillResourcesAction()->isEnabled());
    makeCurrent(normRow);
    // Triggered anyway, a norm row asks for a bill.
    page->onShowCurRes();
    EXPECT_EQ(prompts, QStringList{QStringLiteral("请选择清单项")});
}

TEST_F(BillQuantityPageTest, CurrentBillResourcesNeedACurrentRow)
{
    refresh(*page);
    // After a refresh the action is enabled although no row is current, so the slot has to handle
    // that case too.
    ASSERT_TRUE(page->currentBillResourcesAction()->isEnabled());
    // Must exist before the action runs, so that the dialog is rejected and can't wait for a user.
    CloseDialogsOnShow closer;
    page->currentBillResourcesAction()->trigger();
    EXPECT_EQ(prompts, QStringList{QStringLiteral("请选择清单项")});
    EXPECT_TRUE(closer.titles.isEmpty());
    // The request ended at the prompt, before any resource row was written.
    EXPECT_EQ(page->quantityDB().usage.recordCount(), 0);

    makeCurrent(rows(page->quantityDB().billQuantitySum, QStringLiteral("BQItemID = 1")).value(0));
    page->currentBillResourcesAction()->trigger();
    EXPECT_EQ(closer.titles, QStringList{QStringLiteral("当前清单资源量")});
    // Labour and material of bill 1, under their groups.
    QStringList codes;
    for (const QVTRecord &r : rows(page->quantityDB().usage))
        codes << r.asString(QStringLiteral("Code"));
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(codes, (QStringList{"R70", "R71"}));
    // GroupType is one below the number the project gives a resource: bill 1 uses resources of 1
    // and 2, hence [0,1], and bill 3 below uses one of 3, hence [2].
    EXPECT_EQ(page->usageSource()->viewNode(0)->view().filter(), QStringLiteral("GroupType in [0,1]"));

    // The no-model row shows its bill's resources.
    makeCurrent(rows(page->quantityDB().billQuantitySum, QStringLiteral("NoModelFlag = true")).value(0));
    page->onShowCurRes();
    // The table holds the resources of the last request alone; R70 and R71 of bill 1 have been
    // replaced. The assertion also guards the access to record 0.
    ASSERT_EQ(page->quantityDB().usage.recordCount(), 1);
    EXPECT_EQ(page->quantityDB().usage.records(0).asString(QStringLiteral("Code")), QStringLiteral("R72"));
    EXPECT_EQ(page->usageSource()->viewNode(0)->view().filter(), QStringLiteral("GroupType in [2]"));
}

// The consult resource's "specification" reaches the bill's resource rows,
// of model bills and of no-model bills alike.
TEST_F(BillQuantityPageTest, ResourceRowsCarryTheConsultSpecification)
{
    // Written before the refresh. Resource 71 keeps no specification, so the test also covers an
    // empty one.
    consult("resource").findByID64(70).setAsString(QStringLiteral("specification"), QStringLiteral("Φ12"));
    consult("resource").findByID64(72).setAsString(QStringLiteral("specification"), QStringLiteral("HRB400"));
    refresh(*page);
    CloseDialogsOnShow closer;
    // Reads the table that the last request filled, so it is called after onShowCurRes.
    auto specifications = [&] {
        QStringList out;
        for (const QVTRecord &r : rows(page->quantityDB().usage))
            out << r.asString(QStringLiteral("Code")) + QLatin1Char('=') + r.asString(QStringLiteral("Specification"));
        out.sort();
        return out;
    };
    makeCurrent(rows(page->quantityDB().billQuantitySum, QStringLiteral("BQItemID = 1")).value(0));
    page->onShowCurRes();
    EXPECT_EQ(specifications(), (QStringList{QStringLiteral("R70=Φ12"), QStringLiteral("R71=")}));
    makeCurrent(rows(page->quantityDB().billQuantitySum, QStringLiteral("NoModelFlag = true")).value(0));
    page->onShowCurRes();
    EXPECT_EQ(specifications(), (QStringList{QStringLiteral("R72=HRB400")}));
}

TEST_F(BillQuantityPageTest, AllResourcesDialogsDoNotPileUp)
{
    refresh(*page);
    CloseDialogsOnShow closer;
    for (int i = 0; i < 3; ++i) {
        page->allResourcesAction()->trigger();
        // deleteLater() takes effect when its DeferredDelete event is delivered. No event loop of
        // the application runs here, so the events are sent by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(closer.titles, (QStringList{"资源工程量", "资源工程量", "资源工程量"}));
    // A dialog that had merely been closed would still be a child of the page.
    EXPECT_TRUE(page->findChildren<PXMSeniorQueryResQtyDlg *>().isEmpty());
}

TEST_F(BillQuantityPageTest, AFailureInsideASlotIsReportedAndTheModelStaysUsable)
{
    refresh(*page);
    // Throws at index 1 and not at 0, so the calculation breaks off after it has begun.
    page->calculation().elementHook = [](int index) {
        if (index == 1)
            throw std::runtime_error("Abbruch im Element");
    };
    // The exception arises inside a slot and must be caught there, since it can't pass through
    // Qt's signal delivery. It reaches the user as a prompt.
    page->budgetTypeCombo()->setCurrentIndex(1);
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_TRUE(prompts.at(0).contains(QStringLiteral("Abbruch im Element"))) << prompts.at(0).toStdString();
    // The calculation puts the model into an updating state and locks its observers. Both must be
    // released on the way out of an exception, or the grid would stay frozen.
    EXPECT_FALSE(page->quantityModel().isUpdating());
    EXPECT_FALSE(page->quantityModel().observersLocked());
    EXPECT_TRUE(page->currentBillResourcesAction()->isEnabled());
    EXPECT_TRUE(page->allResourcesAction()->isEnabled());
    // Removed before the next change, which has to run to its end.
    page->calculation().elementHook = nullptr;
    page->budgetTypeCombo()->setCurrentIndex(0);
    EXPECT_EQ(prompts.size(), 1);
    // The two model bills; no range was applied, so there is no no-model row.
    EXPECT_EQ(page->quantityDB().billQuantitySum.recordCount(), 2);
}

// Summary switches in very short turns, so that even the small project
// takes many of them.
class SummarySwitchTest : public BillQuantityPageTest
{
protected:
    void SetUp() override
    {
        BillQuantityPageTest::SetUp();
        // A static setting that holds for every page. With a budget of 0 a switch is spread over
        // many turns, and TearDown has to set -1 again so that other tests don't inherit it.
        PXMSeniorQueryBillQuantityWgt::setSummaryTurnBudget(0);
        refresh(*page);
        // The rows each kind gives when filled at once.
        for (int kind : {0, 1, 2, 3}) {
            // fillSummary works in one go, without turns. Its rows are the reference for the
            // switches in turns, and the range adds the no-model rows that a switch adds too.
            page->fillSummary(kind);
            page->applyDateRange(march1, march31);
            expected[kind] = contents();
        }
        page->summaryCombo()->setCurrentIndex(0);
        // Completes what the index change may have started, so that each test begins with no
        // switch under way.
        page->finishSummarySwitch();
    }
    void TearDown() override
    {
        PXMSeniorQueryBillQuantityWgt::setSummaryTurnBudget(-1);
        BillQuantityPageTest::TearDown();
    }
    // Every bill row's bill, kind columns and totals, and the norm rows' count.
    QStringList contents()
    {
        // quantityDB() completes a pending switch, so this may be called only after the checks of
        // the unfinished state.
        QStringList out;
        for (const QVTRecord &r : rows(page->quantityDB().billQuantitySum))
            out << QStringLiteral("%1|%2|%3|%4|%5|%6")
                       .arg(r.asUInt64(QStringLiteral("BQItemID")))
                       .arg(r.asString(QStringLiteral("Segment")), r.asString(QStringLiteral("Building")),
                            r.asString(QStringLiteral("Floor")))
                       .arg(r.asFloat(QStringLiteral("ModelQuantity")))
                       .arg(r.asBoolean(QStringLiteral("NoModelFlag")));
        out << QString::number(page->quantityDB().normItemQuantitySum.recordCount());
        return out;
    }
    // Every row of the result grid, depth first: record and depth.
    QStringList gridRows() const
    {
        // Uses the grid's source and not the tables, so it shows what was built for display. A
        // bill with id 5 at depth 0 reads "5@0".
        QStringList out;
        for (const QVTCustomRowNode *n : page->resultSource()->rowNodes())
            out << QStringLiteral("%1@%2").arg(n->record().id64()).arg(n->level());
        return out;
    }
    // Lets the event loop run until the switch is done; the turns it took.
    int waitForSummary()
    {
        // A timer with interval 0 fires once per pass of the event loop, so the count shows that
        // other events were served between the turns. It isn't the exact number of turns.
        int ticks = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
        tick.start(0);
        QElapsedTimer clock;
        clock.start();
        // Gives up after 20 seconds; callers check afterwards that the switch has really ended.
        while (page->isSummaryPending() && clock.elapsed() < 20000)
            QCoreApplication::processEvents();
        return ticks;
    }

    QMap<int, QStringList> expected;
};

// Follows one switch after another through its phases: tables filled while the grid is inactive
// and the controls are disabled, then one signal, then a grid equal to one built at once.
TEST_F(SummarySwitchTest, TheGridShowsNothingUntilTheTablesAreFilledWhileEventsAreServed)
{
    QSignalSpy ready(page.get(), &PXMSeniorQueryBillQuantityWgt::summaryReady);
    // Every grid reset during the switch finds an empty grid.
    QStringList resets;
    QObject::connect(page->resultModel(), &QAbstractItemModel::modelReset, page.get(), [&] {
        // Looks at the model alone, because reading the tables here would complete the switch that
        // is being watched.
        if (page->isSummaryPending() && page->resultModel()->rowCount() > 0)
            resets << QStringLiteral("rows while filling");
    });
    // The page starts on kind 0, so each entry is a real change and starts a switch.
    for (int kind : {2, 3, 1, 0}) {
        SCOPED_TRACE(kind);
        ready.clear();
        page->summaryCombo()->setCurrentIndex(kind);
        ASSERT_TRUE(page->isSummaryPending());
        EXPECT_FALSE(page->toolBar()->isEnabled()) << "no second choice while filling";
        EXPECT_FALSE(page->resultView()->isEnabled());
        // An inactive source ignores the rows written to the tables, so a half-filled summary
        // can't appear.
        EXPECT_FALSE(page->resultSource()->active());
        EXPECT_GT(waitForSummary(), 0) << "the event loop ran between the turns";
        ASSERT_FALSE(page->isSummaryPending());
        ASSERT_EQ(ready.count(), 1);
        EXPECT_EQ(ready.at(0).at(0).toInt(), kind);
        EXPECT_TRUE(page->toolBar()->isEnabled());
        EXPECT_TRUE(page->resultView()->isEnabled());
        EXPECT_TRUE(page->resultSource()->active());
        // Brings the grid up to date before its rows are counted.
        page->resultSource()->ensureFresh();
        // rowCount() without a parent counts the top level, where the bill rows are; the norm rows
        // below them are compared through gridRows.
        EXPECT_EQ(page->resultModel()->rowCount(), page->quantityDB().billQuantitySum.recordCount());
        EXPECT_EQ(contents(), expected[kind]);
        // The rows built in turns are those a build at once gives.
        const QStringList shown = gridRows();
        EXPECT_GT(shown.size(), page->resultModel()->rowCount()) << "norm rows hang under the bills";
        // Switching the source off and on builds all rows in one go from the same tables, which
        // gives the reference for the rows built in turns.
        page->resultSource()->setActive(false);
        page->resultSource()->setActive(true);
        EXPECT_EQ(shown, gridRows());
    }
    EXPECT_TRUE(resets.isEmpty()) << resets.join(',').toStdString();
    EXPECT_TRUE(prompts.isEmpty());
}

TEST_F(SummarySwitchTest, ALaterChoiceReplacesTheSwitchUnderWay)
{
    QSignalSpy ready(page.get(), &PXMSeniorQueryBillQuantityWgt::summaryReady);
    page->summaryCombo()->setCurrentIndex(2);
    QCoreApplication::processEvents(); // a turn or two of the first
    // The tool bar is disabled during a switch, so the second choice comes through the method.
    // Kind 3 has to drop what kind 2 has filled so far.
    page->setSummaryKind(3, true);
    waitForSummary();
    ASSERT_EQ(ready.count(), 1) << "the replaced switch never completes";
    EXPECT_EQ(ready.at(0).at(0).toInt(), 3);
    EXPECT_EQ(contents(), expected[3]);
    // Gives a leftover turn of the first switch the chance to run; it would change the rows or
    // send a second signal.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(ready.count(), 1) << "no turn of the first switch is left";
    EXPECT_EQ(contents(), expected[3]);
}

// Callers may ask for results at any moment, so each entry point has to finish the remaining turns
// itself before it works. The uses run in sequence on the same page.
TEST_F(SummarySwitchTest, EveryUseOfTheResultsCompletesTheSwitchFirst)
{
    const QString xml = dir.file(QStringLiteral("bills.xml"));
    // The last two change the rows themselves once the switch is complete.
    struct Use {
        const char *name;
        std::function<void()> use;
        bool keepsTheRows;
    };
    const Use uses[] = {
        {"results", [&] { page->quantityDB(); }, true},
        {"measure costs", [&] { page->measureCostSumTable(); }, true},
        {"XML export", [&] { EXPECT_TRUE(page->writeBillQuantityXml(xml)); }, true},
        {"date range", [&] { page->applyDateRange(march1, march31); }, false},
        {"calculation", [&] { page->calculate(&elements, nullptr); }, false},
    };
    for (const auto &[name, use, keepsTheRows] : uses) {
        SCOPED_TRACE(name);
        // Alternates between 2 and 3, because choosing the current kind again would start nothing.
        page->summaryCombo()->setCurrentIndex(page->summaryCombo()->currentIndex() == 2 ? 3 : 2);
        const int kind = page->summaryCombo()->currentIndex();
        // Created after the switch has started, so the one signal it counts is that of the
        // completion forced by the use.
        QSignalSpy ready(page.get(), &PXMSeniorQueryBillQuantityWgt::summaryReady);
        // Makes sure the use meets an unfinished switch; otherwise the checks below would prove
        // nothing.
        ASSERT_TRUE(page->isSummaryPending());
        use();
        EXPECT_FALSE(page->isSummaryPending());
        EXPECT_EQ(ready.count(), 1);
        EXPECT_TRUE(page->resultSource()->active());
        if (keepsTheRows) {
            EXPECT_EQ(contents(), expected[kind]);
        }
        // A turn already queued when the switch was forced to its end must find nothing to do.
        QCoreApplication::processEvents();
        EXPECT_EQ(ready.count(), 1) << "nothing left to run";
        EXPECT_GT(page->quantityDB().billQuantitySum.recordCount(), 0);
    }
    QFile written(xml);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().contains("BQItem")) << "the export saw the whole summary";
}

TEST_F(SummarySwitchTest, APageClosedDuringASwitchLeavesNothingRunning)
{
    page->summaryCombo()->setCurrentIndex(3);
    ASSERT_TRUE(page->isSummaryPending());
    // The next turn is still due at this point. It must go with the page, or the event passes
    // below would run it on a destroyed object.
    page.reset();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    // The pending state belongs to the page, so a new one starts idle even though the turn budget
    // is still 0.
    page = std::make_unique<PXMSeniorQueryBillQuantityWgt>();
    EXPECT_FALSE(page->isSummaryPending());
}

TEST_F(BillQuantityPageTest, DateTypeSignalsOnlyFromTheUser)
{
    QSignalSpy spy(page.get(), &PXMSeniorQueryBillQuantityWgt::sigDateTypeChanged);
    // Moves the combo box without the signal, which lets the window align the tabs without an
    // echo.
    page->setDateTypeSilently(1);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(page->dateTypeCombo()->currentIndex(), 1);
    // Goes back from 1 to 0, since setting the same index would send no signal. The argument is
    // the new index.
    page->dateTypeCombo()->setCurrentIndex(0);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 0);
    QSignalSpy calc(page.get(), &PXMSeniorQueryBillQuantityWgt::sigCalcQty);
    // One trigger sends both the page's own signal and that of the base class, so receivers of
    // either are told once.
    QSignalSpy doCalc(page.get(), &PXMSeniorQueryResulteBaseWgt::sigDoCalcQty);
    page->showExportAndRefresh();
    page->refreshAction()->trigger();
    EXPECT_EQ(calc.count(), 1);
    EXPECT_EQ(doCalc.count(), 1);
}

} // namespace quantitytest

namespace quantitytest {

TEST_F(BillQuantityPageTest, HeadersShowTheirWholeCaptions)
{
    page->resize(1920, 800);
    page->show();
    // The header gets its final size when the show and layout events are handled, so the captions
    // are measured after that.
    QCoreApplication::processEvents();
    // The list names the captions that don't fit, and a failure prints them.
    EXPECT_EQ(testsupport::cutCaptions(*page->resultView()->header()), QStringList());
}

} // namespace quantitytest
