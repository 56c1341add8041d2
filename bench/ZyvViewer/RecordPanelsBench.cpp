// Times the disclosure panel over 20,000 integration records: the first
// screen of init (target <= 200 ms) and a filter change (<= 100 ms and
// <= 1.5x the engine's own setFilter with a count on the same view), and a
// search keystroke in a list of 5,000 users (<= 16 ms and <= 1.5x a plain
// loop over the precomputed lower-case pinyin forms). Medians of wall time.
//   QT_QPA_PLATFORM=offscreen bench_zyvviewer_panels [records]
#include "CustomComboBox.h"
#include "DisclosureManagerWgt.h"
#include "IntegrationTables.h"
#include "PinyinConverter.h"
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

double timedMs(int n, const std::function<void(int)> &step)
{
    std::vector<double> v;
    for (int i = 0; i < n; ++i) {
        const auto a = Clock::now();
        step(i);
        v.push_back(std::chrono::duration<double, std::milli>(Clock::now() - a).count());
    }
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void report(const char *what, double ms, double target, double base = 0, double ratioTarget = 0)
{
    std::printf("%-34s %8.2f ms (target <= %.0f ms)", what, ms, target);
    if (base > 0)
        std::printf("  ratio %.2f (target <= %.1f)", ms / base, ratioTarget);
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

    const double panelFilter = timedMs(9, [&](int i) {
        panel.stateList()->choose(i % 3);
        QCoreApplication::processEvents();
    });
    QVTView bare = table.createView();
    int sink = 0;
    const double engineFilter = timedMs(9, [&](int i) {
        bare.setFilter(QStringLiteral("(status = %1)").arg(i % 3));
        sink += bare.recordCount();
    });
    report("filter change (reset, links)", panelFilter, 100, engineFilter, 1.5);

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
    const double loop = timedMs(10, [&](int i) {
        const QString q = QString::fromLatin1(keys[i]);
        for (const QString &f : forms)
            sink += f.contains(q) ? 1 : 0;
    });
    report("search keystroke, 5000 users", keystroke, 16, loop, 1.5);
    setIntegrationTableSource({});
    return sink < 0;
}
