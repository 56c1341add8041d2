// The bill-quantity calculation over a generated model of 10^3 elements:
// every summary row of the four kinds agrees with plain SQLite grouping a
// copy of the raw rows, and the raw bill, resource and measure rows agree
// with SQL computing them from the model's tables.
#include <BillQuantityCalculation.h>
#include <BillQuantityOracle.h>
#include <EdoIndex.h>
#include <QuantityDataSet.h>
#include <QuantityWorkspace.h>
#include <TempDir.h>

#include <gtest/gtest.h>

#include <QSet>

#include <cmath>

using namespace quantitydata;

namespace {

bool near(double a, double b)
{
    return std::fabs(a - b) <= 1e-9 * std::max({1.0, std::fabs(a), std::fabs(b)});
}

void generate(QuantityWorkspace &space)
{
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
}

TEST(BillQuantityOracleTest, SummariesOfAGeneratedModelAgreeWithSqlite)
{
    testsupport::TempDir dir;
    QuantityWorkspace space(dir.file(QStringLiteral("model.db")));
    ASSERT_TRUE(space.isOpen());
    generate(space);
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

TEST(BillQuantityOracleTest, RawRowsOfAGeneratedModelAgreeWithSqlOverItsTables)
{
    testsupport::TempDir dir;
    QuantityWorkspace space(dir.file(QStringLiteral("model.db")));
    ASSERT_TRUE(space.isOpen());
    generate(space);
    // Segment rows beyond the generator's halves: slices whose sibling's row
    // is gone leave a remainder; a row without sliced_edo counts 1, so its
    // element's shares exceed 1, and it may meet a segment the element
    // already has; unsliced elements get a quarter in one segment.
    space.modelDb.Execute("DELETE FROM segment_edo WHERE id % 5 = 0");
    space.modelDb.Execute("INSERT INTO segment_edo (edo_id, segment_id, sliced_edo_id)"
                          " SELECT edo_id, 4, 0 FROM segment_edo WHERE id % 7 = 0");
    space.modelDb.Execute("INSERT INTO segment_edo (edo_id, segment_id, sliced_edo_id)"
                          " SELECT e.id, 1 + e.id % 9, (SELECT MIN(id) FROM sliced_edo WHERE edo_volume_percent = 0.25)"
                          " FROM edo e WHERE e.id % 13 = 1 AND e.id NOT IN (SELECT edo_id FROM segment_edo)");
    const ElementSet all = allEdoIndex();

    QuantityDB db;
    BillQuantityCalculation calc(db);
    // the generator's summable codes (oracle_summable)
    calc.summableKeys = QStringList{QStringLiteral("1001--V"), QStringLiteral("1002--S")};
    calc.calculate(&all, nullptr);
    const RawEntries expected = oracleRawEntries(space.modelDb);
    const RawEntries got = modelRawEntries(db);
    // what the fixture reaches: several segments and floors, entries with
    // and without a model total, mixtures and measure items in both sets
    QSet<QString> segments, floors;
    int entries = 0, zero = 0;
    for (auto it = expected.bills.cbegin(); it != expected.bills.cend(); ++it) {
        segments.insert(it.key().section(QLatin1Char('|'), 2, 2));
        floors.insert(it.key().section(QLatin1Char('|'), 3, 3));
        entries += it->entries;
        zero += it->modelQuantity == 0.0 ? 1 : 0;
    }
    EXPECT_GE(segments.size(), 5);
    EXPECT_EQ(floors.size(), 20);
    EXPECT_GT(zero, 0);
    EXPECT_GT(entries, expected.bills.size());
    int several = 0, components = 0;
    for (auto it = expected.resources.cbegin(); it != expected.resources.cend(); ++it) {
        several += it->size() > 1 ? 1 : 0;
        components += it.key().section(QLatin1Char('|'), 5, 5) != it.key().section(QLatin1Char('|'), 6, 6) ? 1 : 0;
    }
    EXPECT_GT(several, 0);
    EXPECT_GT(components, 0);
    EXPECT_GE(expected.measures.size(), 4);
    EXPECT_EQ(got.bills.size(), expected.bills.size());
    EXPECT_EQ(got.resources.size(), expected.resources.size());
    EXPECT_EQ(got.measures.size(), expected.measures.size());
    const QStringList differences = rawEntryDifferences(expected, got);
    EXPECT_TRUE(differences.isEmpty()) << differences.size() << " differences, the first: "
                                        << differences.mid(0, 10).join(QLatin1Char('\n')).toStdString();
}

} // namespace
