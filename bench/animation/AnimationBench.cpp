// Animation document speed: one play tick (reset, every action, apply) on
// 10,000 animated elements (5,000 moves, 1,500 colour shifts, 1,500 fades
// and 2,000 grows) against the 5 ms budget of a 20 ms tick, and the same mix
// from 1,000 to 100,000 elements (the cost per element along the way, and
// 100,000 against a 20 ms tick); an undo
// step over 10,000 actions recorded and undone against 50 ms each; building
// the scene nodes of 100,000 meshes against copying their vertex arrays
// once.
#include <AniActionClip.h>
#include <AniActionColor.h>
#include <AniActionFadeInOut.h>
#include <AniActionKinds.h>
#include <AniActionManager.h>
#include <AniActionTransfrom.h>
#include <Animations.h>
#include <GroupNodeAni.h>
#include <KeyFrame.h>
#include <TransformKey.h>
#include <UndoStep.h>
#include <VisualNodeAni.h>

#include <vgx/CGroupNode.h>
#include <vgx/CPrimitiveRenderable.h>
#include <vgx/CVisualNode.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <ctime>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// CPU time of this thread: steadier than wall time on a loaded machine.
double cpuNowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Wall and CPU time of the phases of an iteration.
struct PhaseTimer
{
    Clock::time_point wall;
    double cpu = 0;

    void start()
    {
        wall = Clock::now();
        cpu = cpuNowMs();
    }
    void stop(double &wallTotal, double &cpuTotal) const
    {
        wallTotal += msSince(wall);
        cpuTotal += cpuNowMs() - cpu;
    }
};

std::vector<vgx::CVec3f> cube(float x, float y)
{
    std::vector<vgx::CVec3f> v;
    for (int face = 0; face < 6; ++face)
        for (int k = 0; k < 4; ++k)
            v.emplace_back(x + float((k + face) & 1), y + float(((k + face) >> 1) & 1), float(face & 1));
    return v;
}

vgx::CPrimitiveRenderable *cubeRenderable(float x, float y)
{
    auto *r = new vgx::CPrimitiveRenderable(7, 1, false);
    r->SetVertexArray(cube(x, y), true);
    std::vector<uint32_t> idx;
    for (uint32_t f = 0; f < 6; ++f)
        idx.insert(idx.end(), {4 * f, 4 * f + 1, 4 * f + 2, 4 * f, 4 * f + 2, 4 * f + 3});
    r->SetIndexArray(idx, true);
    r->SetNormalArray(std::vector<vgx::CVec3f>(24, vgx::CVec3f(0, 0, 1)));
    vgx::CRefPtr<vgx::CStateSet> s(new vgx::CStateSet);
    s->SetDiffuse(vgx::CColor(180, 180, 180, 255));
    r->SetStateSet(s.get());
    return r;
}

// A move with a quarter turn over the whole span, as the transform kinds
// take their key frames.
AniAction *moveAction(const AniNodePtr &node)
{
    auto *a = new AniActionTransfrom(AniKindMove);
    for (uint32_t t : {0u, 10000u}) {
        TransformKey k;
        initTransformKey(k, true);
        k.time = t;
        k.pivot.position = vgx::CVec3f(0, 0, t ? 3.f : 0.f);
        k.rotateAngle = t ? 1.5707963f : 0.f;
        KeyFrame f;
        k.toKeyFrame(f);
        a->setKeyFrame(f);
    }
    a->setRelatedNodes({node});
    return a;
}

template <class Kind>
AniAction *spanning(int kind, const AniNodePtr &node)
{
    AniAction *a = new Kind(kind, 0, 10000);
    a->setRelatedNodes({node});
    return a;
}

struct AnimatedScene
{
    vgx::CRefPtr<vgx::CGroupNode> root{new vgx::CGroupNode};
    AniNodeList nodes;

    explicit AnimatedScene(uint32_t count = 10000)
    {
        AniActionManager *doc = AniActionManager::instance();
        doc->clear();
        for (uint32_t i = 0; i < count; ++i) {
            vgx::CRefPtr<vgx::CVisualNode> n(new vgx::CVisualNode);
            n->Tag().SetObjID(i);
            n->AddRenderable(cubeRenderable(float(i % 100) * 2, float(i / 100) * 2));
            root->AddChild(n.get());
            nodes.emplace_back(n.get());
        }
        Animations::instance()->registerNodes(nodes);
        doc->rebuildNodeMap(nodes);
        // Every action brought in as one step (as a redo of them would), so
        // that the frame is shown once and not after each of them.
        UndoStep step;
        auto put = [&](AniAction *a) {
            const uint32_t id = uint32_t(step.size()) + 1;
            a->setListIndex(int(id));
            step[id] = a;
        };
        // Half moves, 15 % colour shifts, 15 % fades, 20 % grows.
        const uint32_t moves = count / 2, colours = moves + count * 15 / 100, fades = colours + count * 15 / 100;
        for (uint32_t i = 0; i < moves; ++i)
            put(moveAction(nodes[i]));
        for (uint32_t i = moves; i < colours; ++i)
            put(spanning<AniActionColor>(AniKindColor, nodes[i]));
        for (uint32_t i = colours; i < fades; ++i)
            put(spanning<AniActionFadeOut>(AniKindFadeOut, nodes[i]));
        for (uint32_t i = fades; i < count; ++i)
            put(spanning<AniActionClip>(AniKindGrow, nodes[i]));
        doc->applyUndoStep(step);
        deleteStepActions(step); // the ids were free: nothing was replaced
    }
    ~AnimatedScene() { AniActionManager::instance()->clear(); }
};

void BM_PlayTick(benchmark::State &state)
{
    AnimatedScene scene;
    AniActionManager *doc = AniActionManager::instance();
    uint32_t t = 0;
    double total = 0, cpu = 0;
    int64_t n = 0;
    PhaseTimer timer;
    for (auto _ : state) {
        t = (t + 20) % 10000;
        timer.start();
        doc->applyAt(t);
        timer.stop(total, cpu);
        ++n;
    }
    state.counters["tick_ms"] = total / double(n);
    state.counters["tick_cpu_ms"] = cpu / double(n);
    state.counters["ratio_to_5ms"] = total / double(n) / 5.0;
    state.counters["cpu_ratio_to_5ms"] = cpu / double(n) / 5.0;
}
BENCHMARK(BM_PlayTick)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The tick from 1,000 to 100,000 animated elements: the cost per element
// should stay flat (at 100,000 at most 1.3 times that at 1,000 in the same
// run, wall and thread CPU time printed, wall judged); at 100,000 the goal
// is a 20 ms tick.
// Microseconds per element at 1,000 elements (wall, CPU), and the ratios
// of 100,000 to them, from the last (measuring) run of each.
double s_smallWall = 0, s_smallCpu = 0, s_wallRatio = 0, s_cpuRatio = 0;

void BM_PlayTickAtSize(benchmark::State &state)
{

    const auto count = uint32_t(state.range(0));
    AnimatedScene scene(count);
    AniActionManager *doc = AniActionManager::instance();
    uint32_t t = 0;
    double total = 0, cpu = 0;
    int64_t n = 0;
    PhaseTimer timer;
    for (auto _ : state) {
        t = (t + 20) % 10000;
        timer.start();
        doc->applyAt(t);
        timer.stop(total, cpu);
        ++n;
    }
    const double ms = total / double(n);
    state.counters["elements"] = count;
    state.counters["tick_ms"] = ms;
    state.counters["tick_cpu_ms"] = cpu / double(n);
    state.counters["us_per_element"] = ms * 1000.0 / count;
    state.counters["cpu_us_per_element"] = cpu / double(n) * 1000.0 / count;
    if (count == 1000) {
        s_smallWall = ms * 1000.0 / count;
        s_smallCpu = cpu / double(n) * 1000.0 / count;
    }
    if (count == 100000)
        state.counters["ratio_to_20ms"] = ms / 20.0;
    if (count == 100000 && s_smallWall > 0 && s_smallCpu > 0) {
        s_wallRatio = ms * 1000.0 / count / s_smallWall;
        s_cpuRatio = cpu / double(n) * 1000.0 / count / s_smallCpu;
        state.counters["per_element_ratio_to_1000"] = s_wallRatio;
    }
}
BENCHMARK(BM_PlayTickAtSize)->Arg(1000)->Arg(10000)->Arg(20000)->Arg(50000)->Arg(100000)
    ->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_UndoStepOf10000Actions(benchmark::State &state)
{
    AnimatedScene scene;
    AniActionManager *doc = AniActionManager::instance();
    std::vector<AniAction *> actions;
    for (AniAction *a : doc->allActions())
        if (a)
            actions.push_back(a);
    double record = 0, undo = 0, recordCpu = 0, undoCpu = 0;
    int64_t n = 0;
    PhaseTimer timer;
    for (auto _ : state) {
        // One merged edit touching every action: the step holds 10,000 copies.
        timer.start();
        doc->setUndoMerging(true);
        for (AniAction *a : doc->allActions())
            if (a)
                doc->recordUndo(a->id());
        doc->setUndoMerging(false);
        timer.stop(record, recordCpu);
        timer.start();
        doc->undoWithoutRedo();
        timer.stop(undo, undoCpu);
        ++n;
    }
    state.counters["record_ms"] = record / double(n);
    state.counters["record_cpu_ms"] = recordCpu / double(n);
    state.counters["undo_ms"] = undo / double(n);
    state.counters["undo_cpu_ms"] = undoCpu / double(n);
    state.counters["record_ratio_to_50ms"] = record / double(n) / 50.0;
    state.counters["undo_ratio_to_50ms"] = undo / double(n) / 50.0;
    state.counters["record_cpu_ratio_to_50ms"] = recordCpu / double(n) / 50.0;
    state.counters["undo_cpu_ratio_to_50ms"] = undoCpu / double(n) / 50.0;
}
BENCHMARK(BM_UndoStepOf10000Actions)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// 100,000 meshes in 25,000 element groups of 4 (merged), half of the
// groups under a placed parent (baked).
vgx::CRefPtr<GroupNodeAni> bigModel()
{
    vgx::CRefPtr<GroupNodeAni> root(new GroupNodeAni);
    for (int e = 0; e < 25000; ++e) {
        vgx::CRefPtr<GroupNodeAni> element(new GroupNodeAni);
        element->name = QString("E%1").arg(e, 6, 10, QChar('0'));
        if (e % 2)
            element->SetTransform(vgx::CMatrix4f::Translation({10, 0, 0}));
        for (int m = 0; m < 4; ++m) {
            vgx::CRefPtr<VisualNodeAni> mesh(new VisualNodeAni);
            mesh->name = QString("m%1").arg(m);
            mesh->AddRenderable(cubeRenderable(float(e % 100), float(m)));
            element->AddChild(mesh.get());
        }
        root->AddChild(element.get());
    }
    return root;
}

void BM_BuildSceneNodes(benchmark::State &state)
{
    double build = 0, copy = 0, buildCpu = 0, copyCpu = 0;
    int64_t n = 0;
    PhaseTimer timer;
    for (auto _ : state) {
        state.PauseTiming();
        auto model = bigModel();
        // The floor: every vertex array copied once.
        std::vector<std::vector<vgx::CVec3f>> copies;
        copies.reserve(100000);
        timer.start();
        for (int e = 0; e < model->NumChildren(); ++e) {
            auto *element = static_cast<vgx::CGroupNode *>(model->GetChild(e));
            for (int m = 0; m < element->NumChildren(); ++m) {
                auto *mesh = static_cast<vgx::CVisualNode *>(element->GetChild(m));
                const auto *r = static_cast<const vgx::CPrimitiveRenderable *>(mesh->GetRenderable(0));
                copies.push_back(r->GetVertexArray());
            }
        }
        timer.stop(copy, copyCpu);
        vgx::CRefPtr<vgx::CGroupNode> target(new vgx::CGroupNode);
        state.ResumeTiming();
        timer.start();
        auto nodes = AniActionManager::instance()->buildSceneNodes(model.get(), target.get());
        timer.stop(build, buildCpu);
        benchmark::DoNotOptimize(nodes.data());
        state.PauseTiming();
        nodes.clear();
        target = nullptr;
        model = nullptr;
        copies.clear();
        state.ResumeTiming();
        ++n;
    }
    state.counters["build_ms"] = build / double(n);
    state.counters["copy_ms"] = copy / double(n);
    state.counters["build_cpu_ms"] = buildCpu / double(n);
    state.counters["copy_cpu_ms"] = copyCpu / double(n);
    state.counters["ratio_to_copy"] = build / copy;
    state.counters["cpu_ratio_to_copy"] = buildCpu / copyCpu;
}
BENCHMARK(BM_BuildSceneNodes)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (s_wallRatio > 0)
        std::printf("play tick per element at 100,000 against 1,000 elements: ratio %.2f (goal <= 1.3, %s),"
                    " thread CPU time %.2f\n",
                    s_wallRatio, s_wallRatio <= 1.3 ? "met" : "not met", s_cpuRatio);
    return 0;
}
