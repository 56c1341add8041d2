// The own-engine fund curve: period rows of the dated amounts, running
// totals and gap points, the summary list, the other-fee sums and the
// capital curve.
#include <FundSummary.h>
#include <PXMScheduleChartCalcToolkit.h>

#include <QVTDates.h>
#include <QVT.h>
#include <QVTDatabase.h>
#include <QVTEngine.h>
#include <QVTFieldSchema.h>
#include <QVTFieldSchemas.h>
#include <QVTTables.h>
#include <gtest/gtest.h>

using namespace curves;

namespace {

// Googletest builds a new fixture object for each test, so every test works on its own toolkit.
// Tests fill the source tables, rebuild the summary and then compare either the rows or the points
// drawn from them.
class FundSummaryTest : public ::testing::Test
{
protected:
    QVTTable table(const char *name) { return kit.model().tableByName(QLatin1String(name)); }

    // A dated row of one half; the year fields keep the calendar year.
    void dated(bool plan, const char *day, double amount, bool flagged = true)
    {
        const QDate d = QDate::fromString(QLatin1String(day), Qt::ISODate);
        QVTTable info = table("ScheduleInfo");
        QVTRecord r = info.newRecord();
        // The halves use the same field names apart from this prefix, for instance PAmount and
        // RAmount. Only one half is filled per row.
        const QString p = plan ? QStringLiteral("P") : QStringLiteral("R");
        r.setAsFloat(p + QStringLiteral("Date"), qvt::dateToDayNumber(d));
        r.setAsInteger(p + QStringLiteral("Year"), d.year());
        // This is the ISO week, while the year stored above is that of the calendar. For
        // 2021-01-01 they are 53 and 2021, although that week belongs to 2020; the summary has to
        // resolve the difference.
        r.setAsInteger(p + QStringLiteral("Week"), d.weekNumber());
        r.setAsInteger(p + QStringLiteral("Month"), d.month());
        r.setAsInteger(p + QStringLiteral("Day"), d.day());
        r.setAsFloat(p + QStringLiteral("Amount"), amount);
        // With flagged false the date and amount are still stored, and only this flag tells that
        // the half does not count.
        r.setAsBoolean(plan ? QStringLiteral("IsHasPlanDate") : QStringLiteral("IsHasRealDate"), flagged);
        info.append(r);
    }

    struct Row
    {
        QString text;
        qint64 order;
        int type;
        double value;
    };
    // Returns the rows sorted by period and, within a period, by type: 1 is plan, 2 is real and 3
    // is the offset, real minus plan. The tests rely on that order when they index rows. The unit
    // of each row is checked along the way.
    std::vector<Row> summaryRows()
    {
        std::vector<Row> out;
        QVTTable s = table("ScheduleCostSummary");
        s.sort(QStringLiteral("Order;NodeType"));
        for (int i = 0; i < s.recordCount(); ++i) {
            const QVTRecord r = s.records(i);
            out.push_back({r.asString(QStringLiteral("NodeText")), r.asInt64(QStringLiteral("Order")),
                           r.asInteger(QStringLiteral("NodeType")), r.asFloat(QStringLiteral("Value"))});
            EXPECT_EQ(r.asString(QStringLiteral("Unit")), QStringLiteral("万元"));
        }
        return out;
    }

    PXMScheduleChartCalcToolkit kit;
};

// Joins the points as "category=value" with blanks between them, so a whole curve compares as one
// string. Values print with up to six significant digits, enough for 12.3456. Passing both
// arguments in one arg call keeps a "%" in a category from being taken as a placeholder.
QString texts(const QVector<CurvePoint> &points)
{
    QStringList out;
    for (const CurvePoint &p : points)
        out << QStringLiteral("%1=%2").arg(p.category, QString::number(p.value));
    return out.join(QLatin1Char(' '));
}

TEST_F(FundSummaryTest, WeeksAcrossTheYearTurnFormOneIsoWeek)
{
    dated(true, "2025-12-29", 1.0);
    dated(true, "2026-01-02", 2.0);
    dated(true, "2026-01-05", 4.0);
    dated(false, "2021-01-01", 0.5);
    dated(false, "2021-01-03", 0.25);
    dated(false, "2020-12-28", 1.0);
    dated(false, "2020-12-21", 8.0);
    // Kind 2 groups by week. The range is wide enough to take in all seven dates, so only the
    // grouping decides the result.
    rebuildFundSummary(kit.model(), 2, QDate(2020, 1, 1), QDate(2026, 12, 31));
    const std::vector<Row> rows = summaryRows();
    // Four weeks hold amounts, and each gives its amount row plus an offset row.
    ASSERT_EQ(rows.size(), 8u);
    // Real weeks 52 and 53 of 2020, the latter with the January days.
    EXPECT_EQ(rows[0].text, QStringLiteral("2020年52周"));
    // The sort key is ISO year * 100 + week: 2020 * 100 + 52. The factor keeps week 53 of 2020
    // below week 1 of 2026, whose key is 202601.
    EXPECT_EQ(rows[0].order, 202052);
    EXPECT_EQ(rows[2].text, QStringLiteral("2020年53周"));
    EXPECT_EQ(rows[2].order, 202053);
    EXPECT_EQ(rows[2].type, 2);
    // 0.5 and 0.25 from January 2021 join the 1.0 of 2020-12-28: 1.75 in all. The 8.0 of
    // 2020-12-21 stays in week 52.
    EXPECT_DOUBLE_EQ(rows[2].value, 1.75);
    // Plan: both days of ISO week 1 of 2026 in one row.
    EXPECT_EQ(rows[4].text, QStringLiteral("2026年1周"));
    EXPECT_EQ(rows[4].order, 202601);
    EXPECT_EQ(rows[4].type, 1);
    EXPECT_DOUBLE_EQ(rows[4].value, 3.0);
    EXPECT_EQ(rows[5].type, 3);
    // The week has no real amount, which counts as zero: 0 - 3 = -3.
    EXPECT_DOUBLE_EQ(rows[5].value, -3.0);
    EXPECT_EQ(rows[6].text, QStringLiteral("2026年2周"));
}

// 2024-01-02 and 2024-12-30 are both week 1 of calendar year 2024, but of
// different ISO week-years: they must not be summed into one row.
TEST_F(FundSummaryTest, WeekOneOfOneCalendarYearSplitsByIsoYear)
{
    dated(true, "2024-01-02", 1.0);
    dated(true, "2024-12-30", 2.0);
    dated(true, "2025-01-03", 4.0);
    // 2024-12-30 is a Monday and starts week 1 of 2025, so it is summed with 2025-01-03 to 2 + 4 =
    // 6, while 2024-01-02 keeps its 1 under the key 202401.
    rebuildFundSummary(kit.model(), 2, QDate(2023, 12, 1), QDate(2025, 1, 31));
    QStringList got;
    for (const Row &row : summaryRows())
        got << QStringLiteral("%1/%2/%3/%4").arg(row.text).arg(row.order).arg(row.type).arg(row.value);
    EXPECT_EQ(got.join(QLatin1Char(' ')).toStdString(),
              "2024年1周/202401/1/1 2024年1周/202401/3/-1 2025年1周/202501/1/6 2025年1周/202501/3/-6");
}

TEST_F(FundSummaryTest, PeriodsAndBoundsAsTable)
{
    // Period kinds are 1 for months, 2 for ISO weeks and 3 for days. Months and weeks build the
    // key as year * 100 + number, days as year * 10000 + month * 100 + day, so 2024-03-05 gives
    // 20240305.
    struct Case
    {
        int dateType;
        const char *day;
        QDate from, to;
        const char *text; // "" when the row does not count
        qint64 order;
    } cases[] = {
        {1, "2024-03-05", QDate(2024, 3, 4), QDate(2024, 3, 31), "2024年3月", 202403},
        {1, "2024-03-04", QDate(2024, 3, 4), QDate(2024, 3, 31), "", 0},  // from is exclusive
        {1, "2024-03-31", QDate(2024, 3, 4), QDate(2024, 3, 31), "2024年3月", 202403}, // to inclusive
        {1, "2024-04-01", QDate(2024, 3, 4), QDate(2024, 3, 31), "", 0},
        {1, "2024-11-30", QDate(2024, 1, 1), QDate(2024, 12, 31), "2024年11月", 202411},
        {3, "2024-03-05", QDate(2024, 3, 1), QDate(2024, 3, 31), "2024-03-05", 20240305},
        {2, "2024-12-30", QDate(2024, 1, 1), QDate(2025, 12, 31), "2025年1周", 202501},
        {2, "2021-01-01", QDate(2020, 1, 1), QDate(2021, 12, 31), "2020年53周", 202053},
        {2, "2027-01-01", QDate(2026, 1, 1), QDate(2027, 12, 31), "2026年53周", 202653},
        {4, "2024-03-05", QDate(2024, 3, 1), QDate(2024, 3, 31), "", 0}, // unknown period kind
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.day) + " by " + std::to_string(c.dateType));
        // Both the source rows and the summary are emptied, so that neither an earlier case's
        // amount nor its period rows show up in this one.
        table("ScheduleInfo").clear();
        table("ScheduleCostSummary").clear();
        dated(true, c.day, 2.5);
        rebuildFundSummary(kit.model(), c.dateType, c.from, c.to);
        const std::vector<Row> rows = summaryRows();
        // An empty text marks the dates outside the range and the unknown kind; these must leave
        // no row at all, not even an offset row.
        if (!*c.text) {
            EXPECT_TRUE(rows.empty());
            continue;
        }
        // One dated plan amount gives exactly two rows, the plan row and its offset of 0 - 2.5.
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].text, QString::fromUtf8(c.text));
        EXPECT_EQ(rows[0].order, c.order);
        EXPECT_DOUBLE_EQ(rows[0].value, 2.5);
        EXPECT_EQ(rows[1].type, 3);
        EXPECT_DOUBLE_EQ(rows[1].value, -2.5);
    }
}

TEST_F(FundSummaryTest, UnflaggedHalvesCountNowhere)
{
    dated(true, "2024-03-05", 7.0, false);
    dated(false, "2024-03-06", 7.0, false);
    rebuildFundSummary(kit.model(), 1, QDate(2024, 1, 1), QDate(2024, 12, 31));
    EXPECT_TRUE(summaryRows().empty());
    // An empty summary gives empty curves. Gap points are added only for periods that exist, so
    // there is no row of zeros here.
    const CurvePoints points = walkFundSummary(kit.model(), 1, CurveChoice());
    EXPECT_TRUE(points.plan.isEmpty());
    EXPECT_TRUE(points.offset.isEmpty());
}

TEST_F(FundSummaryTest, GapPointsRunningTotalsAndTheSummaryList)
{
    dated(true, "2024-01-10", 1.0);
    dated(true, "2024-01-20", 2.0);
    dated(false, "2024-02-03", 4.0); // February has no plan amount
    dated(true, "2024-03-01", 8.0);  // March has no real amount
    dated(false, "2024-03-02", 0.0, false);
    // The lower bound is exclusive, so the last day of 2023 is passed to take in the whole of
    // 2024.
    rebuildFundSummary(kit.model(), 1, QDate(2023, 12, 31), QDate(2024, 12, 31));

    const CurvePoints total = walkFundSummary(kit.model(), 1, CurveChoice());
    // Mode 1 gives running totals. January is 1 + 2 = 3, February has no plan row and repeats 3,
    // and March reaches 3 + 8 = 11.
    EXPECT_EQ(texts(total.plan), QStringLiteral("2024年1月=3 2024年2月=3 2024年3月=11"));
    EXPECT_EQ(texts(total.real), QStringLiteral("2024年1月=0 2024年2月=4 2024年3月=4"));
    // Offsets are taken between the totals: 0 - 3, 4 - 3 and 4 - 11.
    EXPECT_EQ(texts(total.offset), QStringLiteral("2024年1月=-3 2024年2月=1 2024年3月=-7"));
    const CurvePoints current = walkFundSummary(kit.model(), 2, CurveChoice());
    // Mode 2 gives the amount of each period alone, so a gap point is 0 here instead of the
    // previous total.
    EXPECT_EQ(texts(current.plan), QStringLiteral("2024年1月=3 2024年2月=0 2024年3月=8"));
    EXPECT_EQ(texts(current.real), QStringLiteral("2024年1月=0 2024年2月=4 2024年3月=0"));

    // Without the real curve its rows still get their running totals, and
    // the plan curve still gets its gap point.
    table("ScheduleCostSummary").clear();
    // The summary was emptied and is built anew, so the total checked below cannot be left over
    // from the two walks above.
    rebuildFundSummary(kit.model(), 1, QDate(2023, 12, 31), QDate(2024, 12, 31));
    CurveChoice planOnly;
    planOnly.real = planOnly.offset = false;
    const CurvePoints plan = walkFundSummary(kit.model(), 1, planOnly);
    EXPECT_EQ(texts(plan.plan), QStringLiteral("2024年1月=3 2024年2月=3 2024年3月=11"));
    EXPECT_TRUE(plan.real.isEmpty());
    // 202402 is February 2024 and type 2 its real row. That row gave no point because the real
    // curve is off, but its TotalValue must still be 4.
    const QVTRecord feb = table("ScheduleCostSummary").locateEx(QStringLiteral("(Order=202402) and (NodeType=2)"));
    ASSERT_FALSE(feb.isNull());
    EXPECT_DOUBLE_EQ(feb.asFloat(QStringLiteral("TotalValue")), 4.0);

    // The list: a period without a plan row carries the previous total.
    QVTTable list = fundSummaryList(kit.model());
    ASSERT_EQ(list.recordCount(), 3);
    // For each half and the offset, the period value is followed by the running total. In March
    // the period offset is 0 - 8 = -8, while the total offset is 4 - 11 = -7.
    struct Expect
    {
        const char *text;
        double p, pt, r, rt, o, ot;
    } expect[] = {{"2024年1月", 3, 3, 0, 0, -3, -3}, {"2024年2月", 0, 3, 4, 4, 4, 1}, {"2024年3月", 8, 11, 0, 4, -8, -7}};
    for (int i = 0; i < 3; ++i) {
        const QVTRecord r = list.records(i);
        SCOPED_TRACE(expect[i].text);
        EXPECT_EQ(r.asString(QStringLiteral("NodeText")), QString::fromUtf8(expect[i].text));
        EXPECT_DOUBLE_EQ(r.asFloat(QStringLiteral("PValue")), expect[i].p);
        EXPECT_DOUBLE_EQ(r.asFloat(QStringLiteral("PTotalValue")), expect[i].pt);
        EXPECT_DOUBLE_EQ(r.asFloat(QStringLiteral("RValue")), expect[i].r);
        EXPECT_DOUBLE_EQ(r.asFloat(QStringLiteral("RTotalValue")), expect[i].rt);
        EXPECT_DOUBLE_EQ(r.asFloat(QStringLiteral("ValueOffset")), expect[i].o);
        EXPECT_DOUBLE_EQ(r.asFloat(QStringLiteral("TValueOffset")), expect[i].ot);
        EXPECT_EQ(r.asString(QStringLiteral("Unit")), QStringLiteral("万元"));
    }
}

TEST_F(FundSummaryTest, OtherFeeSumsPerName)
{
    QVTTable fees = table("ScheduleOtherFee");
    // Type 1 ends up in the plan bars and type 2 in the real bars, so one name can have a sum in
    // each.
    auto fee = [&](qint64 id, const char *name, double amount, int type, const QDate &day) {
        QVTRecord r = fees.newRecord();
        r.setAsInt64(QStringLiteral("OtherFeeID"), id);
        r.setAsString(QStringLiteral("Name"), QString::fromUtf8(name));
        r.setAsFloat(QStringLiteral("Amount"), amount);
        r.setAsInteger(QStringLiteral("FeeType"), type);
        r.setAsFloat(QStringLiteral("Date"), qvt::dateToDayNumber(day));
        r.setAsInteger(QStringLiteral("Year"), day.year());
        r.setAsInteger(QStringLiteral("Month"), day.month());
        r.setAsInteger(QStringLiteral("Day"), day.day());
        fees.append(r);
    };
    fee(1, "措施费", 1.5, 1, QDate(2024, 3, 2));
    fee(2, "措施费", 2.0, 1, QDate(2024, 3, 9));
    fee(3, "实体费用", 10.0, 1, QDate(2024, 3, 1));
    fee(4, "措施费", 0.5, 2, QDate(2024, 3, 3));
    fee(5, "措施费", 9.0, 1, QDate(2024, 2, 28)); // before the range
    fee(6, "规费'; drop", 0.25, 2, QDate(2024, 3, 31));
    // Fee 5 lies before the range and drops out, while fee 6, on the last day, counts. Its name
    // holds a quote, which must be treated as plain text when fees are matched by name.
    rebuildOtherFeeSummary(kit.model(), QDate(2024, 2, 29), QDate(2024, 3, 31));
    CurvePoints bars = otherFeeBars(kit.model(), CurveChoice());
    // The two plan fees of one name add up to 1.5 + 2.0 = 3.5. The 0.5 of type 2 under that name
    // stays on the real side.
    EXPECT_EQ(texts(bars.plan), QStringLiteral("实体费用=10 措施费=3.5"));
    EXPECT_EQ(texts(bars.real), QStringLiteral("措施费=0.5 规费'; drop=0.25"));
    EXPECT_TRUE(bars.offset.isEmpty());

    // A second pass: "实体费用" takes the new sum, other names add it.
    rebuildOtherFeeSummary(kit.model(), QDate(2024, 2, 29), QDate(2024, 3, 31));
    bars = otherFeeBars(kit.model(), CurveChoice());
    // The summary was not emptied in between, so 3.5 + 3.5 = 7 while "实体费用" stays at 10. The real
    // sums double in the same way, from 0.5 to 1 and from 0.25 to 0.5.
    EXPECT_EQ(texts(bars.plan), QStringLiteral("实体费用=10 措施费=7"));
    EXPECT_EQ(texts(bars.real), QStringLiteral("措施费=1 规费'; drop=0.5"));
}

TEST_F(FundSummaryTest, CapitalCurveInWanYuanWithInclusiveBounds)
{
    // The capital table is not one of the toolkit's tables, so a small model is built for it. Its
    // structure is set up in mode 0, and records are added only after the switch to mode 2.
    QVTModel model = qvtEngine().createModel(false, EVLEngine());
    model.setMode(0);
    model.add(model.New(QStringLiteral("DB")));
    QVTTables tables = model.databases(0).tables();
    QVTTable t = tables.New(0);
    t.setName(QStringLiteral("capital_summary"));
    const char *fields[] = {"schedule_date", "input_time", "current_plan_amount", "accumulate_plan_amount",
                            "current_real_amount", "accumulate_real_amount", "current_balance", "accumulate_balance"};
    QVTFieldSchema key = t.tableSchema().fieldSchemas().add(qfkPrimaryKey);
    key.setFieldName(QStringLiteral("id"));
    key.setDataType(qdtUInt64);
    for (int i = 0; i < 8; ++i) {
        QVTFieldSchema f = t.tableSchema().fieldSchemas().add(qfkData);
        f.setFieldName(QLatin1String(fields[i]));
        // The first two names, the date and the label, are text; the six amounts are floating
        // point.
        f.setDataType(i < 2 ? qdtString : qdtFloat);
    }
    tables.add(t);
    model.setMode(2);
    QVTTable capital = tables.find(QStringLiteral("capital_summary"));
    // Even positions in the field list are the current amounts and odd ones the accumulated
    // amounts, so plan, real and balance all get the same pair of values.
    auto row = [&](const char *date, const char *label, double current, double sum) {
        QVTRecord r = capital.newRecord();
        r.setAsString(QStringLiteral("schedule_date"), QLatin1String(date));
        r.setAsString(QStringLiteral("input_time"), QString::fromUtf8(label));
        for (int i = 2; i < 8; ++i)
            r.setAsFloat(QLatin1String(fields[i]), i % 2 == 0 ? current : sum);
        capital.append(r);
    };
    // Appended ahead of January on purpose: the points below are expected in date order, not in
    // the order of the rows.
    row("2024-03-01", "2024年3月", 23456, 123456);
    row("2024-01-31", "2024年1月", 10000, 10000); // the day before the range start counts
    row("2024-02-01", "", 5000, 15000);          // no label: no point
    row("2024-01-30", "2023年12月", 1, 1);        // before
    row("2024-04-01", "2024年4月", 1, 1);         // after
    CurvePoints points;
    // Both bounds are inclusive here, unlike the fund summary, whose start date is excluded. Mode
    // 1 takes the accumulated columns and divides them by 10000: 123456 becomes 12.3456.
    ASSERT_TRUE(capitalCurvePoints(capital, QDate(2024, 1, 31), QDate(2024, 3, 31), 1, CurveChoice(), points));
    EXPECT_EQ(texts(points.plan), QStringLiteral("2024年1月=1 2024年3月=12.3456"));
    EXPECT_EQ(texts(points.offset), QStringLiteral("2024年1月=1 2024年3月=12.3456"));
    // Mode 2 takes the current columns, so March becomes 23456 / 10000 = 2.3456. The same points
    // object is passed again, and January appears once, so earlier points are not kept.
    ASSERT_TRUE(capitalCurvePoints(capital, QDate(2024, 1, 31), QDate(2024, 3, 31), 2, CurveChoice(), points));
    EXPECT_EQ(texts(points.real), QStringLiteral("2024年1月=1 2024年3月=2.3456"));
    // An invalid start date makes the call return false, and the points of the previous call are
    // gone as well, so no old curve remains in the result.
    EXPECT_FALSE(capitalCurvePoints(capital, QDate(), QDate(2024, 3, 31), 1, CurveChoice(), points));
    EXPECT_TRUE(points.plan.isEmpty());
}

} // namespace
