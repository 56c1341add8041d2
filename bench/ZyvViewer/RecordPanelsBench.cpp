// Times the disclosure panel over 20,000 integration records and the
// creator list's search over 5,000 users; medians of wall time, each ratio
// from the same run:
// - init, first screen (target <= 200 ms);
// - a filter change through the state list with the grid's refresh, the
//   link buttons and the paint (<= 100 ms), against the same setFilter and
//   count on a view of the table shown in a plain grid of the same layout
//   and size, refreshed and painted alike (ratio <= 1.5: what the panel adds
//   is the filter text, the selection reset and the buttons of the rows in
//   view); for reference also against a bare view that no grid shows;
// - a search keystroke with the list update and paint (<= 16 ms), and the
//   list's match over its entries against a hand loop over the precomputed
//   lower-case pinyin forms (ratio <= 1.5).
//   QT_QPA_PLATFORM=offscreen taskset -c 1 bench_zyvviewer_panels [records]
#include "BenchTiming.h"
#include "CustomComboBox.h"
#include "DisclosureManagerWgt.h"
#include "IntegrationTables.h"
#include "PinyinConverter.h"
#include "RotateButton.h"
#include "TableFixture.h"
#include "TransBackgroundTableView.h"

#include <QApplication>
#include <QDateTime>
#include <QLineEdit>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double once(const std::function<void()> &step)
{
    const auto a = Clock::now();
    step();
    return std::chrono::duration<double, std::milli>(Clock::now() - a).count();
}

double timedMs(int n, const std::function<void(int)> &step)
{
    std::vector<double> v;
    for (int i = 0; i < n; ++i)
        v.push_back(once([&] { step(i); }));
    return median(v);
}

// Steps measured in turns, so that a busy machine slows all of them alike;
// the median of each.
std::vector<double> interleaved(int n, const std::vector<std::function<void(int)>> &steps)
{
    std::vector<std::vector<double>> times(steps.size());
    for (int i = 0; i < n; ++i)
        for (size_t k = 0; k < steps.size(); ++k)
            times[k].push_back(once([&] { steps[k](i); }));
    std::vector<double> out;
    for (const auto &t : times)
        out.push_back(median(t));
    return out;
}

void report(const char *what, double ms, double target, double base = 0, double ratioTarget = 0)
{
    std::printf("%-34s %8.2f ms (goal <= %.0f ms: %s)", what, ms, target, benchtiming::verdict(ms <= target));
    if (base > 0)
        std::printf("  ratio %.2f (goal <= %.1f: %s)", ms / base, ratioTarget, benchtiming::verdict(ms / base <= ratioTarget));
    std::printf("\n");
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int records = argc > 1 ? std::max(100, std::atoi(argv[1])) : 20000;
    tabletest::Model m;
    QVTTable table = m.addTable("virtual_disclosure_integration",
                                {{"code", qdtString}, {"status", qdtInteger}, {"category_id", qdtUInt64},
                                 {"category_name", qdtString}, {"name", qdtString}, {"sys_create_time", qdtDateTime},
                                 {"plan_time", qdtDateTime}, {"real_time", qdtDateTime}, {"sys_creator_name", qdtString},
                                 {"remark", qdtString}, {"edo_name", qdtString}, {"target_id", qdtUInt64},
                                 {"edo_id", qdtString}});
    QVTTable cats = m.addTable("disclosure_category", {{"name", qdtString}});
    m.ready();
    for (int i = 1; i <= records; ++i)
        m.add(table, quint64(i), {{"code", QStringLiteral("JD-%1").arg(i)}, {"status", i % 3}, {"category_id", i % 7},
                                  {"sys_create_time", QDateTime(QDate(2024, 1, 1).addDays(i % 300), QTime(9, 0))},
                                  {"category_name", "模板"}, {"name", QStringLiteral("交底 %1").arg(i)},
                                  {"target_id", i}, {"edo_id", QString::number(i)}});
    setIntegrationTableSource([&](const QString &name) { return name == cats.name() ? cats : table; });

    DisclosureManagerWgt panel;
    panel.resize(1100, 700);
    panel.show();
    const double initMs = timedMs(1, [&](int) {
        panel.init();
        QCoreApplication::processEvents();
        panel.grab();
    });
    report("init, first screen", initMs, 200);

    // The same filters on a view shown by a plain grid of the panel's layout.
    ensureRecordPanelResources();
    TransBackgroundTableView grid;
    grid.initGrid(QStringLiteral(":/ZyvViewer/Res/KQZ/ZyvViewer/DisclosureManager.KQZ"));
    grid.setViews({table.createView(QString())});
    grid.resize(panel.tableView()->size());
    grid.show();
    QCoreApplication::processEvents();
    QVTView shown = grid.viewAt(0);
    QVTView bare = table.createView();
    int sink = 0;
    const std::vector<double> filters = interleaved(
        15, {[&](int i) {
                 panel.stateList()->choose(i % 3);
                 QCoreApplication::processEvents();
             },
             [&](int i) {
                 shown.setFilter(QStringLiteral("(status = %1)").arg(i % 3));
                 sink += shown.recordCount();
                 QCoreApplication::processEvents();
             },
             [&](int i) {
                 bare.setFilter(QStringLiteral("(status = %1)").arg(i % 3));
                 sink += bare.recordCount();
             }});
    const double panelFilter = filters[0], gridFilter = filters[1], engineFilter = filters[2];
    report("filter change (reset, links, paint)", panelFilter, 100, gridFilter, 1.5);
    std::printf("%-34s %8.2f ms  same filter on a shown grid\n", "", gridFilter);
    std::printf("%-34s %8.2f ms  same filter on a bare view (ratio %.2f, for reference)\n", "", engineFilter,
                panelFilter / engineFilter);

    CustomComboBox users;
    QStringList names;
    const QString given = QStringLiteral("伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚");
    const QString family = QStringLiteral("王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗");
    for (int i = 0; i < 5000; ++i)
        names << QString(family[i % family.size()]) + given[(i / 20) % given.size()] + given[(i / 7) % given.size()];
    users.setItems(names);
    users.setSearchVisible(true);
    users.show();
    users.showPopup();
    const PinyinConverter full(false, false, false, false);
    QStringList forms;
    for (const QString &n : names)
        forms << full.textToPinyin(n).toLower();
    const char *keys[] = {"w", "wa", "wan", "wang", "z", "zh", "zha", "zhang", "l", "li"};
    const double keystroke = timedMs(10, [&](int i) {
        users.searchLine()->setText(QString::fromLatin1(keys[i]));
        QCoreApplication::processEvents();
    });
    const std::vector<double> matching = interleaved(
        21, {[&](int i) { sink += users.search(QString::fromLatin1(keys[i % 10])).size(); },
             [&](int i) {
                 const QString q = QString::fromLatin1(keys[i % 10]);
                 for (const QString &f : forms)
                     sink += f.contains(q) ? 1 : 0;
             }});
    const double match = matching[0], loop = matching[1];
    report("search keystroke, 5000 users", keystroke, 16);
    std::printf("%-34s %8.3f ms  list match, ratio %.2f to a hand loop of %.3f ms (goal <= 1.5: %s)\n", "", match,
                match / loop, loop, benchtiming::verdict(match / loop <= 1.5));
    setIntegrationTableSource({});
    return sink < 0;
}
