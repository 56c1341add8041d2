// The dated series of a generated schedule against plain SQLite.
#include "SeriesFixture.h"

#include <SeriesDataSet.h>

#include <cmath>

using namespace quantitytest;
using namespace quantitydata;

namespace {

class SeriesOracleTest : public SeriesFixture
{
protected:
    // Generates, computes with the toolkit and returns both sides.
    void run(const SeriesSize &size, SeriesDays &mine, SeriesDays &oracle, QMap<int, double> &fees,
             QMap<int, double> &oracleFees)
    {
        // The data must be in the three databases before the toolkit computes, and both sides then
        // work from the same rows and the same first and last day.
        SeriesDataSet data(size, 63);
        data.generate(space->mainDb, space->consultDb, space->modelDb);
        PXMScheduleChartCalcToolkit kit;
        QVTTable all = table(kit, "ScheduleBQRes_All");
        QVTRecordList rows = QVTRecordList::create();
        for (const TaskDimension &t : data.taskDimensions()) {
            QVTRecord r = all.newRecord();
            r.setAsString("ScheduleID", QString::number(t.task));
            r.setAsInteger("DimensionID", t.dimension);
            r.setAsFloat("Quantity", t.quantity);
            rows.add(r);
        }
        // The per-task quantities have to be in this table before calcToDate, which spreads them
        // over the days.
        all.append(rows);
        kit.setDateRange(data.firstDay(), data.lastDay());
        kit.calcToDate(data.lastDay());
        mine = SeriesDataSet::readDaily(kit.model());
        oracle = SeriesDataSet::oracleDaily(space->modelDb, data.firstDay(), data.lastDay());
        const QVTTable f = table(kit, "ScheduleOtherFee");
        // Rows with OtherFeeID 0 hold the entity cost derived from tasks, not a fee, and would
        // inflate the sums.
        for (int i = 0; i < f.recordCount(); ++i)
            if (f.records(i).asUInt64("OtherFeeID") != 0)
                fees[f.records(i).asInteger("FeeType")] += f.records(i).asFloat("Amount");
        oracleFees = SeriesDataSet::oracleFees(space->modelDb, data.firstDay(), data.lastDay());
    }
};

double relative(double a, double b)
{
    // Dividing by the larger magnitude makes the result the same for either argument order: 99
    // against 100 gives 0.01. The tiny floor avoids 0/0 when both are zero.
    return std::fabs(a - b) / std::max({1e-300, std::fabs(a), std::fabs(b)});
}

TEST_F(SeriesOracleTest, ExactAmountsAgreeOnEveryDay)
{
    SeriesSize size;
    size.tasks = 100;
    SeriesDays mine, oracle;
    QMap<int, double> fees, oracleFees;
    run(size, mine, oracle, fees, oracleFees);
    // Two empty series would agree trivially, so the data must cover more than 100 days in each
    // half.
    ASSERT_GT(oracle.plan.size(), 100);
    ASSERT_GT(oracle.real.size(), 100);
    for (int half = 0; half < 2; ++half) {
        const auto &a = half ? mine.real : mine.plan;
        const auto &b = half ? oracle.real : oracle.plan;
        // With equal day sets, the loop over the oracle's days also covers the toolkit's.
        ASSERT_EQ(a.keys(), b.keys()) << "half " << half;
        for (auto it = b.cbegin(); it != b.cend(); ++it) {
            SCOPED_TRACE(it.key().toString(Qt::ISODate).toStdString());
            EXPECT_LE(relative(a.value(it.key()).amount, it->amount), 1e-9);
            const QMap<int, double> &dims = a.value(it.key()).dimensions;
            EXPECT_EQ(dims.keys(), it->dimensions.keys());
            for (auto d = it->dimensions.cbegin(); d != it->dimensions.cend(); ++d)
                EXPECT_LE(relative(dims.value(d.key()), d.value()), 1e-9);
        }
    }
    // Type 1 sums the planned fees and type 2 the real ones.
    for (int type : {1, 2})
        EXPECT_LE(relative(fees.value(type), oracleFees.value(type)), 1e-9);
}

TEST_F(SeriesOracleTest, YuanAmountsStayWithinSinglePrecision)
{
    SeriesSize size;
    size.tasks = 100;
    size.exact = false;
    SeriesDays mine, oracle;
    QMap<int, double> fees, oracleFees;
    run(size, mine, oracle, fees, oracleFees);
    double worst = 0.0;
    for (int half = 0; half < 2; ++half) {
        const auto &a = half ? mine.real : mine.plan;
        const auto &b = half ? oracle.real : oracle.plan;
        ASSERT_EQ(a.keys(), b.keys());
        for (auto it = b.cbegin(); it != b.cend(); ++it) {
            // The permitted difference grows with the tasks on the day. One unit is 2^-24, about
            // 6e-8, so a day with three tasks may differ by four units, about 2.4e-7.
            const double r = relative(a.value(it.key()).amount, it->amount);
            worst = std::max(worst, r / it->tasks);
            // each task's amount is rounded to single precision once, each
            // share and each partial sum once more
            EXPECT_LE(r, (it->tasks + 1) * std::ldexp(1.0, -24)) << it.key().toString(Qt::ISODate).toStdString();
        }
    }
    // This figure is printed for information; the pass or fail decision is made per day above.
    std::printf("largest per-day difference: %.3g relative per covering task\n", worst);
}

} // namespace
