// The resource curve's own-engine summaries: zero rows per calculated row,
// the budget type rule, rebar in t, running totals and the gap points of a
// kind missing in a period, through the table engine's statements.
#include <PXMScheduleChartCalcToolkit.h>
#include <QVTDates.h>
#include <ResourcePeriodSummary.h>

#include <QStringList>
#include <QVTRecord.h>

#include <gtest/gtest.h>

using namespace curves;

namespace {

// Each test runs on a fixture object of its own, so rows written by one test never reach another.
// The upper helpers write source rows; rows() and drawn() flatten a summary table or the drawn
// series into strings, so one comparison covers order, text and values together.
class ResourcePeriodSummaryTest : public ::testing::Test
{
protected:
    // Tests append to, clear and edit rows through this temporary, so they count on it referring
    // to the model's own table and not to a copy.
    QVTTable table(const char *name) { return kit.model().tableByName(QString::fromLatin1(name)); }

    // The prefix p picks the field set: "P" for the plan date, "R" for the real one.
    void writeDate(QVTRecord &r, const QString &p, const QDate &d)
    {
        r.setAsBoolean(p == QLatin1String("P") ? QStringLiteral("IsHasPlanDate") : QStringLiteral("IsHasRealDate"), true);
        r.setAsFloat(p + QStringLiteral("Date"), qvt::dateToDayNumber(d));
        // Year is the calendar year while Week is the ISO week number, and the two can disagree
        // around New Year: 2019-12-30 is stored as year 2019, week 1.
        r.setAsInteger(p + QStringLiteral("Year"), d.year());
        r.setAsInteger(p + QStringLiteral("Week"), d.weekNumber());
        r.setAsInteger(p + QStringLiteral("Month"), d.month());
        r.setAsInteger(p + QStringLiteral("Day"), d.day());
    }
    // A calculated row with a plan date, a real date or both.
    qint64 info(const char *plan, const char *real = nullptr, bool calced = true)
    {
        QVTTable t = table("ScheduleInfo");
        QVTRecord r = t.newRecord();
        r.setAsBoolean(QStringLiteral("IsCalced"), calced);
        // Both flags start as an explicit false; writeDate then raises the one whose date is
        // given.
        r.setAsBoolean(QStringLiteral("IsHasPlanDate"), false);
        r.setAsBoolean(QStringLiteral("IsHasRealDate"), false);
        if (plan)
            writeDate(r, QStringLiteral("P"), QDate::fromString(QLatin1String(plan), Qt::ISODate));
        if (real)
            writeDate(r, QStringLiteral("R"), QDate::fromString(QLatin1String(real), Qt::ISODate));
        t.append(r);
        // The ID is what budget() and material() store to tie a quantity to this row.
        return r.asInt64(QStringLiteral("ScheduleInfoID"));
    }
    // A parent of 0 makes a group, measured in t and without DimensionPID; any other parent makes
    // a member in kg. The differing units let a test tell whose unit a summary took.
    qint64 dimension(const QString &name, qint64 parent, int budgetType = 0, quint32 color = 0xff0000ffu)
    {
        QVTTable t = table("Dimension");
        QVTRecord r = t.newRecord();
        r.setAsString(QStringLiteral("Name"), name);
        r.setAsString(QStringLiteral("Unit"), parent ? QStringLiteral("kg") : QStringLiteral("t"));
        if (parent)
            r.setAsInt64(QStringLiteral("DimensionPID"), parent);
        // Type 0 leaves BudgetType unset, which is not the same as storing 0.
        if (budgetType)
            r.setAsInteger(QStringLiteral("BudgetType"), budgetType);
        r.setAsInteger(QStringLiteral("Color"), int(color));
        // The real colour is the plan colour with its RGB bits flipped and its alpha kept:
        // 0xff102030 gives 0xffefdfcf, drawn as #efdfcf.
        r.setAsInteger(QStringLiteral("ColorRealTime"), int(color ^ 0x00ffffffu));
        t.append(r);
        return r.asInt64(QStringLiteral("DimensionID"));
    }
    void budget(qint64 dim, qint64 infoId, double q)
    {
        QVTTable t = table("ScheduleBQRes");
        QVTRecord r = t.newRecord();
        r.setAsInt64(QStringLiteral("DimensionID"), dim);
        r.setAsInt64(QStringLiteral("ScheduleInfoID"), infoId);
        r.setAsFloat(QStringLiteral("Quantity"), q);
        t.append(r);
    }
    // Model quantities hang on the material's name, where budget quantities hang on a dimension
    // ID.
    void material(const char *edo, qint64 infoId, double q)
    {
        QVTTable t = table("ScheduleEDORes");
        QVTRecord r = t.newRecord();
        r.setAsString(QStringLiteral("EDO"), QString::fromUtf8(edo));
        r.setAsInt64(QStringLiteral("ScheduleInfoID"), infoId);
        r.setAsFloat(QStringLiteral("Quantity"), q);
        t.append(r);
    }
    // "key|NodeText|Order|NodeType|Value|TotalValue" in table order.
    QStringList rows(const char *name, const char *keyField)
    {
        QStringList out;
        const QVTTable t = table(name);
        for (int i = 0; i < t.recordCount(); ++i) {
            const QVTRecord r = t.records(i);
            // QString::number keeps six significant digits, enough for the small values used here.
            out << QStringList{r.asString(QLatin1String(keyField)), r.asString(QStringLiteral("NodeText")),
                               r.asString(QStringLiteral("Order")), r.asString(QStringLiteral("NodeType")),
                               QString::number(r.asFloat(QStringLiteral("Value"))),
                               QString::number(r.asFloat(QStringLiteral("TotalValue")))}
                       .join(QLatin1Char('|'));
        }
        return out;
    }
    // Gives one "name|#rrggbb|node=value node=value" string per series, in drawing order;
    // QColor::name() leaves out the alpha.
    static QStringList drawn(const QVector<ResourceSeries> &series)
    {
        QStringList out;
        for (const ResourceSeries &s : series) {
            QStringList points;
            for (const auto &p : s.points)
                points << p.first + QLatin1Char('=') + QString::number(p.second);
            out << s.name + QLatin1Char('|') + s.color.name() + QLatin1Char('|') + points.join(QLatin1Char(' '));
        }
        return out;
    }

    PXMScheduleChartCalcToolkit kit;
};

// Follows one budget member through usage rows, member summary, group summary and drawn series.
// February has a calculated row but no quantity, March has plan and real, April has plan only.
TEST_F(ResourcePeriodSummaryTest, BudgetZeroRowsTypesTotalsAndGapPoints)
{
    const qint64 group = dimension(QStringLiteral("钢材"), 0, 0, 0xff102030u);
    const qint64 member = dimension(QStringLiteral("螺纹钢"), group);
    const qint64 other = dimension(QStringLiteral("成本钢"), group, 2); // another budget type
    const qint64 febPlan = info("2024-02-10");
    const qint64 marPlan = info("2024-03-05");
    const qint64 marReal = info(nullptr, "2024-03-07");
    const qint64 aprPlan = info("2024-04-20");
    info("2024-03-06", nullptr, false); // not calculated
    budget(member, marPlan, 5);
    budget(member, marReal, 3);
    budget(member, aprPlan, 2);
    // If this type slipped through the filter, the group's March plan would read 105 and not 5.
    budget(other, marPlan, 100);
    // The range opens on 31 January, yet no January period is expected below, as no schedule row
    // falls in it. The member without a budget type still counts; the one of type 2 does not.
    rebuildBudgetResourceSummary(kit.model(), QDate(2024, 1, 31), QDate(2024, 4, 30), 1, 1);

    // A zero row for the member in every calculated row, none for the other type.
    const QVTTable usage = table("ScheduleBQRes");
    for (qint64 i : {febPlan, marPlan, marReal, aprPlan})
        EXPECT_FALSE(usage.locate(QStringLiteral("DimensionID;ScheduleInfoID"), QVariantList{member, i}).isNull()) << i;
    EXPECT_TRUE(usage.locate(QStringLiteral("DimensionID;ScheduleInfoID"), QVariantList{other, febPlan}).isNull());

    const QString m = QString::number(member);
    // NodeType 1 is plan and 2 is real, each with a running total of its own: plan goes 0, 0+5=5,
    // 5+2=7, while real stands at 3. Order is year * 100 + month, so 202403 is March 2024.
    EXPECT_EQ(rows("ScheduleBQResSummary", "DimensionID"),
              QStringList({m + "|2024年2月|202402|1|0|0", m + "|2024年3月|202403|1|5|5", m + "|2024年3月|202403|2|3|3",
                           m + "|2024年4月|202404|1|2|7"}));
    const QString g = QString::number(group);
    // The group repeats the member's figures because the other child is of an excluded type.
    EXPECT_EQ(rows("ScheduleBQDimensionSummary", "DimensionID"),
              QStringList({g + "|2024年2月|202402|1|0|0", g + "|2024年3月|202403|1|5|5", g + "|2024年3月|202403|2|3|3",
                           g + "|2024年4月|202404|1|2|7"}));
    // Name and unit of the group through the two-deep link.
    EXPECT_EQ(table("ScheduleBQDimensionSummary").records(0).asString(QStringLiteral("Dimension")), QStringLiteral("钢材"));
    // The member's unit is kg, so "t" shows that the unit comes from the group.
    EXPECT_EQ(table("ScheduleBQDimensionSummary").records(0).asString(QStringLiteral("Unit")), QStringLiteral("t"));

    // February and April have no real row: cumulative carries the real
    // total so far, current gives 0.
    EXPECT_EQ(drawn(budgetResourceSeries(kit.model(), 1)),
              QStringList({"计划-钢材(t)|#102030|2024年2月=0 2024年3月=5 2024年4月=7",
                           "实际-钢材(t)|#efdfcf|2024年2月=0 2024年3月=3 2024年4月=3"}));
    // Mode 2 draws each period's own value where mode 1 draws the running total, so April's plan
    // is 2 here and 7 above.
    EXPECT_EQ(drawn(budgetResourceSeries(kit.model(), 2)),
              QStringList({"计划-钢材(t)|#102030|2024年2月=0 2024年3月=5 2024年4月=2",
                           "实际-钢材(t)|#efdfcf|2024年2月=0 2024年3月=3 2024年4月=0"}));

    // An invisible group draws nothing.
    QVTRecord groupRow = table("Dimension").findByID(group);
    // The flag is changed after the summaries were built and without a rebuild, so it has to be
    // read when the series are drawn.
    groupRow.setAsBoolean(QStringLiteral("Visible"), false);
    EXPECT_TRUE(budgetResourceSeries(kit.model(), 1).isEmpty());
}

// 30 December 2019 and 2 January 2020 lie in the same ISO week 1, but the calendar year splits
// them into periods 201901 and 202001.
TEST_F(ResourcePeriodSummaryTest, ModelRebarInTonnesAndWeeksByCalendarYear)
{
    const qint64 a = info("2019-12-30");
    const qint64 b = info("2020-01-02");
    // This row gets no quantity of its own, so its real entries can only come from the zero rows
    // the rebuild adds.
    const qint64 c = info(nullptr, "2020-01-02");
    // Both materials get 2500 on the same row: rebar must come out as 2500 / 1000 = 2.5 t,
    // concrete must stay 2500 m3.
    material("钢筋", a, 2500);
    material("混凝土", a, 2500);
    material("钢筋", b, 500);
    rebuildModelResourceSummary(kit.model(), QDate(2019, 12, 1), QDate(2020, 1, 31), 2);
    // Zero rows for both materials of every calculated row.
    for (qint64 i : {b, c})
        EXPECT_FALSE(table("ScheduleEDORes").locate(QStringLiteral("EDO;ScheduleInfoID"), QVariantList{"混凝土", i}).isNull());
    // Sorted as text, so the check does not depend on the order of the rows in the table.
    QStringList summary = rows("ScheduleEDOResSummary", "EDO");
    summary.sort();
    // TotalValue is still 0 in every row: unlike the budget summary, the model summary gets its
    // running totals only when the series are drawn.
    EXPECT_EQ(summary, QStringList({"混凝土|2019年1周|201901|1|2500|0", "混凝土|2020年1周|202001|1|0|0",
                                    "混凝土|2020年1周|202001|2|0|0", "钢筋|2019年1周|201901|1|2.5|0",
                                    "钢筋|2020年1周|202001|1|0.5|0", "钢筋|2020年1周|202001|2|0|0"}));
    const QVTTable t = table("ScheduleEDOResSummary");
    for (int i = 0; i < t.recordCount(); ++i)
        EXPECT_EQ(t.records(i).asString(QStringLiteral("Unit")),
                  t.records(i).asString(QStringLiteral("EDO")) == "钢筋" ? "t" : "m3");
    // Drawing writes the running totals; the real series get gap points.
    EXPECT_EQ(drawn(modelResourceSeries(kit.model(), 1)),
              QStringList({"计划-混凝土(m3)|#0000ff|2019年1周=2500 2020年1周=2500",
                           "实际-混凝土(m3)|#ffff00|2019年1周=0 2020年1周=0",
                           "计划-钢筋(t)|#00ff00|2019年1周=2.5 2020年1周=3", "实际-钢筋(t)|#ff0000|2019年1周=0 2020年1周=0"}));
    // The total 2.5 + 0.5 = 3 is now in the table itself, so this check must come after the call
    // to modelResourceSeries.
    EXPECT_TRUE(rows("ScheduleEDOResSummary", "EDO").contains("钢筋|2020年1周|202001|1|0.5|3"));
}

// With no plan row in any period there is no plan series at all, not one filled with zeros. Rebar
// still gets a real series at 0, although only concrete was given a quantity.
TEST_F(ResourcePeriodSummaryTest, NoPlanRowsGiveOnlyRealSeries)
{
    material("混凝土", info(nullptr, "2024-05-02"), 7);
    rebuildModelResourceSummary(kit.model(), QDate(2024, 5, 1), QDate(2024, 5, 31), 1);
    EXPECT_EQ(drawn(modelResourceSeries(kit.model(), 1)),
              QStringList({"实际-混凝土(m3)|#ffff00|2024年5月=7", "实际-钢筋(t)|#ff0000|2024年5月=0"}));
}

// Runs the same two usage rows, one plan and one real, through each date type: 1 groups by month,
// 2 by week, 3 by day, and 4 yields no rows.
TEST_F(ResourcePeriodSummaryTest, StatementsOfTheDateTypes)
{
    const qint64 d = dimension(QStringLiteral("G"), 0);
    const qint64 m = dimension(QStringLiteral("M"), d);
    budget(m, info("2024-03-05"), 3);
    budget(m, info(nullptr, "2024-03-06"), 1);
    struct Case
    {
        // The texts are compared for types 1, 2 and 4; type 3 is checked by its Order values, so
        // its empty list is not used.
        int dateType;
        QStringList texts;
    } cases[] = {{1, {"2024年3月", "2024年3月"}}, {2, {"2024年10周", "2024年10周"}}, {3, {}}, {4, {}}};
    for (const Case &c : cases) {
        // Emptied before each pass, so that no row of the previous date type can be counted, above
        // all for type 4, which expects none.
        table("ScheduleBQResSummary").clear();
        rebuildBudgetResourceSummary(kit.model(), QDate(2024, 3, 1), QDate(2024, 3, 31), c.dateType, 1);
        const QVTTable s = table("ScheduleBQResSummary");
        if (c.dateType == 3) {
            ASSERT_EQ(s.recordCount(), 2);
            // For days, Order is year * 10000 + month * 100 + day, so 5 March 2024 gives 20240305.
            EXPECT_EQ(s.records(0).asInteger(QStringLiteral("Order")), 20240305);
            EXPECT_EQ(s.records(1).asInteger(QStringLiteral("Order")), 20240306);
            continue;
        }
        QStringList texts;
        for (int i = 0; i < s.recordCount(); ++i)
            texts << s.records(i).asString(QStringLiteral("NodeText"));
        EXPECT_EQ(texts, c.texts) << c.dateType;
    }
    // An unsupported type of 0 gives an empty statement.
    EXPECT_TRUE(resourcePeriodStatement(true, 0, QDate(2024, 1, 1), QDate(2024, 2, 1)).isEmpty());
}

} // namespace
