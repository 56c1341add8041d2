// Task amounts and the resource pre-calculation of the curves over the
// generated model of the quantity engine (10,000 tasks, 100,000 elements,
// 1,000,000 bill-scope rows, 40 dimensions), each against plain SQLite
// computing the same from the same data (schedule.amount per task; per-task
// dimension, rebar and concrete quantities), followed by a stale series over
// the three years. Prints both ratios (goal: at most 3), both agreement
// figures (goal: 1e-9 relative on every task), the total (goal: at most
// 10 s) and the longest gap between progress updates inside the three
// "资源预计算" stages (goal: at most 50 ms). bench_quantity_series holds the
// series' own oracle.
#include <BenchTiming.h>
#include <CurvesOracle.h>
#include <EdoIndex.h>
#include <EngineProgress.h>
#include <MessageBoxes.h>
#include <PXMScheduleChartCalcToolkit.h>
#include <QuantityBenchModel.h>

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

using namespace quantitydata;

namespace {

using benchtiming::timed;

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    setMessageBoxesUnattended(true);
    QuantityBenchModel model(argc, argv, 1.0, 3 * 365 + 1, 62);
    model.generate();
    QuantityWorkspace &space = model.space;
    allEdoIndex().rebuildAllEdoIndex();
    const QVTTable schedule = space.mainDb.findTable(QStringLiteral("schedule"));

    // fund curve: the task amounts
    const double amounts = timed([&] { calcScheduleAmounts(schedule); });
    QHash<quint64, double> amountOracle;
    const double amountsSql = timed([&] { amountOracle = oracleTaskAmounts(space.modelDb); });
    int amountsDiffering = 0;
    const double amountsDifference = largestRelativeDifference(readTaskAmounts(schedule), amountOracle, &amountsDiffering);

    // resource curve: 40 member rows copied from resources
    PXMScheduleChartCalcToolkit kit;
    const QVector<DimensionMember> members =
        addResourceMembers(kit.model().findTable(QStringLiteral("DB"), QStringLiteral("Dimension")),
                           space.consultDb.findTable(QStringLiteral("resource")), 40);
    QElapsedTimer clock;
    qint64 last = 0, longestGap = 0;
    QString gapPrompt;
    bool inStages = false;
    EngineProgress::setObserver([&](const QString &prompt, int value, int) {
        const qint64 now = clock.nsecsElapsed();
        if (prompt.startsWith(QStringLiteral("资源预计算")))
            inStages = value >= 0;
        if (inStages && now - last > longestGap) {
            longestGap = now - last;
            gapPrompt = prompt;
        }
        last = now;
    });
    clock.start();
    const double preCalc = timed([&] { kit.preCalcResources(); });
    EngineProgress::setObserver(nullptr);
    kit.setDateRange(model.data.firstDay(), model.data.lastDay());
    const double series = timed([&] { kit.calcToDate(model.data.lastDay()); });

    const QVTTable bqAll = kit.model().findTable(QStringLiteral("DB"), QStringLiteral("ScheduleBQRes_All"));
    const QVTTable edoAll = kit.model().findTable(QStringLiteral("DB"), QStringLiteral("ScheduleEDORes_All"));
    ResourceQuantities resourceOracle;
    const double preCalcSql = timed([&] { resourceOracle = oracleResourceQuantities(space.modelDb, members); });
    const ResourceQuantities engine = readResourceQuantities(bqAll, edoAll);
    int dimensionsDiffering = 0, rebarDiffering = 0, concreteDiffering = 0;
    const double dimensionsDifference =
        largestRelativeDifference(engine.dimensions, resourceOracle.dimensions, &dimensionsDiffering);
    const double rebarDifference = largestRelativeDifference(engine.rebar, resourceOracle.rebar, &rebarDiffering);
    const double concreteDifference =
        largestRelativeDifference(engine.concrete, resourceOracle.concrete, &concreteDiffering);

    std::printf("task amounts of %d tasks: %.0f ms, SQLite %.0f ms, ratio %.2f (goal <= 3: %s)\n", schedule.recordCount(),
                amounts, amountsSql, amounts / amountsSql, benchtiming::verdict(amounts / amountsSql <= 3));
    std::printf("task amounts: largest relative difference %.3g over %d tasks with an amount, %d beyond 1e-9"
                " (goal <= 1e-9 on every task: %s)\n",
                amountsDifference, amountOracle.size(), amountsDiffering, benchtiming::verdict(amountsDiffering == 0));
    std::printf("resource pre-calculation: %.0f ms, SQLite %.0f ms, ratio %.2f (goal <= 3: %s); %d dimension rows,"
                " %d rebar/concrete rows\n",
                preCalc, preCalcSql, preCalc / preCalcSql, benchtiming::verdict(preCalc / preCalcSql <= 3), bqAll.recordCount(),
                edoAll.recordCount());
    std::printf("resource quantities: largest relative difference %.3g (dimensions, %d keys), %.3g (rebar, %d tasks),"
                " %.3g (concrete, %d keys); %d beyond 1e-9 (goal <= 1e-9: %s)\n",
                dimensionsDifference, resourceOracle.dimensions.size(), rebarDifference, resourceOracle.rebar.size(),
                concreteDifference, resourceOracle.concrete.size(),
                dimensionsDiffering + rebarDiffering + concreteDiffering,
                benchtiming::verdict(dimensionsDiffering + rebarDiffering + concreteDiffering == 0));
    std::printf("stale series over %d days: %.0f ms\n", model.size.days, series);
    std::printf("amounts and series together: %.0f ms (goal <= 10000: %s)\n", amounts + preCalc + series,
                benchtiming::verdict(amounts + preCalc + series <= 10000));
    std::printf("longest gap between progress updates in the pre-calculation: %.1f ms at \"%s\" (goal <= 50: %s)\n",
                double(longestGap) / 1e6, gapPrompt.toUtf8().constData(), benchtiming::verdict(double(longestGap) / 1e6 <= 50));
    const bool agree = amountsDiffering + dimensionsDiffering + rebarDiffering + concreteDiffering == 0;
    std::printf(agree ? "all tasks agree with the SQLite oracle\n" : "FAILED: tasks differ from the SQLite oracle\n");
    return agree ? 0 : 1;

}
