// Period keys and labels of the cost-data curve and the fund detail, and
// the spreading of relation amounts into periods.
#include <CostData.h>
#include <CurvePeriods.h>
#include <FundSummary.h>
#include <ResourcePeriodSummary.h>

#include <gtest/gtest.h>

using namespace curves;

namespace {

// The curve key leaves month and week numbers unpadded, while the detail label pads them to two
// digits. Date type 1 means months, 2 ISO weeks, and the types 3 and 7 both give the plain ISO
// day.
TEST(CurvePeriodsTest, KeysAndLabelsAsTable)
{
    struct Case
    {
        QDate day;
        int dateType;
        const char *key;
        const char *detail;
    } cases[] = {
        {QDate(2020, 3, 5), 1, "2020年3月", "2020年03月"},
        {QDate(2020, 10, 1), 1, "2020年10月", "2020年10月"},
        {QDate(2020, 2, 26), 2, "2020年第9周", "2020年第09周"},
        // ISO week-years at the turn of the year
        {QDate(2024, 12, 30), 2, "2025年第1周", "2025年第01周"},
        {QDate(2024, 12, 31), 2, "2025年第1周", "2025年第01周"},
        {QDate(2021, 1, 1), 2, "2020年第53周", "2020年第53周"},
        {QDate(2021, 1, 4), 2, "2021年第1周", "2021年第01周"},
        {QDate(2020, 3, 5), 3, "2020-03-05", "2020-03-05"},
        {QDate(2020, 3, 5), 7, "2020-03-05", "2020-03-05"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(costDataKey(c.day, c.dateType), QString::fromUtf8(c.key));
        EXPECT_EQ(detailPeriodLabel(c.day, c.dateType), QString::fromUtf8(c.detail));
    }
    // The sort key pads a one-digit number so that text order becomes time order: unpadded,
    // "2020年10月" would sort before "2020年3月". Two-digit keys, ISO days and text without a number
    // come back unchanged.
    EXPECT_EQ(costDataSortKey(QStringLiteral("2020年3月")), QStringLiteral("2020年03月"));
    EXPECT_EQ(costDataSortKey(QStringLiteral("2020年第9周")), QStringLiteral("2020年第09周"));
    EXPECT_EQ(costDataSortKey(QStringLiteral("2020年12月")), QStringLiteral("2020年12月"));
    EXPECT_EQ(costDataSortKey(QStringLiteral("2020-03-05")), QStringLiteral("2020-03-05"));
    EXPECT_EQ(costDataSortKey(QStringLiteral("月")), QStringLiteral("月"));
    EXPECT_EQ(monthLabel(QDate(2020, 5, 17)), QStringLiteral("2020年5月"));
    // Month 13 gives a null date instead of rolling over, and a time after the day is ignored.
    EXPECT_TRUE(isoDate(QStringLiteral("2020-13-01")).isNull());
    EXPECT_EQ(isoDate(QStringLiteral("2020-03-01 08:00:00")), QDate(2020, 3, 1));
}

// The chart's axis over a turn of the year: every period once, keyed as
// each source keys its rows (the fund summary by ISO week-year, the
// resource summaries by calendar year, the cost data with "第"), under the
// short label of its first day in the range.
TEST(CurvePeriodsTest, PeriodAxisKeysEveryPeriodAsItsSourceDoes)
{
    // 28 December 2019 is a Saturday in ISO week 52; the Monday after it, 30 December, already
    // opens week 1 of 2020. The range therefore holds three ISO weeks, the last from 6 January.
    const QDate first(2019, 12, 28), last(2020, 1, 7);
    struct Case
    {
        const char *source;
        int dateType;
        std::function<QString(const QDate &, int)> keyOf;
        // The resource source puts 30 and 31 December under "2019年1周" and 1 to 5 January under
        // "2020年1周", so one ISO week becomes two periods with the same label. Keys, not labels,
        // tell periods apart.
        QStringList keys, labels;
    } cases[] = {
        {"fund", 2, fundPeriodText, {"2019年52周", "2020年1周", "2020年2周"}, {"第52周", "第1周", "第2周"}},
        {"resource", 2, resourcePeriodText, {"2019年52周", "2019年1周", "2020年1周", "2020年2周"},
         {"第52周", "第1周", "第1周", "第2周"}},
        {"cost data", 2, costDataKey, {"2019年第52周", "2020年第1周", "2020年第2周"}, {"第52周", "第1周", "第2周"}},
        {"fund", 1, fundPeriodText, {"2019年12月", "2020年1月"}, {"2019-12", "2020-01"}},
        {"resource", 1, resourcePeriodText, {"2019年12月", "2020年1月"}, {"2019-12", "2020-01"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.source) + " " + std::to_string(c.dateType));
        const int type = c.dateType;
        // The key function comes from the caller, so the keys match the rows of that source. The
        // date type goes to the axis itself and, through the lambda, to the key function.
        const PeriodAxis axis = periodAxis(first, last, type, [&](const QDate &day) { return c.keyOf(day, type); });
        EXPECT_EQ(axis.keys, c.keys);
        EXPECT_EQ(axis.labels, c.labels);
    }
    // By day: as the table engine writes the days, labelled by month and day.
    const PeriodAxis days = periodAxis(first, last, 3, [](const QDate &day) { return resourcePeriodText(day, 3); });
    // Four days in December and seven in January. A wrong count stops here, because front() and
    // back() need a filled list.
    ASSERT_EQ(days.keys.size(), 11);
    EXPECT_EQ(days.keys.front(), QStringLiteral("2019-12-28"));
    EXPECT_EQ(days.labels.front(), QStringLiteral("12-28"));
    EXPECT_EQ(days.labels.back(), QStringLiteral("01-07"));
    EXPECT_EQ(fundPeriodText(QDate(2020, 1, 7), 3), QStringLiteral("2020-01-07"));
    // No range, no axis.
    EXPECT_TRUE(periodAxis(QDate(), last, 1, [](const QDate &) { return QString(); }).keys.isEmpty());
    EXPECT_TRUE(periodAxis(last, first, 1, [](const QDate &) { return QString(); }).keys.isEmpty());
}

TEST(CostDataSpreadTest, SpreadCasesAsTable)
{
    const QDate s(2020, 3, 1), e(2020, 3, 10);
    struct Case
    {
        const char *name;
        QDate start, end;
        // Mode 1 spreads the amount evenly over the days of the task, both ends included; mode 2
        // books it whole on the start date.
        int mode;
        int dateType;
        // The range cuts days off but leaves the daily rate alone: 10 over ten days is 1 a day, so
        // from 5 March six days remain with 6 in total. In mode 2 the start date counts even when
        // it lies before the range.
        QDate low, high;
        QStringList keys;
        double total;
        double first;
    } cases[] = {
        {"ten days by day", s, e, 1, 3, QDate(2020, 1, 1), QDate(2020, 12, 31),
         {"2020-03-01", "2020-03-02", "2020-03-03", "2020-03-04", "2020-03-05", "2020-03-06", "2020-03-07",
          "2020-03-08", "2020-03-09", "2020-03-10"},
         10, 1},
        {"clipped from 5 March", s, e, 1, 3, QDate(2020, 3, 5), QDate(2020, 3, 31),
         {"2020-03-05", "2020-03-06", "2020-03-07", "2020-03-08", "2020-03-09", "2020-03-10"}, 6, 1},
        {"start date only", s, e, 2, 3, QDate(2020, 3, 5), QDate(2020, 3, 31), {"2020-03-01"}, 10, 10},
        {"end before start", e, s, 1, 3, QDate(2020, 1, 1), QDate(2020, 12, 31), {}, 0, 0},
        {"end before start at its start", e, s, 2, 1, QDate(2020, 1, 1), QDate(2020, 12, 31), {"2020年3月"}, 10, 10},
        {"over two months", QDate(2020, 9, 26), QDate(2020, 10, 5), 1, 1, QDate(2020, 1, 1), QDate(2020, 12, 31),
         {"2020年9月", "2020年10月"}, 10, 5},
        {"range misses the task", s, e, 1, 1, QDate(2021, 1, 1), QDate(2021, 12, 31), {}, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PeriodValues values;
        // The flag picks the half of the pair that is filled: true adds to first, false to second.
        spreadCostData(values, true, 10.0, c.start, c.end, c.mode, c.dateType, c.low, c.high);
        EXPECT_EQ(orderedPeriodKeys(values), c.keys);
        double total = 0;
        for (const auto &v : values) {
            total += v.first;
            EXPECT_EQ(v.second, 0.0);
        }
        EXPECT_NEAR(total, c.total, 1e-9);
        if (!c.keys.isEmpty()) {
            EXPECT_NEAR(values.value(c.keys.first()).first, c.first, 1e-9);
        }
    }
}

TEST(CostDataSpreadTest, WeekKeysOrderByIsoYear)
{
    PeriodValues values;
    // The days are given out of time order, so the sequence below is the work of
    // orderedPeriodKeys. Each task lasts one day and puts its whole 1.0 into one week; 1 January
    // 2021 still belongs to week 53 of 2020.
    for (const QDate &d : {QDate(2021, 1, 1), QDate(2020, 12, 21), QDate(2021, 1, 5), QDate(2020, 3, 2)})
        spreadCostData(values, false, 1.0, d, d, 1, 2, QDate(2020, 1, 1), QDate(2021, 12, 31));
    EXPECT_EQ(orderedPeriodKeys(values), (QStringList{QStringLiteral("2020年第10周"), QStringLiteral("2020年第52周"),
                                                      QStringLiteral("2020年第53周"), QStringLiteral("2021年第1周")}));
    EXPECT_DOUBLE_EQ(values.value(QStringLiteral("2020年第53周")).second, 1.0);
}

TEST(CostDataSpreadTest, RelationAmountCountsTheCutRatio)
{
    Edo whole(1, 1), piece(2, 1);
    piece.setPercent(0.25f);
    whole.addSliceEdo(&piece);
    // A cut piece resolves to the element it was cut from, an uncut element to itself. Cost
    // relations can thus be kept on the whole and found from the piece.
    EXPECT_EQ(originElementId(&piece), 1u);
    EXPECT_EQ(originElementId(&whole), 1u);
    // Pairs at the limits: types 20000 to 20999 and 50000 are skipped, while 19999, 21000 and 0
    // are not.
    for (const auto &t : {std::make_pair(19999, false), std::make_pair(20000, true), std::make_pair(20999, true),
                          std::make_pair(21000, false), std::make_pair(50000, true), std::make_pair(0, false)})
        EXPECT_EQ(skippedElementType(t.first), t.second) << t.first;
}

TEST(CostDataSpreadTest, RangeFilterText)
{
    const QString f = scheduleRangeFilter(QDate(2020, 3, 5), QDate(2020, 3, 31), QStringLiteral("schedule_type= 1"));
    EXPECT_TRUE(f.startsWith(QStringLiteral("(~simulate_display_plan_id.plan_type = 1) and ( schedule_type= 1) and (")));
    // The upper bound is the day after the range, compared with <, so 31 March itself is still
    // inside.
    EXPECT_TRUE(f.contains(QStringLiteral("((start_date_plan >= \"2020-03-05\") and (start_date_plan < \"2020-04-01\"))")));
    EXPECT_TRUE(f.contains(QStringLiteral("((end_date_real >= \"2020-03-05\") \t\tand (end_date_real < \"2020-04-01\"))")));
    // Catches a task that runs across the whole range, with neither its start nor its end inside.
    EXPECT_TRUE(f.contains(QStringLiteral("((start_date_real <= \"2020-03-05\") and (end_date_real >= \"2020-03-31\"))")));
    EXPECT_EQ(f.count(QStringLiteral(" or ")), 5);
}

} // namespace
