// The element tree of an animation whose model has 100,000 elements in 50
// groups (one of 10,000, the others of about 1,840), shown in its view:
//   load      load() of the tree until its first screen is painted (target 100 ms)
//   check     ticking, then unticking, the group of 10,000 as a click does (target 50 ms)
//   search    elementName() of the element found last (target 50 ms)
// Each prints "ratio", the mean time over the target (1 or less meets it),
// "wall_ms" and "cpu_ms" (the process's CPU time over the same span: on a
// loaded machine wall time also counts the waits for a core).
//   bench_elementtree            (offscreen unless QT_QPA_PLATFORM says otherwise)
#include <AniActionManager.h>
#include <NodeElementManager.h>
#include <NodeElementModel.h>
#include <NodeElementView.h>
#include <VisualNodeAni.h>

#include <json/json.h>

#include <QApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <utility>

using namespace QuillonModule;

namespace {

constexpr int kElements = 100000;
constexpr int kGroups = 50;
constexpr int kBigGroup = 10000;

struct Scene
{
    Scene()
    {
        AniNodeList nodes;
        nodes.reserve(kElements);
        for (uint32_t id = 0; id < uint32_t(kElements); ++id) {
            vgx::CRefPtr<VisualNodeAni> node(new VisualNodeAni);
            node->Tag().SetObjID(id);
            nodes.push_back(AniNodePtr(node.get()));
        }
        AniActionManager::instance()->rebuildNodeMap(nodes);
        Json::Value rows(Json::arrayValue);
        int next = 0;
        for (int g = 0; g < kGroups; ++g) {
            const int size = g == 0 ? kBigGroup : (kElements - kBigGroup) / (kGroups - 1) + (g == 1 ? 10 : 0);
            Json::Value group(Json::objectValue);
            group["id"] = Json::UInt64(1000000 + g);
            group["type"] = g == kGroups - 1 ? 2 : 1;
            group["name"] = "组" + std::to_string(g);
            Json::Value children(Json::arrayValue);
            for (int i = 0; i < size && next < kElements; ++i) {
                Json::Value child(Json::objectValue);
                child["id"] = Json::UInt64(next++);
                children.append(child);
            }
            group["children"] = children;
            rows.append(group);
        }
        document["ELEMENT_GROUPING"] = rows;
        view.resize(320, 700);
        view.show();
        QApplication::processEvents();
    }
    void load()
    {
        manager->load(1, document);
        view.viewport()->repaint();
        QApplication::processEvents();
    }
    NodeElementManager *manager = Singleton<NodeElementManager>::instance();
    Json::Value document{Json::objectValue};
    NodeElementView view;
};

// Made on first use, gone before the application.
std::unique_ptr<Scene> g_scene;

Scene &scene()
{
    if (!g_scene)
        g_scene = std::make_unique<Scene>();
    return *g_scene;
}

double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

template <class F, class Before>
void timed(benchmark::State &state, double targetMs, F &&f, Before &&before)
{
    double total = 0, cpu = 0;
    for (auto _ : state) {
        before();
        QElapsedTimer timer;
        const double cpuStart = cpuMs();
        timer.start();
        f();
        const double ms = timer.nsecsElapsed() / 1e6;
        cpu += cpuMs() - cpuStart;
        state.SetIterationTime(ms / 1000);
        total += ms;
    }
    const double n = double(state.iterations());
    state.counters["ratio"] = total / n / targetMs;
    state.counters["wall_ms"] = total / n;
    state.counters["cpu_ms"] = cpu / n;
}

template <class F>
void timed(benchmark::State &state, double targetMs, F &&f)
{
    timed(state, targetMs, std::forward<F>(f), [] {});
}

void BM_LoadToFirstScreen(benchmark::State &state)
{
    Scene &s = scene();
    // The workspace empties the tree when it closes an animation; the
    // opening of the next one is timed.
    timed(state, 100, [&] { s.load(); }, [&] {
        s.manager->clear();
        QApplication::processEvents();
    });
}
BENCHMARK(BM_LoadToFirstScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CheckGroupOf10000(benchmark::State &state)
{
    Scene &s = scene();
    s.load();
    QStandardItem *group = s.manager->model()->item(0);
    bool on = false;
    timed(state, 50, [&] {
        on = !on;
        // As a click on the check box does.
        s.manager->model()->setData(group->index(), on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
        s.view.viewport()->repaint();
    });
    state.counters["elements"] = group->rowCount();
}
BENCHMARK(BM_CheckGroupOf10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_NameSearchOverAllElements(benchmark::State &state)
{
    Scene &s = scene();
    s.load();
    QString name;
    timed(state, 50, [&] { name = s.manager->elementName(kElements - 1); });
    if (name.isEmpty())
        state.SkipWithError("the last element was not found");
}
BENCHMARK(BM_NameSearchOverAllElements)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    g_scene.reset();
    return 0;
}
