// The resource curve's summary list of the own-engine summaries: plan and
// real rows paired, running totals and differences per resource.
#include <PXMScheduleChartCalcToolkit.h>
#include <ResourceSummaryList.h>

#include <QStringList>
#include <QVTRecord.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// One row of the period summary as a test feeds it in; nodeType is 1 for plan and 2 for real.
struct SourceRow
{
    // A material name for resource type 1, otherwise a dimension ID written as digits.
    const char *key;
    int order;
    int nodeType;
    double value;
};

// "key|NodeText|PValue|PTotalValue|RValue|RTotalValue|Amount|TotalAmount",
// by Order and key.
QStringList summaryOf(int resType, std::initializer_list<SourceRow> source)
{
    PXMScheduleChartCalcToolkit kit;
    // The kind names the source table and the key column, so one helper serves both resource
    // types.
    const curves::ResourceSummaryKind kind = curves::resourceSummaryKind(resType);
    QVTTable t = kit.model().tableByName(kind.sourceTable);
    for (const SourceRow &s : source) {
        QVTRecord r = t.newRecord();
        if (resType == 1)
            r.setAsString(QStringLiteral("EDO"), QString::fromUtf8(s.key));
        else
            r.setAsInteger(QStringLiteral("DimensionID"), QString::fromUtf8(s.key).toInt());
        r.setAsInteger(QStringLiteral("Order"), s.order);
        // NodeText is simply the Order as text, which makes the expected strings easy to derive.
        r.setAsString(QStringLiteral("NodeText"), QString::number(s.order));
        r.setAsString(QStringLiteral("Unit"), QStringLiteral("u"));
        r.setAsInteger(QStringLiteral("NodeType"), s.nodeType);
        r.setAsFloat(QStringLiteral("Value"), s.value);
        t.append(r);
    }
    const QVTTable rows = curves::resourceSummaryRows(kit.model(), resType);
    QVector<QPair<QPair<int, QString>, QString>> out;
    // Starts below every Order used in the tests, so the first comparison holds.
    int lastOrder = 0;
    for (int i = 0; i < rows.recordCount(); ++i) {
        const QVTRecord r = rows.records(i);
        const int order = r.asInteger(QStringLiteral("Order"));
        EXPECT_LE(lastOrder, order); // sorted by Order
        lastOrder = order;
        QStringList cells{r.asString(kind.keyField), r.asString(QStringLiteral("NodeText"))};
        for (const char *f : {"PValue", "PTotalValue", "RValue", "RTotalValue", "Amount", "TotalAmount"})
            cells << QString::number(r.asFloat(QString::fromLatin1(f)));
        out.append({{order, cells.first()}, cells.join(QLatin1Char('|'))});
    }
    // The result is only checked to be ordered by Order; resources sharing a period are put in key
    // order here to give a fixed text to compare.
    std::stable_sort(out.begin(), out.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList texts;
    for (const auto &o : out)
        texts << o.second;
    return texts;
}

TEST(ResourceSummaryListTest, ModelResourcesPairedWithTotalsPerResource)
{
    // Differences are real minus plan. Rebar in 202402 has no plan, so PValue is 0 while its total
    // stays 10; real is 3 with total 4 + 3 = 7, giving 3 and 7 - 10 = -3. Concrete in 202403 lists
    // real before plan and is paired all the same.
    EXPECT_EQ(summaryOf(1, {{"钢筋", 202401, 1, 10},
                            {"钢筋", 202401, 2, 4},
                            {"混凝土", 202401, 1, 5}, // no real row
                            {"钢筋", 202402, 2, 3},   // no plan row
                            {"混凝土", 202403, 2, 1},
                            {"混凝土", 202403, 1, 2}}),
              QStringList({"混凝土|202401|5|5|0|0|-5|-5", "钢筋|202401|10|10|4|4|-6|-6", "钢筋|202402|0|10|3|7|3|-3",
                           "混凝土|202403|2|7|1|1|-1|-6"}));
}

TEST(ResourceSummaryListTest, BudgetResourcesKeepSeparateTotalsPerDimension)
{
    // Dimension 2 sits between the two periods of dimension 1 and must not disturb its total: 3 +
    // 1 = 4, not 11.
    EXPECT_EQ(summaryOf(2, {{"1", 202401, 1, 3}, {"1", 202401, 2, 1}, {"2", 202401, 1, 7}, {"1", 202402, 1, 1}}),
              QStringList({"1|202401|3|3|1|1|-2|-2", "2|202401|7|7|0|0|-7|-7", "1|202402|1|4|0|1|-1|-3"}));
    EXPECT_TRUE(summaryOf(2, {}).isEmpty());
    EXPECT_EQ(curves::resourceSummaryKind(1).gridFile, QStringLiteral("EDOResSummary.KQZ"));
    // Type 0 gets the dimension keys as well, so they are not tied to type 2 alone.
    EXPECT_EQ(curves::resourceSummaryKind(0).sortKeys, QStringLiteral("DimensionID;Order"));
}

} // namespace
