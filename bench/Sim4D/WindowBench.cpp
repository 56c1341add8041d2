// The 4D window at scale, under an X display (Xvfb with llvmpipe):
// - slotTick reaching a new day with 10^5 elements related to tasks in two
//   viewports, against the two viewports' playTo to the same times in a
//   hand loop (goals <= 50 ms and <= 1.3x);
// - the window's first screen on a new project with the sample building
//   (the element index is not built: cost source 2) (goal <= 200 ms).
// Medians of the ticks that reach a new day count.
#include "SimBenchProject.h"

#include <BenchProject.h>
#include <BenchTiming.h>
#include <CurrentSchedulePlan.h>
#include <Edo.h>
#include <EdoManager.h>
#include <Global.h>
#include <GroupNodeAni.h>
#include <MirelEdoManager.h>
#include <MirelProject.h>
#include <Sim4D.h>
#include <Sim4DModuleQVTHandle.h>
#include <Sim4DViewerServices.h>
#include <SimModelViewer.h>
#include <SimScheme.h>
#include <SimulateDriver.h>
#include <TimeLine.h>
#include <TimeLineGrid.h>
#include <Ui_Sim4D.h>
#include <VeloTrandLoader.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

using benchtiming::median;
using benchtiming::timed;

using simbench::table;

// 10^5 elements over ten floors, 10^4 tasks of ten elements over a year.
constexpr int kTasks = 10000;
constexpr int kPerTask = 10;

// A simulation with its own viewport and a second one.
QVTRecord twoViewportSimulation(const QDate &start, const QDate &end)
{
    auto *handle = Sim4DModule::Sim4DModuleQVTHandle::instance();
    const QVTRecord sim = handle->CreateSimScheme(QStringLiteral("bench"), 60, start, end);
    handle->CreateSimSchemeViewer(sim.id64(), QStringLiteral("第二"));
    return sim;
}

int benchTicks()
{
    BenchProject project(QStringLiteral("window-ticks"));
    if (!project.isOpen())
        return 1;
    simbench::buildProject(kTasks, kPerTask, 10, QDate(2020, 1, 1), 360);
    const QDate first(2020, 3, 1);
    twoViewportSimulation(first, first.addDays(59));
    Sim4D window;
    window.initWindow();
    window.resize(1920, 1080);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    SimScheme *scheme = window.currentScheme();
    QList<SimModelViewer *> viewers;
    for (UINT64 id : scheme->docks().keys())
        viewers << scheme->viewer(id);
    if (viewers.size() != 2)
        return 1;

    // Thirty days, six ticks a day; the first showing builds the tracks.
    const QDateTime start(QDate(2020, 4, 1), QTime(0, 0)), end(QDate(2020, 4, 30), QTime(0, 0));
    window.form()->m_timeLine->grid()->setSelection(start, end, DateDay);
    window.applyTimeRange(start.date(), end.date());
    SimulateDriver *driver = window.driver();
    driver->setSpeed(1.0);
    // Three rounds, each the play then the hand loop over the same times
    // from the play's start.
    std::vector<double> dayTicks, loop;
    const double range = double(start.msecsTo(end) + 86400000LL);
    for (int round = 0; round < 3; ++round) {
        window.slotSimulateBegin();
        const int64_t count = driver->tickCount();
        auto timeOf = [&](int64_t i) {
            return qint64(double(start.toMSecsSinceEpoch()) + double(i) / double(count) * range);
        };
        for (int64_t i = 0; i <= count; ++i) {
            const double ms = timed([&] { window.slotTick(); });
            if (i > 0 && i % 6 == 0)
                dayTicks.push_back(ms);
        }
        for (SimModelViewer *v : viewers)
            v->playTo(start.toMSecsSinceEpoch());
        for (int64_t i = 1; i <= count; ++i) {
            const qint64 time = timeOf(i);
            const double ms = timed([&] {
                for (SimModelViewer *v : viewers)
                    v->playTo(time);
            });
            if (i % 6 == 0)
                loop.push_back(ms);
        }
        window.slotSimulateEnd();
    }
    std::printf("slotTick reaching a new day (%d elements, 2 viewports) %8.1f ms (goal <= 50), both viewports' playTo"
                " by hand %8.1f ms: ratio %.2f (goal <= 1.3) [%zu new days]\n",
                kTasks * kPerTask, median(dayTicks), median(loop),
                median(dayTicks) / median(loop), dayTicks.size());
    return 0;
}

// The sample building of a new project: one element per node, on one floor
// per storey, a task per storey.
void loadSampleBuilding()
{
    const QVTTable files = table("node_model_file");
    if (files.recordCount() < 1)
        return;
    const QString package = Singleton<Global>::instance()->projectAppDir + QStringLiteral("NodeModel/")
                            + files.records(0).asString(QStringLiteral("translate_file_id"));
    static vgx::CRefPtr<GroupNodeAni> root;
    root = loadVeloTrandScene(package.toStdString());
    if (!root)
        return;
    EdoManager *manager = MirelEdoManager::instance();
    QVTTable schedule = table("schedule");
    QVTTable relations = table("schedule_edo");
    QHash<int, QVTRecord> tasks;
    for (int i = 0; i < root->NumChildren(); ++i) {
        vgx::CSceneNode *node = root->GetChild(i);
        const int storey = qBound(1, int(node->GetBoundingBox().Min().z / 3600.0f + 0.01f) + 1, 11);
        const quint64 id = 1000000 + quint64(i);
        auto *edo = new Edo(id, quint64(storey));
        edo->setTypeId(1001);
        edo->setSpecialtyId(1);
        edo->setChunkID(QStringLiteral("sample"));
        edo->setGraphicObject(manager->createMax3dGraphObj(id, node));
        manager->addEdo(edo);
        QVTRecord &task = tasks[storey];
        if (task.isNull()) {
            task = schedule.newRecord();
            const QDate s = QDate(2020, 3, 2).addDays(7 * (storey - 1));
            task.setAsInteger(QStringLiteral("schedule_type"), 0);
            task.setAsString(QStringLiteral("start_date_plan"), s.toString(Qt::ISODate));
            task.setAsString(QStringLiteral("end_date_plan"), s.addDays(6).toString(Qt::ISODate));
            task.setAsInteger(QStringLiteral("relate_state"), 1);
            task.setAsInteger(QStringLiteral("gantt_row"), storey);
            schedule.append(task);
        }
        QVTRecord r = relations.newRecord();
        r.setAsUInt64(QStringLiteral("schedule_id"), task.id64());
        r.setAsUInt64(QStringLiteral("edo_id"), id);
        r.setAsUInt64(QStringLiteral("floor_id"), quint64(storey));
        relations.append(r);
    }
}

int benchFirstScreen()
{
    BenchProject project(QStringLiteral("window-first"));
    if (!project.isOpen())
        return 1;
    loadSampleBuilding();
    twoViewportSimulation(QDate(2020, 3, 1), QDate(2020, 6, 30));
    std::vector<double> rounds;
    for (int r = 0; r < 5; ++r) {
        // From construction to the first screen drawn; closing not counted.
        std::unique_ptr<Sim4D> window;
        rounds.push_back(timed([&] {
            window = std::make_unique<Sim4D>();
            window->initWindow();
            window->resize(1920, 1080);
            window->show();
            if (!QTest::qWaitForWindowExposed(window.get()))
                std::fprintf(stderr, "the window was not exposed\n");
            QCoreApplication::processEvents();
        }));
        window.reset();
    }
    std::printf("first screen of the window on the sample building %8.1f ms: ratio to the goal %.2f (goal <= 200 ms)"
                " [median of %zu]\n",
                median(rounds), median(rounds) / 200.0, rounds.size());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "bench_sim4d_window draws: run it under an X display (Xvfb)\n");
        return 1;
    }
    QApplication app(argc, argv);
    Sim4DViewerServices::ensureInstalled();
    CurrentSchedulePlan::instance()->setKind(0);
    if (int rc = benchFirstScreen())
        return rc;
    // "--first-screen" leaves the ticks out (several first-screen runs in a row).
    if (QCoreApplication::arguments().contains(QStringLiteral("--first-screen")))
        return 0;
    return benchTicks();
}
