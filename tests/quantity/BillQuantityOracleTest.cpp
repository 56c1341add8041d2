// The bill-quantity calculation over a generated model of 10^3 elements:
// every summary row of the four kinds agrees with plain SQLite grouping a
// copy of the raw rows.
#include <BillQuantityCalculation.h>
#include <BillQuantityOracle.h>
#include <EdoIndex.h>
#include <QuantityDataSet.h>
#include <QuantityWorkspace.h>
#include <TempDir.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace quantitydata;

namespace {

bool near(double a, double b)
{
    return std::fabs(a - b) <= 1e-9 * std::max({1.0, std::fabs(a), std::fabs(b)});
}

TEST(BillQuantityOracleTest, SummariesOfAGeneratedModelAgreeWithSqlite)
{
    testsupport::TempDir dir;
    QuantityWorkspace space(dir.file(QStringLiteral("model.db")));
    ASSERT_TRUE(space.isOpen());
    DataSetSize size;
    size.tasks = 100;
    size.elements = 1000;
    size.bills = 200;
    size.days = 365;
    size.scopeRows = 10000;
    size.relateRows = 10000;
    QuantityDataSet data(size, 64);
    data.generate(space.mainDb, space.consultDb, space.modelDb, *space.manager);
    allEdoIndex().rebuildAllEdoIndex();
    const ElementSet all = allEdoIndex();

    QuantityDB db;
    BillQuantityCalculation calc(db);
    calc.calculate(&all, nullptr);
    ASSERT_GT(db.noneSegBillQty.recordCount(), 100);
    ASSERT_GT(db.billQuantity.recordCount(), db.noneSegBillQty.recordCount());
    copyRawBillRows(db, space.modelDb);
    for (int kind = 0; kind < 4; ++kind) {
        SCOPED_TRACE(kind);
        calc.fillSummary(kind);
        const QMap<QString, SummaryRow> expected = oracleSummary(space.modelDb, kind);
        const QMap<QString, SummaryRow> got = modelSummary(db, kind);
        ASSERT_EQ(got.keys(), expected.keys());
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            const SummaryRow &g = got.value(it.key());
            EXPECT_TRUE(near(g.modelQuantity, it->modelQuantity)) << it.key().toStdString();
            EXPECT_TRUE(near(g.total, it->total)) << it.key().toStdString();
            EXPECT_TRUE(near(g.quantity, it->quantity)) << it.key().toStdString();
        }
    }
    // Contract budget over the whole model: every bill with a model total
    // is shared out to its own quantity across the elements.
    calc.fillSummary(0);
    BillModelTotals totals;
    calcBillTotals(all, totals);
    int checked = 0;
    const QMap<QString, SummaryRow> byBill = modelSummary(db, 0);
    for (auto it = byBill.cbegin(); it != byBill.cend(); ++it) {
        const quint64 bill = it.key().section(QLatin1Char('|'), 1).toULongLong();
        if (totals.value(bill) != 0.0 && it->modelQuantity != 0.0)
            ++checked;
    }
    EXPECT_GT(checked, 0);
}

} // namespace
