// Animation view speed: the pick under the cursor among 100,000 elements
// as the view's select command makes it on every mouse move - the nearest
// element, then the hover highlight moved to it (which changes looks, the
// case that must not cost a rebuild of the pick structures) - judged
// against 10 ms a move. Also a click selection (pick + selection look).
// The cursor goes over elements nine times in ten and over nothing the
// tenth; picks that hit and picks that miss are timed apart.
#include "BoxNodes.h"
#include "PickTargets.h"

#include <AniSelectionSet.h>
#include <PickNodeFilter.h>

#include <AniActionManager.h>

#include <vgx/CCamera.h>
#include <vgx/CPrimitiveRenderable.h>
#include <vgx/CScene.h>
#include <vgx/CStateSet.h>
#include <vgx/CViewer.h>
#include <vgx/CViewport.h>
#include <vgx/CVisualNode.h>

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

constexpr int kW = 1280, kH = 720;
constexpr int kElements = 100000;
constexpr double kBudgetMs = 10.0;

// An element: a lit box with a state set of its own.
vgx::CVisualNode *element(uint32_t id, vgx::CVec3f lo, vgx::CVec3f hi)
{
    const vgx::CRefPtr<vgx::CVisualNode> box(testscene::boxNode(lo, hi, vgx::CColor(200, 200, 200, 255)));
    auto *node = new vgx::CVisualNode;
    node->Tag().SetObjID(id);
    node->AddRenderable(box->GetRenderable(0));
    return node;
}

struct Fixture
{
    Fixture() : viewer(new vgx::CScene)
    {
        const int perRow = 400;
        AniNodeList nodes;
        for (int i = 0; i < kElements; ++i) {
            const float x = float(i % perRow) * 1.5f, y = float(i / perRow) * 1.5f;
            vgx::CVisualNode *n = element(uint32_t(i), {x, y, 0}, {x + 1, y + 1, 1.0f + float(i % 7) * 0.2f});
            viewer.Scene()->GetRootNode()->AddChild(n);
            nodes.emplace_back(n);
            elements.push_back(n);
        }
        AniActionManager::instance()->rebuildNodeMap(nodes);
        viewer.ActiveViewport()->SetSize(kW, kH);
        const vgx::CBox3f box = viewer.Scene()->GetSafeBoundingBox();
        viewer.GetCamera()->LookAt(box.Center() + vgx::CVec3f(0, -box.Size().y * 0.6f, box.Size().y * 0.5f),
                                   box.Center(), {0, 0, 1});
        viewer.ZoomToBox(box);
        filter = new PickNodeFilter;
        viewer.PickObject(kW / 2, kH / 2, nullptr, filter.get()); // builds the pick structures once
        const std::vector<benchpick::Point> over = benchpick::overElements(viewer, elements, 180);
        const std::vector<benchpick::Point> empty = benchpick::overNothing(
            viewer, 20, [this](int x, int y) { return viewer.PickObject(x, y, nullptr, filter.get()) != nullptr; });
        for (size_t i = 0; i < over.size(); ++i) {
            cursor.push_back({over[i], true});
            if (i % 9 == 8 && !empty.empty())
                cursor.push_back({empty[(i / 9) % empty.size()], false});
        }
    }
    struct Move
    {
        benchpick::Point at;
        bool aimed; // over an element
    };
    std::vector<vgx::CSceneNode *> elements;
    std::vector<Move> cursor;
    vgx::CViewer viewer;
    vgx::CRefPtr<PickNodeFilter> filter;
    AniSelectionSet selection;
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

double ms(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

void report(benchmark::State &state, const char *what, const benchpick::Times &times)
{
    if (!times.hit.empty())
        state.counters["hit_median_ms"] = benchtiming::median(times.hit);
    if (!times.miss.empty())
        state.counters["miss_median_ms"] = benchtiming::median(times.miss);
    state.counters["hit_rate"] = times.hitRate();
    times.print(what, kBudgetMs);
}

// One mouse move: pick the element under the cursor and make it the hover
// element (its look changes, the former hover element's comes back).
void BM_HoverPick100kElements(benchmark::State &state)
{
    Fixture &f = fixture();
    if (f.cursor.empty()) {
        state.SkipWithError("no element to aim at");
        return;
    }
    benchpick::Times times;
    size_t i = 0;
    for (auto _ : state) {
        const Fixture::Move &m = f.cursor[i++ % f.cursor.size()];
        const auto t0 = std::chrono::steady_clock::now();
        vgx::CVisualNode *hit = f.viewer.PickObject(m.at.x, m.at.y, nullptr, f.filter.get(), 1, nullptr);
        f.selection.setHoverNode(CSceneNodePtr(hit));
        times.add(ms(std::chrono::steady_clock::now() - t0), hit != nullptr, m.aimed);
    }
    f.selection.setHoverNode(nullptr);
    report(state, "hover pick, 100,000 elements", times);
}

// A click: pick, then the pick replaces the selection.
void BM_ClickSelect100kElements(benchmark::State &state)
{
    Fixture &f = fixture();
    if (f.cursor.empty()) {
        state.SkipWithError("no element to aim at");
        return;
    }
    benchpick::Times times;
    size_t i = 0;
    for (auto _ : state) {
        // Another order than the hover's: clicks jump across the building.
        const Fixture::Move &m = f.cursor[(i++ * 7) % f.cursor.size()];
        const auto t0 = std::chrono::steady_clock::now();
        vgx::CVisualNode *hit = f.viewer.PickObject(m.at.x, m.at.y, nullptr, f.filter.get(), 1, nullptr);
        if (hit) {
            f.selection.clear();
            f.selection.addNodes({CSceneNodePtr(hit)});
        }
        times.add(ms(std::chrono::steady_clock::now() - t0), hit != nullptr, m.aimed);
    }
    f.selection.clear();
    report(state, "click select, 100,000 elements", times);
}

} // namespace

BENCHMARK(BM_HoverPick100kElements)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_ClickSelect100kElements)->Unit(benchmark::kMillisecond)->Iterations(200);

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    AniActionManager::destroyInstance();
    return 0;
}
