// The engine against plain SQL over a generated model: bill totals and the
// working days of a date range agree on every row.
#include <BillTotals.h>
#include <EdoIndex.h>
#include <ElementSelection.h>
#include <QuantityDataSet.h>
#include <QuantityWorkspace.h>
#include <TempDir.h>

#include <cmath>
#include <gtest/gtest.h>

namespace {

using namespace quantitydata;

bool agrees(double a, double b)
{
    return std::fabs(a - b) <= 1e-9 * std::max({1.0, std::fabs(a), std::fabs(b)});
}

TEST(QuantityOracleTest, GeneratedModelAgreesWithSql)
{
    testsupport::TempDir dir;
    QuantityWorkspace space(dir.file(QStringLiteral("model.db")));
    ASSERT_TRUE(space.isOpen());
    DataSetSize size;
    size.tasks = 100;
    size.elements = 1000;
    size.bills = 200;
    size.days = 3 * 365;
    size.scopeRows = 10000;
    size.relateRows = 10000;
    QuantityDataSet data(size, 62);
    data.generate(space.mainDb, space.consultDb, space.modelDb, *space.manager);
    allEdoIndex().rebuildAllEdoIndex();

    const ElementSet all = allEdoIndex();
    BillModelTotals totals;
    calcBillTotals(all, totals);
    const QHash<quint64, double> oracle = QuantityDataSet::oracleBillTotals(space.modelDb);
    ASSERT_GT(oracle.size(), 100);
    for (auto it = oracle.cbegin(); it != oracle.cend(); ++it) {
        ASSERT_TRUE(totals.contains(it.key())) << it.key();
        EXPECT_TRUE(agrees(totals.value(it.key()), it.value())) << it.key() << ": " << totals.value(it.key()) << " vs " << it.value();
    }
    for (auto it = totals.cbegin(); it != totals.cend(); ++it) {
        if (!oracle.contains(it.key())) {
            EXPECT_EQ(it.value(), 0.0) << it.key();
        }
    }

    // a small set takes the lookups per element and per bill item; its
    // totals still count every element of the scopes it reaches
    ElementSet few;
    for (auto it = all.cbegin(); it != all.cend() && few.size() < 30; ++it)
        few.insert(it.key(), it.value());
    BillModelTotals fewTotals;
    forgetBillTotals(); // summed again, not taken from the call above
    calcBillTotals(few, fewTotals);
    ASSERT_FALSE(fewTotals.isEmpty());
    for (auto it = fewTotals.cbegin(); it != fewTotals.cend(); ++it)
        EXPECT_TRUE(agrees(it.value(), oracle.value(it.key()))) << it.key();

    ElementDaysMap days;
    SegmentMultiMap segments;
    elementsInDateRange(QVTRecordList(), days, segments, data.firstDay(), data.lastDay(), true);
    const QHash<quint64, DayCounts> expected = QuantityDataSet::oracleWorkDays(space.modelDb, data.firstDay(), data.lastDay());
    ASSERT_GT(expected.size(), 500);
    EXPECT_EQ(days.size(), expected.size());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        ASSERT_TRUE(days.contains(it.key())) << it.key();
        EXPECT_EQ(days.value(it.key()).daysInRange, it.value().daysInRange) << it.key();
        EXPECT_EQ(days.value(it.key()).totalDays, it.value().totalDays) << it.key();
    }
    // a range inside the three years cuts the windows
    const QDate from = data.firstDay().addDays(200), to = data.firstDay().addDays(260);
    ElementDaysMap part;
    elementsInDateRange(QVTRecordList(), part, segments, from, to, true);
    const QHash<quint64, DayCounts> partExpected = QuantityDataSet::oracleWorkDays(space.modelDb, from, to);
    EXPECT_EQ(part.size(), partExpected.size());
    for (auto it = partExpected.cbegin(); it != partExpected.cend(); ++it) {
        EXPECT_EQ(part.value(it.key()).daysInRange, it.value().daysInRange) << it.key();
        EXPECT_EQ(part.value(it.key()).totalDays, it.value().totalDays) << it.key();
    }
}

} // namespace
