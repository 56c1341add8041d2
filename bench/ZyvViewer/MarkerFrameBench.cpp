// A frame of the sample building with 5,000 record markers of one kind
// switched on (as the overlay's button does it) against the same frame with
// the kind switched off (target: ratio <= 1.5). Under a display with OpenGL;
// frames taken in turns, medians, ratio from the same run.
//   DISPLAY=:n LIBGL_ALWAYS_SOFTWARE=1 taskset -c 0,1 bench_zyvviewer_marker_frame [markers]
#include "BenchTiming.h"
#include "Global.h"
#include "GroupNodeAni.h"
#include "IntegrationTables.h"
#include "RecordMarkers.h"
#include "TableFixture.h"
#include "VeloTrandLoader.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>
#include <vgx/CCamera.h>
#include <vgx/CGroupNode.h>
#include <vgx/CImage.h>
#include <vgx/CRenderEngine.h>
#include <vgx/CScene.h>
#include <vgx/CViewer.h>
#include <vgx/CViewport.h>

using namespace vgx;
using Clock = std::chrono::steady_clock;

namespace {

// The clock is read before the image goes out of scope, so the time covers making the frame but
// not releasing it.
double frameMs(CViewer &viewer, int w, int h)
{
    const auto a = Clock::now();
    CRefPtr<CImage> f(viewer.CreateOffscreenImage(w, h));
    return std::chrono::duration<double, std::milli>(Clock::now() - a).count();
}

// Sorts its own copy, so the caller's order stays. The list must not be empty; nine rounds give
// the fifth smallest value, and an even count gives the upper of the two middle ones.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Without an argument the count is 5000; zero, a negative number or text that is no number
    // becomes 1.
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5000;
    const int W = 1280, H = 960;
    const QString bin = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/");
    // The marker pictures lie in the program folder, the sample building in its template.
    Global::instance()->appDir = bin;
    const QDir models(bin + QStringLiteral("Template/NodeModel"));
    // The entries come sorted by name, so the first package is the same on each run as long as the
    // folder does not change.
    const QStringList packages = models.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    if (packages.isEmpty()) {
        std::fprintf(stderr, "no sample building under %s\n", qPrintable(models.path()));
        return 1;
    }
    InitRenderEngine();
    CViewer viewer;
    viewer.Options().SetViewAxesEnabled(false);
    viewer.ActiveViewport()->SetSize(W, H);
    CRefPtr<GroupNodeAni> building(loadVeloTrandScene(models.filePath(packages.first()).toStdString()));
    if (!building) {
        std::fprintf(stderr, "cannot load the sample building\n");
        return 1;
    }
    viewer.Scene()->GetRootNode()->AddChild(building.get());
    const CBox3f box = building->GetBoundingBox();
    const CVec3f c = box.Center(), s = box.Size();
    // The camera and its depth range scale with the longest side, so a building of any size fits
    // the view alike. With a reach of 40 the eye stands 40 to the left, 64 in front and 32 above
    // the centre, about 82 away, and depths from 0.4 to 400 are drawn.
    const float reach = std::max({s.x, s.y, s.z});
    viewer.GetCamera()->LookAt({c.x - reach, c.y - 1.6f * reach, c.z + 0.8f * reach}, c, {0, 0, 1});
    viewer.GetCamera()->SetNearFar(reach / 100, reach * 10);

    // Comment places spread over the building's front and roof, one point each.
    tabletest::Model m;
    QVTTable marks = m.addTable("virtual_zyv_integration_mark",
                                {{"edo_id", qdtMemo}, {"floor_id", qdtMemo}, {"position", qdtMemo}});
    m.ready();
    // The smallest square grid that holds all points: 5000 gives a side of 71. Marker 4999 then
    // falls in column 29 and row 70, so u is 0.41 and v is 0.99. All points lie on the box side
    // with the smallest y, which faces the camera.
    const int side = int(std::ceil(std::sqrt(double(count))));
    for (int i = 0; i < count; ++i) {
        const float u = float(i % side) / float(side), v = float(i / side) / float(side);
        m.add(marks, quint64(i + 1),
              {{"edo_id", QString::number(100000 + i)}, {"floor_id", QStringLiteral("1")},
               {"position", QStringLiteral("{\"x\":%1,\"y\":%2,\"z\":%3}")
                                .arg(double(box.Min().x + u * s.x))
                                .arg(double(box.Min().y))
                                .arg(double(box.Min().z + v * s.z))}});
    }
    // The lookup refers to the local table, so it has to be taken out again before main ends.
    // Other table names get an empty table.
    setIntegrationTableSource([&](const QString &name) { return name == marks.name() ? marks : QVTTable(); });
    const QString kind = QStringLiteral("批注管理");
    double withMs = 0, withoutMs = 0;
    int shown = 0;
    {
        RecordMarkers markers;
        markers.setScene(viewer.Scene()->GetRootOcttreeNode(), {});
        // All the records above carry floor_id 1, so this floor must be visible for them to count.
        markers.setVisibleFloors({1});
        markers.rebuild(kind, true);
        // Read while the kind is switched on, so that the report shows how many nodes the measured
        // frame really held.
        shown = viewer.Scene()->GetRootOcttreeNode()->NumChildren();
        frameMs(viewer, W, H); // warm both ways: textures, buffers
        markers.rebuild(kind, false);
        frameMs(viewer, W, H);
        std::vector<double> with, without;
        // The rebuild calls stand outside the timed part, so the ratio compares frames and not the
        // cost of switching. Taking turns spreads a slow drift of the machine over both lists.
        for (int round = 0; round < 9; ++round) {
            markers.rebuild(kind, true);
            with.push_back(frameMs(viewer, W, H));
            markers.rebuild(kind, false);
            without.push_back(frameMs(viewer, W, H));
        }
        withMs = median(with);
        withoutMs = median(without);
    }
    setIntegrationTableSource({});

    std::printf("sample building (%d nodes), %dx%d, %d markers in the scene\n", building->NumChildren(), W, H, shown);
    std::printf("frame with the markers switched on:  %8.2f ms\n", withMs);
    std::printf("frame with them switched off:        %8.2f ms\n", withoutMs);
    std::printf("ratio with / without: %.2f (goal <= 1.5: %s)\n", withMs / withoutMs, benchtiming::verdict(withMs / withoutMs <= 1.5));
    return 0;
}
