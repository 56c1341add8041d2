// Simulation viewports at scale, under an X display (Xvfb with llvmpipe):
// - the first showDate of a viewport with 10^4 tasks relating 10^5
//   elements (goal <= 3 s), and a later one at another date against a hand
//   loop applying the same tracks (goals <= 1.3x and <= 50 ms);
// - composeFrame of 4 viewports into a 1920x1080 frame against reading the
//   same four off-screen pictures and copying them with memcpy (goals
//   <= 40 ms and <= 1.5x);
// - the VR document of 10^5 tracks of 3 frames against the styled writer
//   writing the same document, prebuilt (goal <= 1.3x).
// Each side runs several times, alternating; medians count.
#include "SimBenchProject.h"

#include <BenchProject.h>
#include <CurrentSchedulePlan.h>
#include <EdoManager.h>
#include <ElementStateTrack.h>
#include <KRVDockItem.h>
#include <MirelEdoManager.h>
#include <MirelProject.h>
#include <Sim4DModuleQVTHandle.h>
#include <Sim4DViewerServices.h>
#include <SimModelViewer.h>
#include <SimScheme.h>
#include <VrDataExport.h>

#include <vgx/CImage.h>
#include <vgx/CPrimitiveRenderable.h>
#include <vgx/CVisualNode.h>

#include <json/json.h>

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QImage>
#include <QTest>
#include <QVTRecordList.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {

const int kTasks = 10000;
const int kPerTask = 10;
const int kFloors = 10;
const int kRounds = 5;

double timed(const std::function<void()> &work)
{
    QElapsedTimer t;
    t.start();
    work();
    return double(t.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

qint64 at(const QDate &d)
{
    return QDateTime(d, QTime(12, 0)).toMSecsSinceEpoch();
}

void benchShowDate(SimScheme &scheme, quint64 viewerId)
{
    SimModelViewer *viewer = scheme.viewer(viewerId);
    const double first = timed([&] { viewer->showDate(at(QDate(2020, 6, 1))); });
    // Both sides move the tracks by 15 days: the view to d, the loop to
    // d + 15 days; the next round's date is 15 days after that.
    // The loop walks the tracks in memory order, as the viewport does; the
    // same loop in the map's order, in rounds of its own, is printed beside.
    const SimModelViewer::ElementTracks &tracks = viewer->elementTracks();
    std::vector<SimElementTrack *> inMemory(tracks.cbegin(), tracks.cend());
    std::sort(inMemory.begin(), inMemory.end(), std::less<SimElementTrack *>());
    std::vector<double> later, loop, mapLoop, zoom;
    for (int r = 0; r < kRounds; ++r) {
        const qint64 t = at(QDate(2020, 3, 1).addDays(30 * r));
        later.push_back(timed([&] { viewer->showDate(t); }));
        const double next = double(at(QDate(2020, 3, 16).addDays(30 * r)));
        loop.push_back(timed([&] {
            for (SimElementTrack *track : inMemory)
                track->apply(next);
        }));
        // Fitting the view after the loop's changes: its share of showDate.
        zoom.push_back(timed([&] { viewer->zoomAllToScene(); }));
    }
    for (int r = 0; r < kRounds; ++r) {
        viewer->showDate(at(QDate(2020, 3, 1).addDays(30 * r)));
        const double next = double(at(QDate(2020, 3, 16).addDays(30 * r)));
        mapLoop.push_back(timed([&] {
            for (SimElementTrack *track : tracks)
                track->apply(next);
        }));
    }
    std::printf("tracks %d, movies %d\n", viewer->elementTracks().size(), viewer->scheduleMovies().size());
    std::printf("first showDate (%d tasks, %d elements)  %8.1f ms (goal <= 3000)\n", kTasks, kTasks * kPerTask, first);
    std::printf("later showDate %8.1f ms, hand loop %8.1f ms: ratio %.2f (goal <= 1.3), absolute goal <= 50 ms"
                " (of it fitting the view %.1f ms; the loop in the map's order %.1f ms)\n",
                median(later), median(loop), median(later) / median(loop), median(zoom), median(mapLoop));
}

void benchComposeFrame(SimScheme &scheme)
{
    QImage frame(1920, 1080, QImage::Format_RGB888);
    const QPoint origin = scheme.mapToGlobal(QPoint(0, 0));
    std::vector<double> compose, floor;
    std::vector<uchar> block;
    for (int r = 0; r < kRounds; ++r) {
        compose.push_back(timed([&] { scheme.composeFrame(double(at(QDate(2020, 6, 1))), &frame, &origin, 1.0, 1.0); }));
        floor.push_back(timed([&] {
            for (KRVDockItem *dock : scheme.docks()) {
                auto *viewer = qobject_cast<SimModelViewer *>(dock->widget());
                viewer->playTo(at(QDate(2020, 6, 1)));
                vgx::CRefPtr<vgx::CImage> image(viewer->createOffscreenBuffer(viewer->width(), viewer->height()));
                if (!image)
                    continue;
                block.resize(image->ByteCount());
                std::memcpy(block.data(), image->Data(), image->ByteCount());
                std::memcpy(frame.bits(), block.data(), std::min<size_t>(block.size(), size_t(frame.sizeInBytes())));
            }
        }));
    }
    std::printf("composeFrame of %d viewports into 1920x1080 %8.1f ms (goal <= 40), read+memcpy %8.1f ms: ratio %.2f "
                "(goal <= 1.5)\n",
                int(scheme.docks().size()), median(compose), median(floor), median(compose) / median(floor));
}

void benchVrData()
{
    SimModelViewer viewer;
    viewer.setViewerId(1);
    const int tracks = 100000;
    for (int i = 0; i < tracks; ++i) {
        auto *track = new ElementStateTrack;
        for (int f = 0; f < 3; ++f) {
            StateEntry entry;
            entry.stateType = f + 1;
            entry.visible = f > 0;
            entry.tran = 255 - 10 * f;
            if (f == 1) {
                entry.material = new vgx::CStateSet;
                entry.material->SetDiffuse(vgx::CColor(0.2f, 0.4f, 0.6f, 1.0f));
            }
            track->file(1.5e12 + 86400000.0 * (i % 100 + f), entry);
        }
        viewer.insertElementTrack(quint64(i + 1), track);
    }
    // The same document, built beforehand, written by the styled writer.
    const Json::Value root = VrDataExport::tree(&viewer);
    if (VrDataExport::document(&viewer) != QByteArray::fromStdString(Json::StyledWriter().write(root))) {
        std::fprintf(stderr, "the VR document differs from the styled writer's\n");
        return;
    }
    std::vector<double> ours, writer;
    for (int r = 0; r < 3; ++r) {
        ours.push_back(timed([&] { (void)VrDataExport::document(&viewer); }));
        writer.push_back(timed([&] {
            Json::StyledWriter w;
            (void)w.write(root);
        }));
    }
    std::printf("VR document of %d tracks x 3 frames %8.1f ms, styled writer alone %8.1f ms: ratio %.2f (goal <= 1.3)\n",
                tracks, median(ours), median(writer), median(ours) / median(writer));
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "bench_sim4d_scheme draws: run it under an X display (Xvfb)\n");
        return 1;
    }
    QApplication app(argc, argv);
    BenchProject project(QStringLiteral("schemes"));
    if (!project.isOpen())
        return 1;
    Sim4DViewerServices::ensureInstalled();
    CurrentSchedulePlan::instance()->setKind(0);
    // 10^5 elements over ten floors, 10^4 tasks of ten elements over a year.
    simbench::buildProject(kTasks, kPerTask, kFloors, QDate(2020, 1, 1), 360);
    const QVTRecord sim = Sim4DModule::Sim4DModuleQVTHandle::instance()->CreateSimScheme(
        QStringLiteral("bench"), 60, QDate(2020, 1, 1), QDate(2020, 12, 31));
    const quint64 first = simbench::table("simulate_viewer")
                              .createRecordList(QStringLiteral("simulation_id = %1").arg(sim.id64()))
                              .at(0)
                              .id64();
    {
        SimScheme scheme(sim.id64());
        scheme.resize(1920, 1080);
        scheme.show();
        if (!QTest::qWaitForWindowExposed(&scheme))
            return 1;
        benchShowDate(scheme, first);
    }
    for (int i = 0; i < 3; ++i)
        Sim4DModule::Sim4DModuleQVTHandle::instance()->CreateSimSchemeViewer(sim.id64(), QStringLiteral("v%1").arg(i));
    {
        // Four small viewports over the same building: the frame's cost,
        // not the first building of the tracks.
        simbench::table("schedule").clear();
        SimScheme scheme(sim.id64());
        scheme.resize(1920, 1080);
        scheme.show();
        if (!QTest::qWaitForWindowExposed(&scheme))
            return 1;
        QTest::qWait(100);
        benchComposeFrame(scheme);
    }
    benchVrData();
    return 0;
}
