// The item-tracking page constructed on a project with 200 plans (goal:
// 300 ms), next to its plan page alone on the same project. Each side runs
// several times, alternating, and is judged on the first page of the
// process and warm (the median of the pages after it), with met / not met.
#include "TrackBenchHelpers.h"

#include <BenchProject.h>
#include <BenchTiming.h>
#include <MatterTrack.h>
#include <TrackPlan.h>

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

// With the constants below this makes 50 plans per item and 1,000 components in all.
constexpr int kPlans = 200;
constexpr int kItems = 4;
constexpr int kComponentsPerPlan = 5;
// One first page and four warm ones for the median.
constexpr int kRuns = 5;
constexpr double kGoalMs = 300.0;

using trackbench::add;

void build()
{
    // The ids are kept because the plans refer to them. Procedures hang directly below their item
    // here, with no stage between.
    QList<quint64> items;
    for (int i = 0; i < kItems; ++i) {
        const quint64 item = add("craft_library", {{"name", QStringLiteral("事项%1").arg(i + 1)},
                                                   {"craft_type", QStringLiteral("TrackItem")},
                                                   {"order_no", i + 1}})
                                 .id64();
        for (int p = 0; p < 5; ++p)
            add("craft_library", {{"name", QStringLiteral("工序%1").arg(p + 1)},
                                  {"craft_type", QStringLiteral("Procedure")},
                                  {"parent_id", QVariant::fromValue(item)},
                                  {"order_no", p + 1}});
        items << item;
    }
    for (int i = 0; i < kPlans; ++i) {
        // Plans take the items in turn, so plans 0, 4 and 8 share the first item. Every third plan
        // is checked, 67 of the 200.
        const quint64 plan = add("matter_track", {{"name", QStringLiteral("跟踪计划%1").arg(i + 1)},
                                                  {"craft_id", QVariant::fromValue(items.at(i % kItems))},
                                                  {"order_no", i + 1},
                                                  {"is_checked", i % 3 == 0}})
                                 .id64();
        for (int c = 0; c < kComponentsPerPlan; ++c)
            add("matter_track_detail", {{"matter_track_id", QVariant::fromValue(plan)},
                                        {"name", QStringLiteral("构件%1").arg(c + 1)},
                                        {"order_no", c + 1}});
    }
}

// A template because the two makers return different widget types. make must return a widget
// created with new and without a parent, since it is deleted here.
template <class Make>
double timeOnce(Make make)
{
    QElapsedTimer t;
    t.start();
    {
        auto w = make();
        // Work the constructor posted to the event queue belongs to the cost of the page, so it
        // runs before the clock is read.
        QApplication::processEvents();
        const double ms = double(t.nsecsElapsed()) / 1e6;
        // Deleted after the reading, so destruction is not timed and no earlier page is alive when
        // the next one is built.
        delete w;
        return ms;
    }
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BenchProject project(QStringLiteral("trackpage"));
    if (!project.isOpen())
        return 1;
    build();
    benchtiming::Rounds page, plans;
    for (int run = 0; run < kRuns; ++run) {
        // The page comes before the plan page so that page.first is the first one in the process
        // and carries any one-time setup. The first TrackPlan time therefore follows a finished
        // MatterTrack page.
        page.add(timeOnce([] { return new MatterTrack; }));
        plans.add(timeOnce([] {
            auto *w = new TrackPlan;
            // init() is part of the maker, so it is inside the measured time.
            w->init();
            return w;
        }));
    }
    std::printf("plans: %d, components: %d\n", kPlans, kPlans * kComponentsPerPlan);
    benchtiming::printGoal("MatterTrack constructed, first in the process", page.first, kGoalMs);
    benchtiming::printGoal("MatterTrack constructed, warm", page.warm(), kGoalMs);
    // A page of 240 ms against a plan page of 120 ms prints as 2.00.
    std::printf("TrackPlan alone (not judged): first %.1f ms, warm %.1f ms; page / plan page warm %.2f\n", plans.first,
                plans.warm(), page.warm() / plans.warm());
    return 0;
}
