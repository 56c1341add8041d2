// The 4D window on the sample building of a new project, with the program's
// own panels: a plan and a real-date viewport, a week chosen on the time
// line, the picture under the test artifacts.
#include "SampleBuildingFixture.h"

#include <KRVDockItem.h>
#include <Sim4D.h>
#include <Sim4DModuleQVTHandle.h>
#include <SimModelViewer.h>
#include <SimScheme.h>
#include <TestPaths.h>
#include <TimeLine.h>
#include <TimeLineGrid.h>
#include <Ui_Sim4D.h>
#include <WindowShots.h>

#include <QStackedWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using Sim4DSampleWindow = SampleBuildingFixture;

// Builds a schedule for the sample tower with planned and real dates, gives one simulation a
// viewport for each kind, and checks that a chosen week shows fewer elements by real dates than by
// plan. The rows are written first, then the window is made from them, and the selection is set on
// the grid and announced by the time line's edit signal. It ends with the docks visible at the
// start and pictures of the window.
TEST_F(Sim4DSampleWindow, TwoViewportsFollowTheWeekChosenOnTheTimeLine)
{
    const std::map<int, std::vector<quint64>> byFloor = loadSampleTower();
    ASSERT_GE(byFloor.size(), 10u);
    // Storey s in the s-th week of March; real dates a week late from the
    // fourth storey on.
    for (const auto &[storey, ids] : byFloor) {
        std::vector<std::pair<quint64, quint64>> edos;
        // Storeys count from 1, m_floors from 0.
        for (quint64 id : ids)
            edos.emplace_back(m_floors.at(size_t(storey - 1)), id);
        const QDate start = QDate(2020, 3, 2).addDays(7 * (storey - 1));
        QVTRecord t = task(start.toString(Qt::ISODate), start.addDays(6).toString(Qt::ISODate), edos);
        // Storey 4 is planned for 23 to 29 March and really built from 30 March to 5 April;
        // storeys 1 to 3 have the same dates in both.
        const int late = storey >= 4 ? 7 : 0;
        t.setAsString(QStringLiteral("start_date_real"), start.addDays(late).toString(Qt::ISODate));
        t.setAsString(QStringLiteral("end_date_real"), start.addDays(6 + late).toString(Qt::ISODate));
    }
    const QVTRecord sim = simulation(QStringLiteral("样例楼进度"));
    // The simulation already has a viewport of its own, which becomes the planned one; the second
    // is added below.
    QVTRecord plan = table(QStringLiteral("simulate_viewer"))
                         .createRecordList(QStringLiteral("simulation_id = %1").arg(sim.id64()))
                         .at(0);
    plan.setAsInteger(QStringLiteral("date_type"), 1);
    QVTRecord real =
        Sim4DModule::Sim4DModuleQVTHandle::instance()->CreateSimSchemeViewer(sim.id64(), QStringLiteral("实际"));
    real.setAsInteger(QStringLiteral("date_type"), 2);

    testsupport::useChineseUi();
    Sim4D window;
    window.initWindow();
    window.resize(1600, 1000);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    SimScheme *scheme = window.currentScheme();
    ASSERT_NE(scheme, nullptr);
    EXPECT_EQ(window.form()->m_simScheme->currentWidget(), scheme);
    SimModelViewer *planView = scheme->viewer(plan.id64());
    SimModelViewer *realView = scheme->viewer(real.id64());
    ASSERT_TRUE(planView && realView);

    // The fifth week: storeys 1-5 planned, 1-4 really (the fourth late).
    const QDateTime monday(QDate(2020, 3, 30), QTime(0, 0));
    window.form()->m_timeLine->grid()->setSelection(monday, monday, DateWeek);
    window.form()->m_timeLine->grid()->centerOn(monday);
    QDateTime s, e;
    int type = 0;
    window.form()->m_timeLine->grid()->selection(s, e, type);
    // The grid is read back first, so the signal carries the whole week, up to Sunday 5 April, and
    // not the Monday given twice.
    emit window.form()->m_timeLine->editSelectionChanged(s, e, DateWeek);
    QTest::qWait(100);

    const int planShown = planView->getAllVisibleEdos().size();
    const int realShown = realView->getAllVisibleEdos().size();
    EXPECT_GT(planShown, 0);
    EXPECT_GT(realShown, 0);
    // Storey 5 makes the difference: planned from 30 March, really begun on 6 April, after the
    // week.
    EXPECT_LT(realShown, planShown);
    for (QWidget *view : {static_cast<QWidget *>(planView), static_cast<QWidget *>(realView)}) {
        EXPECT_TRUE(view->isVisible());
        // Guards against a viewport squeezed to a sliver beside the other.
        EXPECT_GT(view->width(), 100);
        EXPECT_GT(view->height(), 100);
    }
    // The docks the window opens with.
    for (const char *key : {"scheduleComponent", "animationMangerWgt", "seniorQueryElementQuantityWgt", "costcurve",
                            "rescurve"})
        EXPECT_TRUE(window.dock(QString::fromLatin1(key))->isVisible()) << key;
    for (const char *key : {"billQty", "edoPropertyPanel", "relateEdoTree"})
        EXPECT_FALSE(window.dock(QString::fromLatin1(key))->isVisible()) << key;
    testsupport::shootAtScreenSizes(window, QStringLiteral("sim4d-window-sample"));
}

} // namespace
