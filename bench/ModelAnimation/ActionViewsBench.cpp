// Action editor views over a document of 2,000 actions with 20,000 key
// frames: filling the tree and the time line from the document's
// notifications against 200 ms, a time-line repaint after a scroll against
// 16 ms (one frame), and the share of both views in adding one action
// against 5 ms. Each line prints the measured time and its ratio to the
// budget (at most 1 passes).
#include "BenchTiming.h"
#include <AniAction.h>
#include <AniActionKinds.h>
#include <AniActionManager.h>
#include <AniObserver.h>
#include <CtrlTimerLine.h>
#include <CtrlTimerLinePlane.h>
#include <KeyFrameTreeView.h>

#include <QApplication>
#include <QScrollBar>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void report(const char *what, double ms, double budget)
{
    std::printf("%-44s %9.3f ms  budget %6.1f ms  ratio %.3f (%s)\n", what, ms, budget, ms / budget,
                benchtiming::verdict(ms <= budget));
    std::fflush(stdout);
}

// Forwards to a view and adds up the time the view spends.
class TimedObserver : public AniObserver
{
public:
    explicit TimedObserver(AniObserver *view) : m_view(view) {}
    void onEvent(AniEvent code, AniAction *action) override
    {
        const auto start = Clock::now();
        m_view->onEvent(code, action);
        ms += msSince(start);
    }
    double ms = 0;

private:
    AniObserver *m_view;
};

AniAction *newAction(const QString &name, uint32_t parent, int keyFrames, uint32_t start)
{
    auto *a = new AniAction(AniKindColor);
    a->setName(name);
    a->setParentId(parent);
    for (int k = 0; k < keyFrames; ++k)
        a->setKeyFrame(KeyFrame(start + uint32_t(k) * 500, Json::Value(Json::objectValue)));
    return a;
}

// 200 groups of 9 members: 2,000 actions, 1,800 of them with key frames,
// 20,000 key frames in all. Groups come before their members, as a stored
// document announces them.
std::vector<AniAction *> buildDocument(AniActionManager *doc)
{
    std::vector<AniAction *> order;
    int keys = 0, withKeys = 0;
    for (int g = 0; g < 200; ++g) {
        auto *group = new AniAction(AniKindPlain);
        group->setGroup(true);
        group->setName(QStringLiteral("组%1").arg(g));
        doc->addAction(group, false);
        order.push_back(group);
        for (int m = 0; m < 9; ++m) {
            // 11 or 12 key frames each, 20,000 over the 1,800 members.
            const int count = withKeys < 200 ? 12 : 11;
            AniAction *a = newAction(QStringLiteral("动作%1-%2").arg(g).arg(m), group->id(), count, uint32_t(m) * 1000);
            doc->addAction(a, false);
            order.push_back(a);
            keys += count;
            ++withKeys;
        }
    }
    std::printf("document: %zu actions, %d key frames\n", order.size(), keys);
    return order;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AniActionManager *doc = AniActionManager::instance();
    const std::vector<AniAction *> actions = buildDocument(doc);

    std::vector<double> fills;
    double lastTreeMs = 0, lastTimeLineMs = 0;
    for (int round = 0; round < 5; ++round) {
        auto tree = std::make_unique<KeyFrameTreeView>();
        auto timeLine = std::make_unique<CtrlTimerLine>();
        tree->resize(328, 600);
        timeLine->resize(900, 600);
        QObject::connect(tree.get(), &KeyFrameTreeView::sigItemCollapsed, timeLine.get(), &CtrlTimerLine::onCollapsed);
        tree->show();
        timeLine->show();
        app.processEvents();
        TimedObserver treeTimer(tree.get()), timeLineTimer(timeLine.get());
        const auto start = Clock::now();
        // As the document announces a loaded action: added, then changed.
        for (AniAction *a : actions) {
            treeTimer.onEvent(AniActionManager::EventAdded, a);
            timeLineTimer.onEvent(AniActionManager::EventAdded, a);
            treeTimer.onEvent(AniActionManager::EventChanged, a);
            timeLineTimer.onEvent(AniActionManager::EventChanged, a);
        }
        // Filled means shown: the pending layout and the first paint of both.
        app.processEvents();
        tree->repaint();
        timeLine->repaint();
        timeLine->plane()->repaint();
        fills.push_back(msSince(start));
        lastTreeMs = treeTimer.ms;
        lastTimeLineMs = timeLineTimer.ms;

        if (round == 4) {
            report("fill tree and time line (median of 5)", median(fills), 200);
            std::printf("  last round: tree %.1f ms, time line %.1f ms of notifications\n", lastTreeMs, lastTimeLineMs);

            std::vector<double> paints;
            QScrollBar *bar = tree->verticalScrollBar();
            QObject::connect(tree.get(), &KeyFrameTreeView::scrollContentsBySignal, timeLine.get(),
                             &CtrlTimerLine::scrollPlane);
            for (int i = 0; i < 50; ++i) {
                bar->setValue((i * 37) % std::max(1, bar->maximum()));
                const auto s = Clock::now();
                timeLine->plane()->repaint();
                paints.push_back(msSince(s));
            }
            report("time-line repaint after a scroll (median)", median(paints), 16);
            std::printf("  size: %zu actions, time line %dx%d\n", actions.size(), timeLine->width(),
                        timeLine->height());

            // The same with the scroll itself timed, on a time line of a
            // full-HD window.
            tree->resize(328, 1000);
            timeLine->resize(1600, 1000);
            app.processEvents();
            std::vector<double> scrolls;
            for (int i = 0; i < 50; ++i) {
                const auto s = Clock::now();
                bar->setValue((i * 37) % std::max(1, bar->maximum()));
                timeLine->plane()->repaint();
                scrolls.push_back(msSince(s));
            }
            report("scroll and time-line repaint, 1600x1000 (median)", median(scrolls), 16);
            tree->resize(328, 600);
            timeLine->resize(900, 600);
            app.processEvents();

            doc->addObserver(&treeTimer);
            doc->addObserver(&timeLineTimer);
            std::vector<double> adds, whole;
            for (int i = 0; i < 21; ++i) {
                treeTimer.ms = timeLineTimer.ms = 0;
                const uint32_t parent = actions[size_t(i % 200) * 10]->id();
                AniAction *a = newAction(QStringLiteral("新动作%1").arg(i), parent, 10, 0);
                const auto s = Clock::now();
                doc->addAction(a, true);
                whole.push_back(msSince(s));
                adds.push_back(treeTimer.ms + timeLineTimer.ms);
            }
            report("add one action: both views (median)", median(adds), 5);
            std::printf("  the whole addAction with its re-apply: %.3f ms (median)\n", median(whole));
            doc->removeObserver(&treeTimer);
            doc->removeObserver(&timeLineTimer);
        }
    }
    doc->clear();
    return 0;
}
