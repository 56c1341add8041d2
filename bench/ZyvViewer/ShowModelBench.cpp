// The page's display of the schedule state on 100,000 elements against the
// viewer's own filter and transparency calls on the same id sets, and the
// derivation of the sets from 10,000 tasks. The page is judged on its first
// call (which derives the sets) and warm (the median of the calls after it),
// each with met / not met.
#include "BenchTiming.h"
#include "BuildFloorTreeWidget.h"
#include "Edo.h"
#include "EdoNode.h"
#include "ElementTypeTreeWidget.h"
#include "Global.h"
#include "MirelEdoManager.h"
#include "ModelViewer.h"
#include "ScheduleDisplaySets.h"
#include "ZyvViewer.h"
#include "ZyvViewerOverlay.h"
#include "ZyvViewerOverlayForm.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kElements = 100000;
constexpr int kFloors = 20;
constexpr int kTasks = 10000;
constexpr int kType = 1015;

using benchtiming::timed;
using benchtiming::verdict;

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Global::instance()->appDir = QCoreApplication::applicationDirPath() + "/";

    QSet<quint64> all;
    for (quint64 id = 1; id <= kElements; ++id) {
        auto *edo = new Edo(id, 1 + id % kFloors);
        edo->setTypeId(kType);
        MirelEdoManager::instance()->addEdo(edo);
        all.insert(id);
    }
    ZyvViewer page;
    ModelViewer *viewer = page.modelViewer();
    QHash<QString, ViewerBase::EdoNodeHash> nodes;
    for (const auto &floor : MirelEdoManager::instance()->getAllEdo())
        for (Edo *edo : floor)
            nodes[QStringLiteral("chunk")].insert(edo->ID(), new EdoNode(edo));
    viewer->loadNode(nodes);

    ZyvViewerOverlayForm *f = page.overlay()->form();
    QVector<TreeNodeData> floorLeaves;
    QSet<quint64> floors;
    for (int i = 1; i <= kFloors; ++i) {
        TreeNodeData n;
        n.id = i;
        n.text = QStringLiteral("F%1").arg(i);
        floorLeaves << n;
        floors << quint64(i);
    }
    f->m_buildFloorTree->buildTree(floorLeaves, Qt::Checked);
    TreeNodeData beam;
    beam.id = kType;
    beam.text = QStringLiteral("梁");
    f->m_elementTypeTree->buildTree({beam}, Qt::Checked);

    // The sets from 10,000 tasks of ten elements each, every third not started.
    QList<ScheduleTaskElements> tasks;
    for (int t = 0; t < kTasks; ++t) {
        ScheduleTaskElements task;
        task.started = t % 3 != 0;
        for (int e = 0; e < 10; ++e)
            task.elements << quint64(1 + (t * 10 + e) % (kElements / 2));
        tasks << task;
    }
    ScheduleDisplaySets sets;
    const double deriveMs = benchtiming::firstAndWarm(4, [&] { sets = deriveScheduleSets(all, tasks); }).warm;

    // The first call derives (no project here: every element is unlinked).
    benchtiming::Rounds pageMs, viewerMs;
    pageMs.add(timed([&] { QMetaObject::invokeMethod(&page, "slotCtrlShowModel"); }));
    const QSet<quint64> unlinked = page.unlinkedEdos();
    const QSet<quint64> notStarted = page.notStartedEdos();
    const QSet<quint64> types{kType};
    const auto viewerCalls = [&] {
        viewer->filterPrimary(floors, types, nullptr, true);
        viewer->clearAllTransparency();
        viewer->setTransparency(notStarted, 10);
        viewer->setTransparency(unlinked, 10);
    };
    viewerMs.add(timed(viewerCalls));
    // Taken in turns, so that neither side profits from the other's warm caches.
    for (int round = 0; round < 5; ++round) {
        pageMs.add(timed([&] { QMetaObject::invokeMethod(&page, "slotCtrlShowModel"); }));
        viewerMs.add(timed(viewerCalls));
    }

    std::printf("schedule sets from %d tasks over %d elements: %.2f ms warm (%d not started, %d unlinked; no goal of "
                "its own: the first call below includes it)\n",
                kTasks, kElements, deriveMs, int(sets.notStarted.size()), int(sets.unlinked.size()));
    std::printf("slotCtrlShowModel (\"未开始半透明\") on %d elements: first call (it derives) %.2f ms (goal <= 200 ms: "
                "%s), warm %.2f ms (goal <= 200 ms: %s)\n",
                kElements, pageMs.first, verdict(pageMs.first <= 200), pageMs.warm(), verdict(pageMs.warm() <= 200));
    benchtiming::printRatio("page / viewer's filterPrimary + setTransparency on the same sets", "page", pageMs, "viewer",
                            viewerMs, 1.5);
    return 0;
}
