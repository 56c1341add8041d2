// Task amounts and the resource pre-calculation against plain SQL over a
// generated model of 100 tasks: every task's amount and every per-task
// dimension, rebar and concrete quantity agree to 1e-9.
#include <CurvesOracle.h>
#include <EdoIndex.h>
#include <PXMScheduleChartCalcToolkit.h>
#include <QuantityWorkspace.h>
#include <TempDir.h>

#include <gtest/gtest.h>

namespace {

using namespace quantitydata;

// Each test gets a fresh fixture, so each works on its own generated database and a result written
// by one test can't reach the other.
class CurvesOracleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        space = std::make_unique<QuantityWorkspace>(dir.file(QStringLiteral("model.db")));
        ASSERT_TRUE(space->isOpen());
        // A failed assertion in SetUp makes the framework skip the test body, so no test runs
        // against a workspace that did not open.
        DataSetSize size;
        size.tasks = 100;
        size.elements = 1000;
        size.bills = 200;
        size.days = 3 * 365 + 1;
        size.scopeRows = 10000;
        size.relateRows = 10000;
        QuantityDataSet data(size, 63);
        data.generate(space->mainDb, space->consultDb, space->modelDb, *space->manager);
        // Comes after the generation because the index shows only elements that existed at its
        // last rebuild.
        allEdoIndex().rebuildAllEdoIndex();
    }

    // The key type is left open so that task ids and the keys of the resource quantities share one
    // check. The difference is relative, so 1e-9 is as strict for large amounts as for small ones,
    // and the message adds how many keys differ.
    template <class K>
    static void expectAgreement(const QHash<K, double> &engine, const QHash<K, double> &oracle, const char *what)
    {
        int differing = 0;
        const double largest = largestRelativeDifference(engine, oracle, &differing);
        EXPECT_LE(largest, 1e-9) << what << ": " << differing << " keys differ";
    }

    // Declared before the workspace and therefore destroyed after it: the directory must outlast
    // the database opened inside it.
    testsupport::TempDir dir;
    std::unique_ptr<QuantityWorkspace> space;
};

TEST_F(CurvesOracleTest, TaskAmountsAgreeWithSql)
{
    const QVTTable schedule = space->mainDb.findTable(QStringLiteral("schedule"));
    // Writes its results into the schedule table, so it has to run before readTaskAmounts collects
    // them from there.
    calcScheduleAmounts(schedule);
    const QHash<quint64, double> oracle = oracleTaskAmounts(space->modelDb);
    // the data reaches priced tasks, no-model bills and measure costs
    ASSERT_GT(oracle.size(), 30);
    expectAgreement(readTaskAmounts(schedule), oracle, "schedule.amount");
}

TEST_F(CurvesOracleTest, ResourceQuantitiesAgreeWithSql)
{
    PXMScheduleChartCalcToolkit kit;
    // The returned members go to the oracle as well, so that both sides compute the same
    // dimensions. They must be in the Dimension table before the pre-calculation starts.
    const QVector<DimensionMember> members =
        addResourceMembers(kit.model().findTable(QStringLiteral("DB"), QStringLiteral("Dimension")),
                           space->consultDb.findTable(QStringLiteral("resource")), 40);
    kit.preCalcResources();
    // The engine's result is spread over two tables of the kit's own model and is gathered here
    // into the shape the oracle returns.
    const ResourceQuantities engine =
        readResourceQuantities(kit.model().findTable(QStringLiteral("DB"), QStringLiteral("ScheduleBQRes_All")),
                               kit.model().findTable(QStringLiteral("DB"), QStringLiteral("ScheduleEDORes_All")));
    const ResourceQuantities oracle = oracleResourceQuantities(space->modelDb, members);
    // An empty oracle would leave nothing to compare, so each of the three kinds must hold data
    // before the agreement counts.
    ASSERT_FALSE(oracle.dimensions.isEmpty());
    ASSERT_FALSE(oracle.rebar.isEmpty());
    ASSERT_FALSE(oracle.concrete.isEmpty());
    expectAgreement(engine.dimensions, oracle.dimensions, "dimension quantities");
    expectAgreement(engine.rebar, oracle.rebar, "rebar");
    expectAgreement(engine.concrete, oracle.concrete, "concrete");
}

} // namespace
