// The quantity engine over a generated model of 100,000 elements (10,000
// slices), 1,000,000 bill_scope_edo and bill_scope_relate rows, 20,000
// bill items and 10,000 tasks over three years, against plain SQLite doing
// the same work. Prints the times, the ratios (goals: bill totals at most
// 3 and at most 5 s; working days at most 2 and at most 1 s) and the
// longest gap between progress updates (goal: at most 50 ms). SQLite is
// the oracle: a total or day count that differs fails the run.
#include <BenchTiming.h>
#include <BillTotals.h>
#include <EdoIndex.h>
#include <ElementSelection.h>
#include <EngineProgress.h>
#include <QuantityDataSet.h>
#include <QuantityWorkspace.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

using namespace quantitydata;

namespace {

using benchtiming::timed;

bool agrees(double a, double b)
{
    return std::fabs(a - b) <= 1e-9 * std::max({1.0, std::fabs(a), std::fabs(b)});
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    QuantityWorkspace space(dir.filePath(QStringLiteral("model.db")));
    if (!space.isOpen()) {
        std::fprintf(stderr, "cannot create the model database\n");
        return 1;
    }
    // an optional first argument scales the model (1 = the judged size)
    const double scale = argc > 1 ? std::max(0.001, QString::fromLocal8Bit(argv[1]).toDouble()) : 1.0;
    DataSetSize size;
    size.tasks = int(10000 * scale);
    size.elements = int(100000 * scale);
    size.bills = int(20000 * scale);
    size.days = 3 * 365;
    size.scopeRows = int(1000000 * scale);
    size.relateRows = int(1000000 * scale);
    QuantityDataSet data(size, 62);
    const double generating = timed([&] { data.generate(space.mainDb, space.consultDb, space.modelDb, *space.manager); });
    allEdoIndex().rebuildAllEdoIndex();
    std::printf("generated in %.0f ms\n", generating);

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
    double engineTotals = 1e300, sqlTotals = 1e300;
    for (int round = 0; round < 2; ++round) {
        totals.clear();
        clock.start();
        last = 0;
        engineTotals = std::min(engineTotals, timed([&] { calcBillTotals(all, totals); }));
        if (clock.nsecsElapsed() - last > longestGap) {
            longestGap = clock.nsecsElapsed() - last;
            gapValue = -2;
        }
        (void)lastValue;
        (void)lastMaximum;
        sqlTotals = std::min(sqlTotals, timed([&] { oracle = QuantityDataSet::oracleBillTotals(space.modelDb); }));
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
    double engineDays = 1e300, sqlDays = 1e300;
    for (int round = 0; round < 2; ++round) {
        days.clear();
        SegmentMultiMap segments;
        engineDays = std::min(engineDays, timed([&] {
            elementsInDateRange(QVTRecordList(), days, segments, data.firstDay(), data.lastDay(), true);
        }));
        sqlDays = std::min(sqlDays, timed([&] {
            expected = QuantityDataSet::oracleWorkDays(space.modelDb, data.firstDay(), data.lastDay());
        }));
    }
    if (days.size() != expected.size())
        ++wrong;
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const ElementWorkDays w = days.value(it.key());
        if (w.daysInRange != it.value().daysInRange || w.totalDays != it.value().totalDays)
            ++wrong;
    }

    std::printf("bill totals: engine %.0f ms, SQLite %.0f ms, ratio %.2f (goal <= 3, <= 5000 ms); %d bill items\n",
                engineTotals, sqlTotals, engineTotals / sqlTotals, int(totals.size()));
    std::printf("longest gap between progress updates: %.1f ms (goal <= 50), ending at step %d of %d\n",
                double(longestGap) / 1e6, gapValue, gapMaximum);
    std::printf("working days: engine %.0f ms, SQLite %.0f ms, ratio %.2f (goal <= 2, <= 1000 ms); %d elements\n",
                engineDays, sqlDays, engineDays / sqlDays, int(days.size()));
    if (wrong) {
        std::printf("FAILED: %d rows differ from the SQLite oracle\n", wrong);
        return 1;
    }
    std::printf("all rows agree with the SQLite oracle\n");
    return 0;
}
