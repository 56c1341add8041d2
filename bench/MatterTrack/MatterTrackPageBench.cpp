// The item-tracking page constructed on a project with 200 plans (goal:
// 300 ms), next to its plan page alone on the same project. Each side runs
// several times, alternating; the best times count, and the first page
// of the process is shown apart.
#include "TrackBenchHelpers.h"

#include <BenchProject.h>
#include <MatterTrack.h>
#include <TrackPlan.h>

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

constexpr int kPlans = 200;
constexpr int kItems = 4;
constexpr int kComponentsPerPlan = 5;
constexpr int kRuns = 5;
constexpr double kGoalMs = 300.0;

using trackbench::add;

void build()
{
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

template <class Make>
double timeOnce(Make make)
{
    QElapsedTimer t;
    t.start();
    {
        auto w = make();
        QApplication::processEvents();
        const double ms = double(t.nsecsElapsed()) / 1e6;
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
    double page = std::numeric_limits<double>::max(), plans = page, firstPage = 0;
    for (int run = 0; run < kRuns; ++run) {
        const double ms = timeOnce([] { return new MatterTrack; });
        if (run == 0)
            firstPage = ms;
        page = std::min(page, ms);
        plans = std::min(plans, timeOnce([] {
            auto *w = new TrackPlan;
            w->init();
            return w;
        }));
    }
    std::printf("plans: %d, components: %d\n", kPlans, kPlans * kComponentsPerPlan);
    std::printf("%-34s %9.1f ms  ratio to goal %.2f  (goal %.0f ms)\n", "MatterTrack constructed", page, page / kGoalMs,
                kGoalMs);
    std::printf("%-34s %9.1f ms  ratio to goal %.2f\n", "MatterTrack, first in the process", firstPage,
                firstPage / kGoalMs);
    std::printf("%-34s %9.1f ms  page / plan page %.2f\n", "TrackPlan alone", plans, page / plans);
    return 0;
}
