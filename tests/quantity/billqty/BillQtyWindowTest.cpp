// The window's state machine over fake pages, the element scope, the
// other-fee page and the date types of the three tabs.
#include "BillQtyFixture.h"

#include <BarPictures.h>
#include <BillQty.h>
#include <PictureMatch.h>
#include <InstantPopupButton.h>
#include <ToolBar.h>

#include <PXMOtherFeeWidget.h>
#include <PXMScheduleBillQtyWidget.h>
#include <PXMSeniorQueryBillQuantityWgt.h>
#include <PXMSeniorQueryMeasureCostWidget.h>
#include <QVTGridDataSource.h>

#include <QAction>
#include <QComboBox>
#include <QToolBar>
#include <QToolButton>
#include <QSignalBlocker>
#include <QSignalSpy>
#include <QTabWidget>

#include <stdexcept>

namespace quantitytest {

namespace {

// Stands in for a result page: it computes nothing and writes each call of the window into a log,
// so that a test can compare the calls and their order as text.
class FakePage : public PXMSeniorQueryResulteBaseWgt
{
public:
    QStringList log;
    bool fail = false;
    void calculate(const ElementSet *elements, const CalcOptions *options) override
    {
        // Throws before anything is logged, so a failed calculation leaves no calc entry.
        if (fail)
            throw std::runtime_error("fake failure");
        // Sorted so that the log text doesn't depend on the order in which the set returns its
        // keys.
        QList<quint64> ids = elements->keys();
        std::sort(ids.begin(), ids.end());
        QStringList text;
        for (quint64 id : ids)
            text << QString::number(id);
        // Elements 1 and 2 give "calc 1,2". Without options, or with options that have no
        // ScheduleSegment, the suffix makes the comparison with the expected log fail.
        log << QStringLiteral("calc %1%2").arg(text.join(','), options && options->contains("ScheduleSegment") ? "" : " no options");
    }
    void applyDateRange(const QDate &s, const QDate &e) override
    {
        log << QStringLiteral("range %1 %2").arg(s.toString(Qt::ISODate), e.toString(Qt::ISODate));
    }
    QVTTableView *resultView() override { return nullptr; }
    void clearResults() override { log << QStringLiteral("clear"); }
    void clearNoModelResults() override { log << QStringLiteral("clear no-model"); }
};

std::string text(const QStringList &l)
{
    return l.join(QStringLiteral(" | ")).toStdString();
}

} // namespace

// Puts two fake pages in place of the first two tabs and leaves the real fee page at index 2. The
// window stays hidden until a test shows it.
class BillQtyWindowTest : public BillQtyFixture
{
protected:
    void SetUp() override
    {
        BillQtyFixture::SetUp();
        buildProject();
        window = std::make_unique<PXMScheduleBillQtyWidget>();
        window->resize(900, 500);
        QTabWidget *tabs = window->tabWidget();
        // Blocked because removing and inserting tabs changes the current index, and the window
        // would react to pages that are half exchanged.
        const QSignalBlocker block(tabs);
        // After the first removal the second page has moved to index 0, so the same call removes
        // it too.
        tabs->removeTab(0);
        tabs->removeTab(0);
        tabs->insertTab(0, first = new FakePage, QStringLiteral("fake 0"));
        tabs->insertTab(1, second = new FakePage, QStringLiteral("fake 1"));
        tabs->setCurrentIndex(0);
    }
    void TearDown() override
    {
        // The window goes while the tables and hooks of the fixture are still in place. The fake
        // pages belong to its tab widget and go with it, so first and second must not be used
        // afterwards.
        window.reset();
        BillQtyFixture::TearDown();
    }
    // The calls of a refresh of a stale page, in order. The calculation comes between the two
    // clears, and the range comes last because it adds the no-model rows to a cleared state.
    const QStringList fullRefresh = {"clear", "calc 1,2", "clear no-model", "range 2024-03-01 2024-03-31"};
    const QStringList noModelOnly = {"clear no-model", "range 2024-03-01 2024-03-31"};

    std::unique_ptr<PXMScheduleBillQtyWidget> window;
    FakePage *first = nullptr;
    FakePage *second = nullptr;
};

TEST_F(BillQtyWindowTest, AHiddenWindowComputesNothingUntilShown)
{
    // On a hidden window the slot marks the scope and the pages and leaves the work to the show
    // event.
    window->slotTimeLineScope(march1, march31);
    EXPECT_TRUE(first->log.isEmpty());
    EXPECT_TRUE(window->elementScope().dirty);
    EXPECT_TRUE(window->otherFeePage()->stale);
    EXPECT_TRUE(first->isStale());
    EXPECT_TRUE(second->isStale());
    window->show();
    EXPECT_EQ(text(first->log), text(fullRefresh));
    EXPECT_FALSE(window->elementScope().dirty);
    // Only the current tab was refreshed.
    EXPECT_TRUE(second->log.isEmpty());
    // Visible: every range call recomputes the current page.
    first->log.clear();
    window->slotTimeLineScope(march1, march31);
    window->slotTimeLineScope(march1, march31);
    EXPECT_EQ(text(first->log), text(fullRefresh + fullRefresh));
    // A page that is not stale recomputes only its no-model part.
    first->log.clear();
    // The page was calculated just before, so neither clear nor calc appears in the log.
    window->refreshCurrentPage();
    EXPECT_EQ(text(first->log), text(noModelOnly));
}

TEST_F(BillQtyWindowTest, AnEmptySetClearsOnTabSwitchButStaysStaleOnRefresh)
{
    // No task of the project touches January 2025, so the selection gives an empty element set.
    const QDate from(2025, 1, 1), to(2025, 1, 31);
    window->slotTimeLineScope(from, to);
    window->refreshCurrentPage();
    // An empty set skips the calculation, but the old results are cleared and the range is still
    // applied.
    EXPECT_EQ(text(first->log), text((QStringList{"clear", "clear no-model", "range 2025-01-01 2025-01-31"})));
    // The two ways into a page differ for an empty set: an explicit refresh leaves the mark, so
    // the next refresh clears again, while a tab switch takes the page as up to date.
    EXPECT_TRUE(first->isStale());
    window->tabWidget()->setCurrentIndex(1);
    EXPECT_EQ(text(second->log), text((QStringList{"clear", "clear no-model", "range 2025-01-01 2025-01-31"})));
    EXPECT_FALSE(second->isStale());
}

TEST_F(BillQtyWindowTest, MarkStaleKeepsTheElementsOfTheLastRange)
{
    window->slotTimeLineScope(march1, march31);
    window->refreshCurrentPage();
    EXPECT_EQ(text(first->log), text(fullRefresh));
    // Element 3 joins task 1 after the range was evaluated, so the log tells whether the elements
    // were selected again.
    Edo *e3 = element(3, 1000);
    indexElements();
    taskEdo(0, 1, e3->edoID());
    window->markStale();
    EXPECT_TRUE(first->isStale());
    // markStale touches the pages and not the scope: the page calculates again, but on the
    // remembered elements 1 and 2.
    EXPECT_FALSE(window->elementScope().dirty);
    first->log.clear();
    window->refreshCurrentPage();
    EXPECT_EQ(text(first->log), text(fullRefresh));
    // The next range change selects again.
    first->log.clear();
    window->slotTimeLineScope(march1, march31);
    window->refreshCurrentPage();
    // Entry 0 is the clear, entry 1 the calculation. value() gives an empty text if the log is too
    // short, so the comparison fails instead of crashing.
    EXPECT_EQ(first->log.value(1), QStringLiteral("calc 1,2,3"));
}

TEST_F(BillQtyWindowTest, ElementScopeDropsDisplayPlansOfTypeTwo)
{
    // Tasks 5 and 6 share their dates and differ in the type of their display plan, so a
    // difference in the result comes from the plan.
    add(main("simulate_display_plan"), 7, {{"plan_type", 2}});
    add(main("simulate_display_plan"), 8, {{"plan_type", 1}});
    task(5, "2024-03-10", "2024-03-12", QString(), QString(), 7);
    task(6, "2024-03-10", "2024-03-12", QString(), QString(), 8);
    ElementScope scope;
    scope.dirty = false;
    // The scope was empty and is given an empty list, which is no change, so it isn't marked
    // dirty.
    scope.setSchedules(QVTRecordList(), march1, march31);
    EXPECT_FALSE(scope.dirty);
    TimeLineScope range;
    range.set(march1, march31, true);
    const QVTRecordList rowsInRange = schedulesStartingIn(range, true);
    scope.setSchedules(rowsInRange, march1, march31);
    EXPECT_TRUE(scope.dirty);
    QList<quint64> kept;
    for (int i = 0; i < scope.schedules.count(); ++i)
        kept << scope.schedules.at(i).id64();
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (QList<quint64>{1, 2, 6}));
    // The unfiltered list still holds task 5, so it differs from the kept tasks 1, 2 and 6.
    EXPECT_TRUE(scope.schedulesDiffer(rowsInRange));
    EXPECT_FALSE(scope.schedulesDiffer(scope.schedules));
    EXPECT_TRUE(scope.schedulesDiffer(QVTRecordList()));
    // Task 1 brings elements 1 and 2; tasks 2 and 6 have none.
    EXPECT_EQ(scope.elements(true)->size(), 2);
    EXPECT_TRUE(scope.options(true)->contains(QStringLiteral("ScheduleSegment")));
}

TEST_F(BillQtyWindowTest, FeesPaidInTheRangeComeWithTheirAncestors)
{
    QVTTable fees = consult("other_fee");
    struct Fee {
        quint64 id, pid;
        const char *plan, *real;
        int budget;
    } rowsOfFees[] = {
        {1, 0, "", "", 1},                      // root
        {2, 1, "", "", 1},                      // its child
        {3, 2, "2024-03-10", "2024-05-01", 1},  // paid in March by plan
        {4, 0, "2024-04-01", "2024-04-01", 1},  // outside
        {5, 1, "2024-03-10", "2024-03-10", 0},  // another budget
        {6, 0, "2024-02-01", "2024-03-31", 1},  // paid in March, real date, end day
        {7, 0, "2024-04-01", "2024-04-01", 1},  // the day after the end
    };
    // A root is stored with a null pid instead of 0.
    for (const Fee &f : rowsOfFees)
        add(fees, f.id, {{"pid", f.pid ? QVariant(f.pid) : QVariant()}, {"plan_pay_date", f.plan},
                         {"real_pay_date", f.real}, {"budget_type", f.budget}, {"code", QString::number(f.id)}});
    PXMOtherFeeWidget *page = window->otherFeePage();
    EXPECT_EQ(page->viewFilter(), QString());
    page->reloadFees();
    // Without a range the page filters for an id that none of these fees has, so it shows an empty
    // list.
    EXPECT_EQ(page->viewFilter(), QStringLiteral("id = 0"));

    window->slotTimeLineScope(march1, march31);
    window->tabWidget()->setCurrentIndex(2);
    // The paid fee comes first, followed by its parent chain: 3, then 2, then 1. Fee 5 also lies
    // in March but belongs to the other budget type.
    EXPECT_EQ(page->viewFilter(), QStringLiteral("id in [3,2,1]"));
    EXPECT_FALSE(page->stale);
    page->gridSource()->ensureFresh();
    EXPECT_EQ(page->gridSource()->rowNodes().size(), 3u);
    // A date-type change while the fee tab is current reloads by real date.
    page->dateTypeCombo()->setCurrentIndex(1);
    // By real dates fee 3 moves to May and drops out together with its ancestors. Fee 6 was paid
    // on March 31, and the end day counts.
    EXPECT_EQ(page->viewFilter(), QStringLiteral("id in [6]"));
    // Nothing paid: an empty list.
    window->slotTimeLineScope(QDate(2023, 1, 1), QDate(2023, 1, 2));
    window->otherFeePage()->stale = true;
    // The fee tab is already current, so setting the index again would send no signal; the slot is
    // called directly.
    window->onCurrentChange(2);
    EXPECT_EQ(page->viewFilter(), QStringLiteral("id in []"));
}

TEST_F(BillQtyWindowTest, DateTypesOfTheThreeTabsStayInStep)
{
    // A second window with its real pages, because the one from SetUp holds fakes in the first two
    // tabs.
    PXMScheduleBillQtyWidget real;
    QSignalSpy billSpy(real.billPage(), &PXMSeniorQueryBillQuantityWgt::sigDateTypeChanged);
    QSignalSpy feeSpy(real.otherFeePage(), &PXMOtherFeeWidget::sigDateTypeChanged);
    real.slotTimeLineScope(march1, march31);
    // Hidden: stale marks only.
    EXPECT_TRUE(real.billPage()->isStale());
    EXPECT_TRUE(real.measureCostPage()->isStale());
    EXPECT_EQ(real.billPage()->quantityDB().billQuantitySum.recordCount(), 0);
    // The user's choice on one tab has to reach the window's flag, the fee page and both other
    // combo boxes.
    real.measureCostPage()->dateTypeCombo()->setCurrentIndex(1);
    EXPECT_FALSE(real.planDates());
    EXPECT_FALSE(real.otherFeePage()->plan);
    EXPECT_EQ(real.billPage()->dateTypeCombo()->currentIndex(), 1);
    EXPECT_EQ(real.otherFeePage()->dateTypeCombo()->currentIndex(), 1);
    // The other pages are set without their signals; otherwise each would report the change back
    // to the window.
    EXPECT_EQ(billSpy.count(), 0);
    EXPECT_EQ(feeSpy.count(), 0);
    // The current tab was refreshed at once by real dates: task 1 runs
    // 03-11..03-15 by real dates, so its elements are in.
    EXPECT_FALSE(real.billPage()->isStale());
    EXPECT_GT(real.billPage()->quantityDB().billQuantitySum.recordCount(), 0);
    // The change was made on the measure-cost page, but that tab isn't current, so it waits for
    // its turn.
    EXPECT_TRUE(real.measureCostPage()->isStale());
}

TEST_F(BillQtyWindowTest, NoFailureLeavesASlot)
{
    window->show();
    // Set after show(), so that the failure hits the range call and not the first display.
    first->fail = true;
    window->slotTimeLineScope(march1, march31);
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_TRUE(prompts.at(0).contains(QStringLiteral("fake failure")));
    // The page remains marked after the failure, which is what makes the later tab switch
    // calculate again.
    EXPECT_TRUE(first->isStale());
    first->fail = false;
    first->log.clear();
    // Leaving and coming back is needed, since selecting the current tab again would do nothing.
    window->tabWidget()->setCurrentIndex(1);
    window->tabWidget()->setCurrentIndex(0);
    EXPECT_EQ(text(first->log), text(fullRefresh));
    EXPECT_EQ(prompts.size(), 1);
}

// The pictures the bill-quantity tool bars name load in this library alone.
class BillQtyPicturesTest : public BillQtyFixture
{
};

TEST_F(BillQtyPicturesTest, ToolBarsShowTheirPictures)
{
    // An icon's pixmap comes back from Qt's premultiplied form a unit or two
    // off in its semi-transparent pixels: each channel may move 3 units, no
    // pixel further.
    const int channel = 3, beyond = 0;
    const auto shows = [&](const QIcon &icon, const char *path) {
        return testsupport::iconShows(icon, QSize(24, 24), QString::fromUtf8(path), channel, beyond);
    };
    BillQty window;
    const BillQty::Form &ui = window.form();
    const testsupport::BarPictures pictures = testsupport::barPictures(ui.m_toolBar);
    // Comparing with an empty list instead of testing isEmpty prints the names of the pictures
    // that failed to load.
    EXPECT_EQ(pictures.missing, QStringList());
    // The row's style sheet (the drop-down arrow) stays on the emptied row.
    EXPECT_EQ(testsupport::barPictures(ui.m_toolWidget).missing, QStringList());
    EXPECT_TRUE(ui.m_toolWidget->styleSheet().contains(QStringLiteral("下 拉.png")));
    struct Case { QToolButton *button; const char *picture; };
    const Case cases[] = {
        {ui.m_btnFoldLevel, ":/SchedulePlan/Res/Pic/SchedulePlan/展开至.png"},
        {ui.m_btnCurveType, ":/Sim4DToolBar/Res/Pic/Sim4DToolBar/视图.png"},
        {ui.m_btnStatistics, ":/SchedulePlan/Res/Pic/SchedulePlan/任务统计.png"},
        {ui.m_btnStatistics_2, ":/SchedulePlan/Res/Pic/SchedulePlan/任务统计.png"},
    };
    for (const Case &c : cases) {
        EXPECT_TRUE(pictures.buttons.contains(c.button->objectName())) << c.picture;
        EXPECT_TRUE(shows(c.button->icon(), c.picture));
    }

    // The bill page's export action.
    PXMSeniorQueryBillQuantityWgt page;
    QAction *exportAction = nullptr;
    for (QAction *a : page.toolBar()->actions())
        if (a->text() == QStringLiteral("导出工程量"))
            exportAction = a;
    // Ends the test here if no action has that text, since the pointer is used in the next check.
    ASSERT_NE(exportAction, nullptr);
    EXPECT_TRUE(shows(exportAction->icon(), ":/Consult/Res/Pic/BillQty/ExportExcel.png"));
}

} // namespace quantitytest
