// The 4D window at scale, under an X display (Xvfb with llvmpipe):
// - a play step reaching a new day (the tick and both viewports drawn) on
//   the generated frame building of 10^3, 10^4 and 10^5 elements, each
//   related to a task of its storey, against two frames of the animation
//   view showing the same building from the same camera at the same size,
//   drawn as a play draws it (a thirtieth of the elements recoloured a
//   frame), a frame after each step (goal <= 1.3x);
// - the window's first screen on a new project with the sample building
//   (the element index is not built: cost source 2) (goal <= 200 ms).
// Medians of the steps that reach a new day count.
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
#include <ModelViewerWidget.h>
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

#include <vgx/CCamera.h>
#include <vgx/CGLRenderer.h>
#include <vgx/CScene.h>
#include <vgx/CStateSet.h>
#include <vgx/CVisualNode.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

using benchtiming::median;
using benchtiming::timed;
using benchtiming::verdict;

using simbench::table;

constexpr qint64 kDayMs = 86400000LL;

// A simulation with its own viewport and a second one.
QVTRecord twoViewportSimulation(const QDate &start, const QDate &end)
{
    auto *handle = Sim4DModule::Sim4DModuleQVTHandle::instance();
    const QVTRecord sim = handle->CreateSimScheme(QStringLiteral("bench"), 60, start, end);
    handle->CreateSimSchemeViewer(sim.id64(), QStringLiteral("第二"));
    return sim;
}

// Draws the view's frame now, as its paint does, and waits for the GL.
void drawNow(vgx::CViewerWidget *view)
{
    view->makeCurrent();
    QOpenGLFunctions *gl = QOpenGLContext::currentContext()->functions();
    gl->glBindFramebuffer(GL_FRAMEBUFFER, view->defaultFramebufferObject());
    if (vgx::CGLRenderer *renderer = view->Renderer())
        view->viewer()->Render(*renderer);
    gl->glFinish();
    view->doneCurrent();
}

void copyCamera(const vgx::CCamera &from, vgx::CCamera &to)
{
    to.SetType(from.Type());
    to.SetPosition(from.Position());
    to.SetDirection(from.Direction());
    to.SetUpDirection(from.UpDirection(), false);
    to.SetFovY(from.GetFovY());
    to.SetOrthoHeight(from.GetOrthoHeight());
    to.SetNearFar(from.GetNear(), from.GetFar());
}

// The schedule runs over kSpan days; the play shows its last kPlayDays,
// when most of the building stands and every day finishes and starts tasks.
constexpr int kSpan = 40, kPlayDays = 5;

struct StepFigures
{
    double step = 0, frame = 0, batchedFrame = 0;
    size_t days = 0;
    int storeys = 0;
    // The last frames' statistics: a 4D viewport's and the animation view's.
    vgx::CRenderStats viewport, animation;
};

bool benchBuilding(int elements, StepFigures &out)
{
    BenchProject project(QStringLiteral("window-building-%1").arg(elements));
    if (!project.isOpen())
        return false;
    const QDate first(2020, 3, 1);
    // The animation view holds the generated building itself; the 4D
    // viewports show its nodes as the elements' graphics.
    ModelViewerWidget animation;
    animation.resize(955, 566);
    out.storeys = simbench::buildBuilding(*animation.viewer()->Scene(), elements, first, kSpan);
    twoViewportSimulation(first, first.addDays(kSpan + 10));
    Sim4D window;
    window.initWindow();
    window.resize(1920, 1080);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return false;
    SimScheme *scheme = window.currentScheme();
    QList<SimModelViewer *> viewers;
    for (UINT64 id : scheme->docks().keys())
        viewers << scheme->viewer(id);
    if (viewers.size() != 2)
        return false;

    const QDateTime start(first.addDays(kSpan - kPlayDays), QTime(0, 0)),
        end(first.addDays(kSpan - 1), QTime(0, 0));
    window.form()->m_timeLine->grid()->setSelection(start, end, DateDay);
    window.applyTimeRange(start.date(), end.date());
    SimulateDriver *driver = window.driver();
    driver->setSpeed(1.0);
    window.slotSimulateBegin();
    for (SimModelViewer *v : viewers)
        drawNow(v);

    // The animation view at the first viewport's size and camera.
    animation.resize(viewers.first()->size());
    animation.show();
    if (!QTest::qWaitForWindowExposed(&animation))
        return false;
    copyCamera(*viewers.first()->viewer()->GetCamera(), *animation.viewer()->GetCamera());
    drawNow(&animation); // builds the batches
    animation.enableMultiRenderPackage(false);
    std::vector<vgx::CVisualNode *> nodes;
    vgx::CGroupNode *root = animation.viewer()->Scene()->GetRootNode();
    for (int i = 0; i < root->NumChildren(); ++i)
        if (auto *n = dynamic_cast<vgx::CVisualNode *>(root->GetChild(i)))
            nodes.push_back(n);

    const int64_t count = driver->tickCount();
    const double range = double(start.msecsTo(end) + kDayMs);
    auto dayOf = [&](int64_t i) {
        return int64_t(std::floor(double(i) / double(count) * range / double(kDayMs)));
    };
    // Each step followed by a frame of the animation view (a thirtieth of
    // the elements in a new colour), so that both sides see the same load.
    std::vector<double> steps, frames;
    for (int64_t i = 0; i <= count; ++i) {
        const double ms = timed([&] {
            window.slotTick();
            for (SimModelViewer *v : viewers)
                drawNow(v);
        });
        if (i > 0 && dayOf(i) != dayOf(i - 1))
            steps.push_back(ms);
        const int f = int(i);
        frames.push_back(timed([&] {
            for (size_t k = size_t(f) % 30; k < nodes.size(); k += 30)
                nodes[k]->GetOrCreateNodeStateSet()->SetDiffuse(
                    vgx::CColor(uint8_t(60 + 3 * (f % 50)), uint8_t(200 - 3 * (f % 50)), 90, 255));
            drawNow(&animation);
        }));
    }
    out.viewport = viewers.first()->Renderer()->Stats();
    out.animation = animation.Renderer()->Stats();
    window.slotSimulateEnd();
    // For comparison, not judged: the animation view with its batches on,
    // colours changed in place.
    animation.enableMultiRenderPackage(true);
    drawNow(&animation);
    drawNow(&animation);
    std::vector<double> batched;
    for (int f = 0; f < 10; ++f)
        batched.push_back(timed([&] {
            for (size_t k = size_t(f) % 30; k < nodes.size(); k += 30)
                nodes[k]->GetOrCreateNodeStateSet()->SetDiffuse(vgx::CColor(uint8_t(90 + 9 * f), 120, 90, 255));
            drawNow(&animation);
        }));
    out.batchedFrame = median(batched);
    out.step = median(steps);
    out.frame = median(frames);
    out.days = steps.size();
    return true;
}

void printStats(const char *what, const vgx::CRenderStats &s)
{
    std::printf("  %s: %d items, %d batches of %d, %d drawn on their own, %d culled, %d draw calls\n", what, s.items,
                s.batches, s.batchedItems, s.detached, s.culled, s.drawCalls);
}

// "--elements N" measures that size alone.
int benchSteps()
{
    std::vector<int> sizes = {1000, 10000, 100000};
    const QStringList args = QCoreApplication::arguments();
    const int at = args.indexOf(QStringLiteral("--elements"));
    if (at >= 0 && at + 1 < args.size())
        sizes = {args.at(at + 1).toInt()};
    for (int elements : sizes) {
        StepFigures f;
        if (!benchBuilding(elements, f))
            return 1;
        const double ratio = f.step / (2 * f.frame);
        std::printf("play step reaching a new day, %6d elements (%d storeys), 2 viewports drawn %9.1f ms;"
                    " animation view's frame %8.1f ms: ratio to two frames %.2f (goal <= 1.3, %s) [%zu new days]\n",
                    elements, f.storeys, f.step, f.frame, ratio, verdict(ratio <= 1.3), f.days);
        std::printf("  the animation view's frame with its batches on (not judged) %8.1f ms: ratio to two %.2f\n",
                    f.batchedFrame, f.step / (2 * f.batchedFrame));
        printStats("a 4D viewport", f.viewport);
        printStats("the animation view", f.animation);
        std::fflush(stdout);
    }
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
    std::printf("first screen of the window on the sample building %8.1f ms: ratio to the goal %.2f (goal <= 200 ms, %s)"
                " [median of %zu]\n",
                median(rounds), median(rounds) / 200.0, verdict(median(rounds) <= 200.0), rounds.size());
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
    if (!QCoreApplication::arguments().contains(QStringLiteral("--elements")))
        if (int rc = benchFirstScreen())
            return rc;
    // "--first-screen" leaves the play steps out (several first-screen runs in a row).
    if (QCoreApplication::arguments().contains(QStringLiteral("--first-screen")))
        return 0;
    return benchSteps();
}
