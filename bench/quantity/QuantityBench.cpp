// The quantity engine over a generated model of 100,000 elements (10,000
// slices), 1,000,000 bill_scope_edo and bill_scope_relate rows, 20,000
// bill items and 10,000 tasks over three years, against plain SQLite doing
// the same work. Prints the times, the ratios (goals: bill totals at most
// 3 and at most 5 s; working days at most 2 and at most 1 s) and the
// longest gap between progress updates (goal: at most 50 ms), each with
// met / not met. Each side is judged twice: on its first call (the engine
// builds its indexes, SQLite reads its pages) and warm, the median of the
// rounds after it, so neither side's caches favour it. SQLite gets the
// covering indexes a SQLite user would give these two queries (statistics
// from ANALYZE make its planner choose a slower plan, so they are left out). SQLite is the oracle: a total or day count that differs fails
// the run.
#include <BenchTiming.h>
#include <BillTotals.h>
#include <EdoIndex.h>
#include <ElementSelection.h>
#include <EngineProgress.h>
#include <QuantityBenchModel.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using namespace quantitydata;

namespace {

using benchtiming::timed;
using benchtiming::verdict;

constexpr int kWarmRounds = 3;

using benchtiming::Rounds;

// The first and the warm figures of engine against SQLite, each beside the
// goals (ratio at most maxRatio, engine at most maxMs).
void printSide(const char *what, const Rounds &engine, const Rounds &sql, double maxRatio, double maxMs,
               const char *tail)
{
    auto one = [&](const char *when, double e, double q) {
        std::printf("%s, %s: engine %.0f ms, SQLite %.0f ms, ratio %.2f (goal <= %.0f: %s; engine <= %.0f ms: "
                    "%s); %s\n",
                    what, when, e, q, e / q, maxRatio, verdict(e / q <= maxRatio), maxMs, verdict(e <= maxMs), tail);
    };
    one("first call", engine.first, sql.first);
    one("warm (median of the later rounds)", engine.warm(), sql.warm());
}

bool agrees(double a, double b)
{
    return std::fabs(a - b) <= 1e-9 * std::max({1.0, std::fabs(a), std::fabs(b)});
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // an optional first argument scales the model (1 = the judged size)
    QuantityBenchModel model(argc, argv, 1.0, 3 * 365, 62);
    if (!model.isOpen())
        return 1;
    XSQLite::XSqlDatabase &modelDb = model.space.modelDb;
    const QuantityDataSet &data = model.data;
    const double generating = timed([&] { model.generate(); });
    allEdoIndex().rebuildAllEdoIndex();
    std::printf("generated in %.0f ms\n", generating);
    const double indexing = timed([&] {
        modelDb.Execute("CREATE INDEX bench_scope_edo_cover ON oracle_scope_edo"
                              " (scope_id, manual_flag, edo_id, bar_number, bar_quantity)");
        modelDb.Execute("CREATE INDEX bench_qty_cover ON oracle_qty (edo_id, code, value)");
        modelDb.Execute("CREATE INDEX bench_task_edo_cover ON oracle_task_edo (task_id, edo_id)");
    });
    std::printf("SQLite's covering indexes made in %.0f ms (not timed below)\n", indexing);

    QElapsedTimer clock;
    qint64 last = 0, longestGap = 0;
    int gapValue = 0, gapMaximum = 0, lastValue = 0, lastMaximum = 0;
    EngineProgress::setObserver([&](const QString &, int value, int maximum) {
        const qint64 now = clock.nsecsElapsed();
        if (now - last > longestGap) {
            longestGap = now - last;
            gapValue = value;
            gapMaximum = maximum;
        }
        last = now;
        lastValue = value;
        lastMaximum = maximum;
    });

    const ElementSet all = allEdoIndex();
    BillModelTotals totals;
    QHash<quint64, double> oracle;
    Rounds engineTotals, sqlTotals;
    for (int round = 0; round <= kWarmRounds; ++round) {
        totals.clear();
        clock.start();
        last = 0;
        engineTotals.add(timed([&] { calcBillTotals(all, totals); }));
        if (clock.nsecsElapsed() - last > longestGap) {
            longestGap = clock.nsecsElapsed() - last;
            gapValue = -2;
        }
        (void)lastValue;
        (void)lastMaximum;
        sqlTotals.add(timed([&] { oracle = QuantityDataSet::oracleBillTotals(modelDb); }));
    }
    EngineProgress::setObserver(nullptr);
    int wrong = 0;
    for (auto it = oracle.cbegin(); it != oracle.cend(); ++it)
        if (!totals.contains(it.key()) || !agrees(totals.value(it.key()), it.value()))
            ++wrong;
    for (auto it = totals.cbegin(); it != totals.cend(); ++it)
        if (!oracle.contains(it.key()) && it.value() != 0.0)
            ++wrong;

    ElementDaysMap days;
    QHash<quint64, DayCounts> expected;
    Rounds engineDays, sqlDays;
    for (int round = 0; round <= kWarmRounds; ++round) {
        days.clear();
        SegmentMultiMap segments;
        engineDays.add(timed([&] {
            elementsInDateRange(QVTRecordList(), days, segments, data.firstDay(), data.lastDay(), true);
        }));
        sqlDays.add(timed([&] {
            expected = QuantityDataSet::oracleWorkDays(modelDb, data.firstDay(), data.lastDay());
        }));
    }
    if (days.size() != expected.size())
        ++wrong;
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const ElementWorkDays w = days.value(it.key());
        if (w.daysInRange != it.value().daysInRange || w.totalDays != it.value().totalDays)
            ++wrong;
    }

    printSide("bill totals", engineTotals, sqlTotals, 3, 5000,
              (std::to_string(totals.size()) + " bill items").c_str());
    std::printf("longest gap between progress updates: %.1f ms (goal <= 50: %s), ending at step %d of %d\n",
                double(longestGap) / 1e6, verdict(double(longestGap) / 1e6 <= 50), gapValue, gapMaximum);
    printSide("working days", engineDays, sqlDays, 2, 1000, (std::to_string(days.size()) + " elements").c_str());
    if (wrong) {
        std::printf("FAILED: %d rows differ from the SQLite oracle\n", wrong);
        return 1;
    }
    std::printf("all rows agree with the SQLite oracle\n");
    return 0;
}
