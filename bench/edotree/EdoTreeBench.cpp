// The element tree over 10,000 elements (4 floors x 25 types x 100):
// building and showing it with its first screen filled, mirroring a
// selection into a type not filled yet, and selecting a whole floor.
//   xvfb-run -a bench_edotree
#include "EdoTreeFixture.h"
#include "EdoTreeView.h"
#include "TreeDataModel.h"

#include <QApplication>
#include <QTreeView>
#include <benchmark/benchmark.h>

namespace {

// The ids 1 to 25 stand for the 25 types that addGrid is asked for in ShownTree.
QSet<UINT64> allTypes()
{
    QSet<UINT64> types;
    for (UINT64 t = 1; t <= 25; ++t)
        types.insert(t);
    return types;
}

// The scene is declared before the tree, so it is built first and outlives the view that shows its
// elements.
struct ShownTree
{
    ShownTree()
    {
        scene.addGrid(4, 25, 100);
        tree.resize(320, 600);
        tree.show();
        // Handles the pending show and layout events now, so that they do not fall into the first
        // timed iteration.
        QApplication::processEvents();
    }
    void rebuild()
    {
        tree.showFloorElementTypes({1, 2, 3, 4}, allTypes());
        // repaint() paints at once, whereas update() would only queue it, so the painting belongs
        // to the measured rebuild.
        tree.treeView()->viewport()->repaint();
        QApplication::processEvents(); // fills the types on screen
    }
    edotreetest::Scene scene;
    EdoTreeView tree;
};

void BM_BuildAndFillFirstScreen(benchmark::State &state)
{
    ShownTree shown;
    for (auto _ : state)
        shown.rebuild();
}
BENCHMARK(BM_BuildAndFillFirstScreen)->Unit(benchmark::kMillisecond);

void BM_SelectElementOfUnfilledType(benchmark::State &state)
{
    ShownTree shown;
    // 4250050: floor 4, type 25, element 50. Being in the last type of the last floor, it lies far
    // below the first screen.
    const quint64 id = 4 * 1000000 + 25 * 10000 + 50;
    const QHash<EDOID, Edo *> edos{{id, shown.scene.manager.getEdo(4, id)}};
    for (auto _ : state) {
        state.PauseTiming();
        // The selection of the previous iteration filled the type, so the tree is rebuilt, off the
        // clock, before each one.
        shown.rebuild();
        state.ResumeTiming();
        shown.tree.selectEdos(edos);
    }
}
BENCHMARK(BM_SelectElementOfUnfilledType)->Unit(benchmark::kMillisecond);

void BM_SelectFloor(benchmark::State &state)
{
    ShownTree shown;
    shown.rebuild();
    const TreeDataModel *model = shown.tree.model();
    // The first child of the first top-level row, whose elements are reported under floor 1 below.
    const QModelIndex floor = model->index(0, 0, model->index(0, 0));
    QItemSelectionModel *selection = shown.tree.treeView()->selectionModel();
    qsizetype reported = 0;
    QObject::connect(&shown.tree, &EdoTreeView::sigSelectedEDOIds,
                     [&reported](const FloorEdoIds &edos) {
                         // Clearing the selection reports an empty set, which must not overwrite
                         // the count.
                         if (!edos.isEmpty())
                             reported = edos.value(1).size();
                     });
    for (auto _ : state) {
        selection->select(floor, QItemSelectionModel::ClearAndSelect);
        // Without clearing, the next select would find the floor already selected and have nothing
        // to change.
        selection->clearSelection();
    }
    state.counters["elements"] = double(reported);
}
BENCHMARK(BM_SelectFloor)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
