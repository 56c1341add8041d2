// The program's curves and bill quantities are built the first time their
// dock shows them; what the window set before reaches them then.
#include "SampleBuildingFixture.h"

#include <CostCurve.h>
#include <EdoPropertyPanel.h>
#include <KRVDockItem.h>
#include <PXMScheduleBillQtyWidget.h>
#include <ResCurve.h>
#include <SeniorQueryElementQuantityWgt.h>
#include <Sim4D.h>
#include <Sim4DPanels.h>
#include <SimScheme.h>
#include <TimeLine.h>
#include <TimeLineGrid.h>
#include <Ui_Sim4D.h>

#include <QComboBox>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Sim4DLazyPanels = SampleBuildingFixture;

// The panels' widgets have no parent until a window docks them.
std::vector<std::unique_ptr<QWidget>> ownWidgets(Sim4DPanels &panels)
{
    std::vector<std::unique_ptr<QWidget>> owned;
    for (QWidget *w : {panels.costCurve->widget(), panels.resCurve->widget(), panels.billQty->widget(),
                       panels.elementQuantity->widget(), panels.propertyPanel->widget()})
        owned.emplace_back(w);
    return owned;
}

// Calls made before the first show are applied when the curve is built;
// later calls reach the curve at once.
template <class Curve>
void checkCurvePanel(Sim4DCurvePanel &panel, const char *name)
{
    SCOPED_TRACE(name);
    QWidget *host = panel.widget();
    EXPECT_EQ(host->findChild<Curve *>(), nullptr);
    const QDate from(2020, 3, 2), to(2020, 3, 8);
    panel.setCostSource(2);
    panel.slotTimeLineScope(from, to);
    panel.setRecordingMode(true);
    panel.setNeedRecompute();
    host->resize(800, 400);
    host->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host));
    auto *curve = host->findChild<Curve *>();
    ASSERT_NE(curve, nullptr);
    EXPECT_TRUE(curve->isVisible());
    EXPECT_EQ(curve->costSource, 2);
    EXPECT_EQ(curve->rangeStart, from);
    EXPECT_EQ(curve->rangeEnd, to);
    EXPECT_TRUE(curve->needPreCal);
    EXPECT_FALSE(curve->form()->m_toolBar->isVisible());

    panel.setRecordingMode(false);
    EXPECT_TRUE(curve->form()->m_toolBar->isVisible());
    panel.slotTimeLineScope(to, to.addDays(7));
    EXPECT_EQ(curve->rangeStart, to);
    curve->needPreCal = false;
    panel.setNeedRecompute();
    EXPECT_TRUE(curve->needPreCal);
    host->hide();
    host->show();
    EXPECT_EQ(host->findChildren<Curve *>().size(), 1);
}

TEST_F(Sim4DLazyPanels, CurvesTakeWhatWasSetBeforeTheirFirstShow)
{
    Sim4DPanels panels = Sim4DPanels::standard();
    const auto owned = ownWidgets(panels);
    checkCurvePanel<CostCurve>(*panels.costCurve, "fund curve");
    checkCurvePanel<ResCurve>(*panels.resCurve, "resource curve");
}

TEST_F(Sim4DLazyPanels, BillQuantitiesTakeTheLastScopeOnTheirFirstShow)
{
    Sim4DPanels panels = Sim4DPanels::standard();
    const auto owned = ownWidgets(panels);
    QWidget *host = panels.billQty->widget();
    EXPECT_EQ(host->findChild<PXMScheduleBillQtyWidget *>(), nullptr);
    panels.billQty->slotTimeLineScope(QDate(2020, 3, 2), QDate(2020, 3, 8));
    panels.billQty->markStale();
    panels.billQty->slotTimeLineScope(QDate(2020, 3, 9), QDate(2020, 3, 15));
    host->resize(800, 400);
    host->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host));
    auto *bill = host->findChild<PXMScheduleBillQtyWidget *>();
    ASSERT_NE(bill, nullptr);
    EXPECT_EQ(bill->timeLineScope().start, QDate(2020, 3, 9));
    EXPECT_EQ(bill->timeLineScope().end, QDate(2020, 3, 15));
    panels.billQty->slotTimeLineScope(QDate(2020, 4, 1), QDate(2020, 4, 30));
    EXPECT_EQ(bill->timeLineScope().start, QDate(2020, 4, 1));
}

bool showWindow(Sim4D &window)
{
    window.initWindow();
    window.resize(1600, 1000);
    window.show();
    return QTest::qWaitForWindowExposed(&window);
}

// The properties are built by the first call that needs them, shown or not.
TEST_F(Sim4DLazyPanels, PropertiesAreBuiltByTheirFirstCall)
{
    Sim4DPanels panels = Sim4DPanels::standard();
    const auto owned = ownWidgets(panels);
    QWidget *host = panels.propertyPanel->widget();
    EXPECT_EQ(host->findChild<Sim4DModule::EdoPropertyPanel *>(), nullptr);
    QHash<UINT64, EdoNode *> none;
    panels.propertyPanel->SlotSelectionChanged(none);
    EXPECT_EQ(host->findChildren<Sim4DModule::EdoPropertyPanel *>().size(), 1);
    host->resize(400, 600);
    host->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host));
    EXPECT_EQ(host->findChildren<Sim4DModule::EdoPropertyPanel *>().size(), 1);
    EXPECT_TRUE(host->findChild<Sim4DModule::EdoPropertyPanel *>()->isVisible());
}

// The element quantities are tabbed behind the animation manager: built when
// their tab is the one left open, their date type then reaches the window.
TEST_F(Sim4DLazyPanels, TheElementQuantitiesAreBuiltOnTheirFirstShowAndTellTheDateType)
{
    simulation(QStringLiteral("样例楼进度"));
    Sim4D window;
    ASSERT_TRUE(showWindow(window));
    QWidget *host = window.dock(QStringLiteral("seniorQueryElementQuantityWgt"))->widget();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->findChild<SeniorQueryElementQuantityWgt *>(), nullptr);
    EXPECT_EQ(window.dock(QStringLiteral("edoPropertyPanel"))->widget()->findChild<Sim4DModule::EdoPropertyPanel *>(),
              nullptr);
    for (const char *key : {"scheduleComponent", "animationMangerWgt"})
        window.dock(QString::fromLatin1(key))->setVisible(false);
    QTRY_VERIFY(host->isVisible());
    auto *page = host->findChild<SeniorQueryElementQuantityWgt *>();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isVisible());
    ASSERT_GT(page->dateTypeBox()->count(), 1);
    EXPECT_TRUE(window.planDates());
    page->dateTypeBox()->setCurrentIndex(1);
    EXPECT_FALSE(window.planDates());
    page->dateTypeBox()->setCurrentIndex(0);
    EXPECT_TRUE(window.planDates());
}

// In the window the resource curve is tabbed behind the animation manager:
// it is built when its tab is the one left open.
TEST_F(Sim4DLazyPanels, TheResourceCurveFillsWhenItsDockIsFirstShown)
{
    simulation(QStringLiteral("样例楼进度"));
    Sim4D window;
    ASSERT_TRUE(showWindow(window));
    const QDateTime monday(QDate(2020, 3, 30), QTime(0, 0));
    window.form()->m_timeLine->grid()->setSelection(monday, monday, DateWeek);
    QDateTime s, e;
    int type = 0;
    window.form()->m_timeLine->grid()->selection(s, e, type);
    emit window.form()->m_timeLine->editSelectionChanged(s, e, DateWeek);

    QWidget *host = window.dock(QStringLiteral("rescurve"))->widget();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->findChild<ResCurve *>(), nullptr);
    for (const char *key : {"scheduleComponent", "animationMangerWgt", "seniorQueryElementQuantityWgt", "costcurve"})
        window.dock(QString::fromLatin1(key))->setVisible(false);
    QTRY_VERIFY(host->isVisible());
    auto *curve = host->findChild<ResCurve *>();
    ASSERT_NE(curve, nullptr);
    EXPECT_TRUE(curve->isVisible());
    // The window's opening cost source and the week chosen on the time line.
    EXPECT_EQ(curve->costSource, 2);
    EXPECT_EQ(curve->rangeStart, s.date());
    EXPECT_EQ(curve->rangeEnd, e.date());
}

} // namespace
