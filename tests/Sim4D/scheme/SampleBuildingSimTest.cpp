// The sample building of a new project simulated floor by floor: a task
// per storey, a plan viewport and a real-date viewport in their stored
// layout, shown at three dates. Pictures under the test artifacts.
#include "SampleBuildingFixture.h"

#include "GroupNodeAni.h"
#include "VeloTrandLoader.h"

#include <EdoManager.h>
#include <Global.h>
#include <KRVDockArea.h>
#include <KRVDockItem.h>
#include <MirelEdoManager.h>
#include <MirelProject.h>
#include <Sim4DModuleQVTHandle.h>
#include <SimModelViewer.h>
#include <SimScheme.h>
#include <TestPaths.h>
#include <XInsertItem.h>

#include <gtest/gtest.h>

#include <QTest>

#include <map>
#include <memory>

namespace {

using SampleBuildingSim = SampleBuildingFixture;

TEST_F(SampleBuildingSim, StoreysAppearByTheirTasksInPlanAndRealViewports)
{
    const quint64 tower = building(QStringLiteral("样例楼"), 1);
    for (int s = 1; s <= 11; ++s)
        m_floors.push_back(floor(tower, QStringLiteral("%1层").arg(s), s));
    const std::map<int, std::vector<quint64>> byFloor = loadSampleElements();
    ASSERT_GE(byFloor.size(), 10u);

    // Storey s is built in the s-th week of March; its real dates run a
    // week late from the fourth storey on.
    for (const auto &[storey, ids] : byFloor) {
        std::vector<std::pair<quint64, quint64>> edos;
        for (quint64 id : ids)
            edos.emplace_back(m_floors.at(size_t(storey - 1)), id);
        const QDate start = QDate(2020, 3, 1).addDays(7 * (storey - 1));
        QVTRecord t = task(start.toString(Qt::ISODate), start.addDays(6).toString(Qt::ISODate), edos);
        const int late = storey >= 4 ? 7 : 0;
        t.setAsString(QStringLiteral("start_date_real"), start.addDays(late).toString(Qt::ISODate));
        t.setAsString(QStringLiteral("end_date_real"), start.addDays(6 + late).toString(Qt::ISODate));
    }

    const QVTRecord sim = simulation(QStringLiteral("样例楼进度"));
    QVTRecord plan = table(QStringLiteral("simulate_viewer"))
                         .createRecordList(QStringLiteral("simulation_id = %1").arg(sim.id64()))
                         .at(0);
    plan.setAsInteger(QStringLiteral("date_type"), 1);
    QVTRecord real =
        Sim4DModule::Sim4DModuleQVTHandle::instance()->CreateSimSchemeViewer(sim.id64(), QStringLiteral("实际"));
    real.setAsInteger(QStringLiteral("date_type"), 2);

    // A stored layout: the real viewport under the plan one.
    {
        SimScheme scheme(sim.id64());
        XInsertItem below(QString::number(real.id64()), QString::number(plan.id64()), XInsertItem::Bottom);
        scheme.dockArea()->updateLayout({&below});
        scheme.saveLayout();
    }

    SimScheme scheme(sim.id64());
    scheme.resize(900, 900);
    scheme.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&scheme));
    QTest::qWait(50);
    SimModelViewer *planView = scheme.viewer(plan.id64());
    SimModelViewer *realView = scheme.viewer(real.id64());
    ASSERT_TRUE(planView && realView);
    EXPECT_LT(planView->mapTo(&scheme, QPoint()).y() + planView->height(), realView->mapTo(&scheme, QPoint()).y() + 5)
        << "the stored layout came back";
    // Each viewport has a fair share of the column, never a strip under the other.
    const int column = planView->height() + realView->height();
    EXPECT_GE(realView->height(), column / 3) << planView->height() << " / " << realView->height();
    EXPECT_GE(planView->height(), column / 3) << planView->height() << " / " << realView->height();

    const struct { QDate date; const char *picture; } dates[] = {
        {QDate(2020, 3, 10), "sim4d-sample-0310.png"},
        {QDate(2020, 4, 3), "sim4d-sample-0403.png"},
        {QDate(2020, 5, 30), "sim4d-sample-0530.png"}};
    int lastPlan = -1;
    std::vector<int> planCounts, realCounts;
    for (const auto &d : dates) {
        scheme.showAtTime(QDateTime(d.date, QTime(12, 0)).toMSecsSinceEpoch());
        QTest::qWait(50);
        const int planShown = planView->getAllVisibleEdos().size();
        const int realShown = realView->getAllVisibleEdos().size();
        planCounts.push_back(planShown);
        realCounts.push_back(realShown);
        EXPECT_GE(planShown, lastPlan) << d.date.toString().toStdString();
        lastPlan = planShown;
        EXPECT_TRUE(scheme.grab().save(testsupport::artifactPath(QString::fromLatin1(d.picture))));
    }
    // Early on some storeys stand; in April the real viewport lags; at the
    // end both show the whole building.
    EXPECT_GT(planCounts.at(0), 0);
    EXPECT_LT(planCounts.at(0), planCounts.at(2));
    EXPECT_LT(realCounts.at(1), planCounts.at(1));
    EXPECT_EQ(realCounts.at(2), planCounts.at(2));
}

} // namespace
