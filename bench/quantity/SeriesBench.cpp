// The curves' dated series of 10,000 tasks over three years (1,096 days,
// weekends, 20 holidays), 200 other fees and 40 dimensions: a stale
// calcToDate over the range against plain SQLite computing the same per-day
// amounts and dimension quantities (a days table, a work-day ordinal by
// window function, real ends by ordinal). Prints the ratio on the first
// round (a new toolkit, SQLite's first statement) and on the round after
// it (goal: at most 2, each with met / not met) and both agreement figures: amounts of w x k/256 agree to 1e-9 on
// every day; amounts in yuan and cents report their largest difference
// against (n + 1) x 2^-24 (n = tasks covering the day).
#include <BenchTiming.h>
#include <PXMScheduleChartCalcToolkit.h>
#include <QuantityWorkspace.h>
#include <SeriesDataSet.h>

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
using benchtiming::verdict;

double relative(double a, double b)
{
    return std::fabs(a - b) / std::max({1e-300, std::fabs(a), std::fabs(b)});
}

struct Pass
{
    benchtiming::Rounds toolkit, sqlite;
    double worstAmount = 0.0;   // relative
    double worstPerTask = 0.0;  // relative over the covering tasks + 1
    double worstQuantity = 0.0; // relative
    int missing = 0;            // days or dimensions on one side only
    int days = 0;
};

Pass runPass(const QString &dir, int tasks, bool exact)
{
    QuantityWorkspace space(dir + (exact ? "/exact.db" : "/yuan.db"));
    SeriesSize size;
    size.tasks = tasks;
    size.exact = exact;
    SeriesDataSet data(size, 63);
    data.generate(space.mainDb, space.consultDb, space.modelDb);
    Pass p;
    SeriesDays mine, oracle;
    for (int round = 0; round < 2; ++round) {
        PXMScheduleChartCalcToolkit kit;
        QVTTable all = kit.model().findTable("DB", "ScheduleBQRes_All");
        QVTRecordList rows = QVTRecordList::create();
        for (const TaskDimension &t : data.taskDimensions()) {
            QVTRecord r = all.newRecord();
            r.setAsString("ScheduleID", QString::number(t.task));
            r.setAsInteger("DimensionID", t.dimension);
            r.setAsFloat("Quantity", t.quantity);
            rows.add(r);
        }
        all.append(rows);
        kit.setDateRange(data.firstDay(), data.lastDay());
        p.toolkit.add(timed([&] { kit.calcToDate(data.lastDay()); }));
        mine = SeriesDataSet::readDaily(kit.model());
        p.sqlite.add(timed([&] { oracle = SeriesDataSet::oracleDaily(space.modelDb, data.firstDay(), data.lastDay()); }));
    }
    for (int half = 0; half < 2; ++half) {
        const auto &a = half ? mine.real : mine.plan;
        const auto &b = half ? oracle.real : oracle.plan;
        p.missing += std::abs(a.size() - b.size());
        for (auto it = b.cbegin(); it != b.cend(); ++it) {
            if (!a.contains(it.key())) {
                ++p.missing;
                continue;
            }
            ++p.days;
            const SeriesDay &m = a[it.key()];
            const double r = relative(m.amount, it->amount);
            p.worstAmount = std::max(p.worstAmount, r);
            p.worstPerTask = std::max(p.worstPerTask, r / (it->tasks + 1));
            if (m.dimensions.size() != it->dimensions.size())
                ++p.missing;
            for (auto d = it->dimensions.cbegin(); d != it->dimensions.cend(); ++d)
                p.worstQuantity = std::max(p.worstQuantity, relative(m.dimensions.value(d.key()), d.value()));
        }
    }
    return p;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const double scale = argc > 1 ? std::max(0.001, QString::fromLocal8Bit(argv[1]).toDouble()) : 1.0;
    const int tasks = std::max(10, int(10000 * scale));
    const Pass exact = runPass(dir.path(), tasks, true);
    const Pass yuan = runPass(dir.path(), tasks, false);
    const double u = std::ldexp(1.0, -24);
    std::printf("series of %d tasks over 1096 days, %d day rows:\n", tasks, exact.days);
    benchtiming::printRatio("  exact amounts", "toolkit", exact.toolkit, "SQLite", exact.sqlite, 2);
    std::printf("exact amounts: largest relative difference %.3g (amounts), %.3g (quantities) (goal <= 1e-9: %s)\n",
                exact.worstAmount, exact.worstQuantity, verdict(exact.worstAmount <= 1e-9 && exact.worstQuantity <= 1e-9));
    benchtiming::printRatio("  yuan amounts", "toolkit", yuan.toolkit, "SQLite", yuan.sqlite, 2);
    std::printf("yuan amounts: largest difference %.3g relative, %.3g of 2^-24 per covering task (+1) (goal <= 1: %s)\n",
                yuan.worstAmount, yuan.worstPerTask / u, verdict(yuan.worstPerTask <= u));
    const bool ok = exact.missing == 0 && yuan.missing == 0 && exact.worstAmount <= 1e-9 && exact.worstQuantity <= 1e-9 &&
                    yuan.worstPerTask <= u;
    std::printf(ok ? "all days agree with the SQLite oracle\n" : "FAILED: days differ from the SQLite oracle (%d, %d missing)\n",
                exact.missing, yuan.missing);
    return ok ? 0 : 1;
}
