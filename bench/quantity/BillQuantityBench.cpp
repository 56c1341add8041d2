// The bill-quantity calculation over a generated model of 100,000 elements
// (slices over flow segments, 20 floors in 4 buildings), 1,000,000 relation
// rows and the no-model bills of the generator. Prints the time of
// calculate + fillSummary by bill item, the longest gap between progress
// updates (goal <= 50 ms), the agreement of every row of the four summary
// kinds with SQLite grouping a copy of the raw rows (the run fails on a
// difference), and the ratio of switching among the four kinds against
// SQLite running the same GROUP BY on that copy (goal <= 2, <= 1 s).
#include <BenchTiming.h>
#include <BillQuantityCalculation.h>
#include <BillQuantityOracle.h>
#include <EdoIndex.h>
#include <EngineProgress.h>
#include <QuantityBenchModel.h>

#include <QApplication>
#include <QElapsedTimer>

#include <malloc.h>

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
    QApplication app(argc, argv);
    // an optional first argument scales the model (1 = the judged size)
    QuantityBenchModel model(argc, argv, 1.0, 3 * 365, 64);
    if (!model.isOpen())
        return 1;
    model.generate();
    XSQLite::XSqlDatabase &modelDb = model.space.modelDb;
    allEdoIndex().rebuildAllEdoIndex();
    const ElementSet all = allEdoIndex();
    std::printf("elements %d\n", int(all.size()));

    QuantityDB db;
    BillQuantityCalculation calc(db);
    // the generator's summable codes (oracle_summable)
    calc.summableKeys = QStringList{QStringLiteral("1001--V"), QStringLiteral("1002--S")};
    QElapsedTimer clock;
    qint64 last = 0, longestGap = 0;
    QString gapPrompt, lastPrompt;
    int gapValue = 0, lastValue = 0;
    EngineProgress::setObserver([&](const QString &prompt, int value, int) {
        const qint64 now = clock.nsecsElapsed();
        if (now - last > longestGap) {
            longestGap = now - last;
            gapPrompt = lastPrompt + QStringLiteral(" -> ") + prompt;
            gapValue = lastValue;
        }
        last = now;
        lastPrompt = prompt;
        lastValue = value;
    });
    clock.start();
    const double calcMs = timed([&] {
        calc.calculate(&all, nullptr);
        calc.fillSummary(0);
    });
    EngineProgress::setObserver(nullptr);
    std::printf("calculate + fillSummary(0): %.0f ms (goal <= 10000: %s)\n", calcMs, benchtiming::verdict(calcMs <= 10000));
    std::printf("longest gap between progress updates: %.1f ms after \"%s\" at %d (goal <= 50: %s)\n",
                double(longestGap) / 1e6, gapPrompt.toUtf8().constData(), gapValue,
                benchtiming::verdict(double(longestGap) / 1e6 <= 50));
    std::printf("raw rows: BillQuantity %d, NoneSegBillQty %d, ResQuantity %d\n", db.billQuantity.recordCount(),
                db.noneSegBillQty.recordCount(), db.resQuantity.recordCount());
    RawEntries expectedRows;
    const double rowsMs = timed([&] { expectedRows = oracleBillRows(modelDb); });
    std::printf("SQLite computing the bill rows from the tables: %.0f ms, ratio %.2f (goal <= 3: %s)\n", rowsMs,
                rowsMs > 0 ? calcMs / rowsMs : 0.0, benchtiming::verdict(rowsMs > 0 && calcMs / rowsMs <= 3));
    oracleResourcesAndMeasures(modelDb, expectedRows);
    const QStringList rawDifferences = rawEntryDifferences(expectedRows, modelRawEntries(db));
    std::printf("raw rows against that SQL: %d bill groups, %d resource rows, %d measure rows, %d differences\n",
                int(expectedRows.bills.size()), int(expectedRows.resources.size()), int(expectedRows.measures.size()),
                int(rawDifferences.size()));
    for (const QString &d : rawDifferences.mid(0, 5))
        std::printf("  %s\n", d.toUtf8().constData());

    copyRawBillRows(db, modelDb);
    double engineMs = 0, sqliteMs = 0;
    int mismatches = 0, rows = 0;
    for (int kind = 0; kind < 4; ++kind) {
        // The comparison's maps of the kind before are freed in many small
        // blocks; the heap is tidied of them before each timed side, so that
        // neither side pays for the other's or the comparison's garbage.
        malloc_trim(0);
        engineMs += timed([&] { calc.fillSummary(kind); });
        QMap<QString, SummaryRow> expected;
        malloc_trim(0);
        sqliteMs += timed([&] { expected = oracleSummary(modelDb, kind); });
        const QMap<QString, SummaryRow> got = modelSummary(db, kind);
        if (got.keys() != expected.keys())
            ++mismatches;
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            ++rows;
            const SummaryRow g = got.value(it.key());
            if (!agrees(g.modelQuantity, it->modelQuantity) || !agrees(g.total, it->total)
                || !agrees(g.quantity, it->quantity))
                ++mismatches;
        }
    }
    std::printf("switching the four summary kinds: engine %.0f ms, SQLite %.0f ms, ratio %.2f (goal <= 2: %s, <= 1000 ms: "
                "%s)\n",
                engineMs, sqliteMs, sqliteMs > 0 ? engineMs / sqliteMs : 0.0,
                benchtiming::verdict(sqliteMs > 0 && engineMs / sqliteMs <= 2), benchtiming::verdict(engineMs <= 1000));
    std::printf("agreement with SQLite: %d rows, %d differences\n", rows, mismatches);
    return mismatches == 0 && rawDifferences.isEmpty() ? 0 : 1;
}
