// 10,000 record markers in a viewer (under a display with OpenGL):
// - a click pick (PickObjectEX at a marker) against a hand loop that
//   projects every anchor and tests its 32 px square (<= 16 ms, ratio <= 2);
// - a frame with the markers against a frame of the same textured squares
//   in one hand-made vertex array (ratio <= 1.5).
//   DISPLAY=:n LIBGL_ALWAYS_SOFTWARE=1 taskset -c 1 bench_zyvviewer_markers
#include "BenchTiming.h"
#include "Global.h"
#include "ImageMarkerNode.h"
#include "MarkerGroup.h"

#include <QApplication>
#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <vector>
#include <vgx/CCamera.h>
#include <vgx/CGroupNode.h>
#include <vgx/CImage.h>
#include <vgx/CPrimitiveRenderable.h>
#include <vgx/CRenderEngine.h>
#include <vgx/CScene.h>
#include <vgx/CTextureManager.h>
#include <vgx/CTextureState.h>
#include <vgx/CViewer.h>
#include <vgx/CViewport.h>

using namespace vgx;
using Clock = std::chrono::steady_clock;

namespace {
double ms(Clock::time_point a)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - a).count();
}
// Every run is timed, the first included, and the middle one is returned: the eighth of 15, the
// fourth of 7. At least one run is needed. Whatever f adds to a captured counter sums up over all
// the runs.
template <typename F>
double median(int runs, F f)
{
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        const auto a = Clock::now();
        f();
        t.push_back(ms(a));
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}
// A grid of 100 by 100 in the plane y = 0, one unit apart, from -50 to 49 in x and z. Marker 5050
// lands exactly on the origin.
CVec3f anchorOf(int i)
{
    return {float(i % 100) - 50, 0, float(i / 100) - 50};
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The pictures are drawn beside the program in the build's "bin".
    Global::instance()->appDir = QCoreApplication::applicationDirPath() + "/../bin/";
    const int count = 10000, W = 1280, H = 960;
    InitRenderEngine();
    CViewer viewer;
    viewer.Options().SetViewAxesEnabled(false);
    // The eye looks along +y with z up, so the marker plane faces it squarely at a distance of
    // 120. The square size computed further down relies on this distance.
    viewer.GetCamera()->LookAt({0, -120, 0}, {0, 0, 0}, {0, 0, 1});
    viewer.GetCamera()->SetNearFar(1, 1000);
    viewer.ActiveViewport()->SetSize(W, H);
    // The markers are given a pointer to this group, so it is declared before their vector and
    // outlives it.
    MarkerGroup group(QStringLiteral("批注管理"), 1);
    std::vector<CRefPtr<ImageMarkerNode>> markers;
    for (int i = 0; i < count; ++i) {
        markers.push_back(new ImageMarkerNode(&group, anchorOf(i), quint64(i), 0, 1.0));
        viewer.Scene()->GetRootNode()->AddChild(markers.back().get());
    }
    // Marker 5050 sits at the point the camera looks at. A marker's square stands on its anchor,
    // 32 px high, so 16 px up is the middle of the picture.
    const CVec3f target = viewer.WorldToScreen(anchorOf(5050));
    const int px = int(target.x), py = int(target.y) - 16;
    size_t found = 0;
    // The hits are added up and printed at the end, so the picks have a result that is used.
    const double pick = median(15, [&] { found += viewer.PickObjectEX(px, py, true, 0, nullptr, 1, nullptr).size(); });
    int inside = 0;
    // Projects all 10,000 anchors with no early exit, since several squares may cover the same
    // pixel. The square reaches 16 px to either side of the anchor and 32 px above it.
    const double loop = median(15, [&] {
        for (int i = 0; i < count; ++i) {
            const CVec3f s = viewer.WorldToScreen(anchorOf(i));
            if (px >= s.x - 16 && px <= s.x + 16 && py >= s.y - 32 && py <= s.y)
                ++inside;
        }
    });
    // An untimed frame first, so that one-time work such as texture upload stays out of the
    // median.
    CRefPtr<CImage> warm(viewer.CreateOffscreenImage(W, H));
    const double markerFrame = median(7, [&] { CRefPtr<CImage> f(viewer.CreateOffscreenImage(W, H)); });

    // The same squares in one world-space array facing the camera.
    for (auto &m : markers)
        viewer.Scene()->GetRootNode()->RemoveChild(m.get());
    // Turns 32 px into world units at the anchors' distance. The visible height there is 2 * 120 *
    // tan(half the field of view), and dividing by 360 instead of 180 halves the angle. At 30
    // degrees the height is 64.3, so a square is 64.3 * 32 / 960 = 2.14 wide.
    const float side = 32.0f * 2 * 120 * std::tan(viewer.GetCamera()->GetFovY() * 3.14159265f / 360) / H;
    std::vector<CVec3f> v;
    std::vector<CVec2f> uv;
    std::vector<uint32_t> idx;
    for (int i = 0; i < count; ++i) {
        const CVec3f a = anchorOf(i);
        // Two triangles per square, with the anchor in the middle of the lower edge. Corners are
        // not shared, so each marker adds six vertices, 60,000 in all, and the indices simply
        // count up.
        const CVec3f q[6] = {{a.x - side / 2, a.y, a.z}, {a.x + side / 2, a.y, a.z}, {a.x + side / 2, a.y, a.z + side},
                             {a.x + side / 2, a.y, a.z + side}, {a.x - side / 2, a.y, a.z + side}, {a.x - side / 2, a.y, a.z}};
        const CVec2f t[6] = {{0, 1}, {1, 1}, {1, 0}, {1, 0}, {0, 0}, {0, 1}};
        for (int k = 0; k < 6; ++k) {
            idx.push_back(uint32_t(v.size()));
            v.push_back(q[k]);
            uv.push_back(t[k]);
        }
    }
    auto *node = new CVisualNode;
    auto *r = new CPrimitiveRenderable;
    r->SetVertexArray(v);
    r->SetIndexArray(idx);
    r->SetTextureArray(0, uv);
    r->SetPrimitiveType(5);
    auto *state = new CStateSet;
    CTextureState *ts = state->CreateTextureState(0);
    // The vector still holds the markers after their removal from the scene, so the first one can
    // be asked for its picture here.
    ts->SetTexture(CTextureManager::GetInstance().GetTexture(markers.front()->imagePath()));
    state->SetFaceMode(FACE_BOTH);
    // The squares are wider than the grid step at common view angles and overlap. Without a depth
    // test they are blended over one another, not hidden.
    state->SetDepthTestEnabled(false);
    state->SetLightingEnabled(false);
    state->SetSceneBlending(BLEND_ALPHA);
    r->SetStateSet(state);
    node->AddRenderable(r);
    viewer.Scene()->GetRootNode()->AddChild(node);
    // The new array and its state get their own untimed first frame, as the markers did.
    CRefPtr<CImage> warm2(viewer.CreateOffscreenImage(W, H));
    const double arrayFrame = median(7, [&] { CRefPtr<CImage> f(viewer.CreateOffscreenImage(W, H)); });

    std::printf("%d markers, %dx%d\n", count, W, H);
    std::printf("click pick                        %8.3f ms (goal <= 16 ms: %s)  ratio %.2f to a hand loop of %.3f ms "
                "(goal <= 2: %s)\n",
                pick, benchtiming::verdict(pick <= 16), pick / loop, loop, benchtiming::verdict(pick / loop <= 2));
    std::printf("frame                             %8.2f ms  ratio %.2f to one hand-made array of %.2f ms (goal <= 1.5: "
                "%s)\n",
                markerFrame, markerFrame / arrayFrame, arrayFrame, benchtiming::verdict(markerFrame / arrayFrame <= 1.5));
    // Both figures are sums over 15 runs, so divide by 15 for the hits of one click.
    std::printf("(hits %zu, hand hits %d)\n", found, inside);
    return 0;
}
