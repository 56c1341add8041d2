// Task amounts and the resource pre-calculation of the curves over the
// generated model of the quantity engine (10,000 tasks, 100,000 elements,
// 1,000,000 bill-scope rows, 40 dimensions) followed by a stale series over
// the three years. Prints the times, the total (goal: at most 10 s) and the
// longest gap between progress updates inside the three "资源预计算" stages
// (goal: at most 50 ms). No SQLite comparison of these two steps is made
// here: bench_quantity_series holds the series' oracle.
#include <BenchTiming.h>
#include <BillTotals.h>
#include <EdoIndex.h>
#include <EngineProgress.h>
#include <MessageBoxes.h>
#include <PXMScheduleChartCalcToolkit.h>
#include <QuantityDataSet.h>
#include <QuantityWorkspace.h>
#include <TaskAmounts.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace quantitydata;

namespace {

using benchtiming::timed;

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    setMessageBoxesUnattended(true);
    QTemporaryDir dir;
    QuantityWorkspace space(dir.filePath(QStringLiteral("model.db")));
    const double scale = argc > 1 ? std::max(0.001, QString::fromLocal8Bit(argv[1]).toDouble()) : 1.0;
    DataSetSize size;
    size.tasks = int(10000 * scale);
    size.elements = int(100000 * scale);
    size.bills = int(20000 * scale);
    size.days = 3 * 365 + 1;
    size.scopeRows = int(1000000 * scale);
    size.relateRows = int(1000000 * scale);
    QuantityDataSet data(size, 62);
    data.generate(space.mainDb, space.consultDb, space.modelDb, *space.manager);
    allEdoIndex().rebuildAllEdoIndex();
    QVTTable schedule = space.mainDb.findTable(QStringLiteral("schedule"));
    for (int i = 0; i < schedule.recordCount(); ++i)
        schedule.records(i).setAsInteger(QStringLiteral("relate_state"), 1 + i % 2);

    // fund curve: the task amounts
    const QVTRecordList tasks = schedule.createRecordList();
    const double amounts = timed([&] {
        TaskElementShares shares;
        ElementSet found, elements;
        collectTaskElementShares(tasks, shares, found);
        collectElementsWithChildren(found, elements, false);
        BillModelTotals totals;
        calcBillTotals(elements, totals);
        calcTaskAmounts(tasks, elements, totals, shares);
    });

    // resource curve: 40 member rows copied from resources
    PXMScheduleChartCalcToolkit kit;
    QVTTable dims = kit.model().findTable(QStringLiteral("DB"), QStringLiteral("Dimension"));
    QVTRecord group = dims.newRecord();
    dims.append(group);
    const QVTTable resources = space.consultDb.findTable(QStringLiteral("resource"));
    for (int i = 0; i < std::min(40, resources.recordCount()); ++i) {
        const QVTRecord r = resources.records(i);
        QVTRecord m = dims.newRecord();
        m.setAsUInt64(QStringLiteral("DimensionPID"), group.id64());
        m.setAsString(QStringLiteral("Code"), r.asString(QStringLiteral("code")));
        m.setAsInteger(QStringLiteral("Type"), r.asInteger(QStringLiteral("type")));
        m.setAsString(QStringLiteral("Name"), r.asString(QStringLiteral("name")));
        m.setAsString(QStringLiteral("Spec"), r.asString(QStringLiteral("specification")));
        m.setAsString(QStringLiteral("Unit"), r.asString(QStringLiteral("unit")));
        m.setAsFloat(QStringLiteral("MarketPrice"), r.asFloat(QStringLiteral("market_price")));
        dims.append(m);
    }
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
    kit.setDateRange(data.firstDay(), data.lastDay());
    const double series = timed([&] { kit.calcToDate(data.lastDay()); });

    const QVTTable bqAll = kit.model().findTable(QStringLiteral("DB"), QStringLiteral("ScheduleBQRes_All"));
    const QVTTable edoAll = kit.model().findTable(QStringLiteral("DB"), QStringLiteral("ScheduleEDORes_All"));
    std::printf("task amounts of %d tasks: %.0f ms\n", tasks.count(), amounts);
    std::printf("resource pre-calculation: %.0f ms (%d dimension rows, %d rebar/concrete rows)\n", preCalc,
                bqAll.recordCount(), edoAll.recordCount());
    std::printf("stale series over %d days: %.0f ms\n", size.days, series);
    std::printf("amounts and series together: %.0f ms (goal <= 10000)\n", amounts + preCalc + series);
    std::printf("longest gap between progress updates in the pre-calculation: %.1f ms at \"%s\" (goal <= 50)\n",
                double(longestGap) / 1e6, gapPrompt.toUtf8().constData());
    return 0;
}
