// Concrete and rebar quantities spread into periods and drawn as points.
#include <ConcreteRebar.h>
#include <CurvePeriods.h>

#include <QStringList>
#include <gtest/gtest.h>

using namespace curves;

namespace {

// An empty text gives a null date, which the case without an end date uses.
QDate day(const char *text)
{
    return QDate::fromString(QLatin1String(text), Qt::ISODate);
}

// "key=planConcrete/realConcrete/planRebar/realRebar" in period order.
std::string totalsText(const PeriodQuantityMap &totals)
{
    QStringList out;
    // The keys are put in period order first, so the text does not depend on the order in which
    // the map holds them.
    for (const QString &key : orderedKeys(totals.keys())) {
        const PeriodQuantities q = totals.value(key);
        out << QStringLiteral("%1=%2/%3/%4/%5")
                   .arg(key)
                   .arg(q.planConcrete)
                   .arg(q.realConcrete)
                   .arg(q.planRebar)
                   .arg(q.realRebar);
    }
    return out.join(QLatin1Char(' ')).toStdString();
}

TEST(ConcreteRebarPeriodsTest, SpreadCasesAsTable)
{
    // Every case spreads 40 of concrete and 4 of rebar. From 30 March to 2 April there are four
    // days with 10 and 1 each, so both months get 20 and 2. Days outside the range are dropped and
    // not shared out among the rest: April alone still gets 20. Mode 2 puts everything on the
    // start date and ignores the range and a reversed end, but not a missing one. 30 December 2024
    // is a Monday and opens ISO week 1 of 2025.
    const struct
    {
        const char *what;
        bool plan;
        const char *start, *end;
        int computeMode, dateType;
        const char *rangeStart, *rangeEnd;
        const char *expected;
    } cases[] = {
        {"by days over a month end", true, "2024-03-30", "2024-04-02", 1, 1, "2024-01-01", "2024-12-31",
         "2024年3月=20/0/2/0 2024年4月=20/0/2/0"},
        {"days outside the range left out", true, "2024-03-30", "2024-04-02", 1, 1, "2024-04-01", "2024-04-30",
         "2024年4月=20/0/2/0"},
        {"start date, even before the range", true, "2024-03-30", "2024-04-02", 2, 1, "2024-04-01", "2024-04-30",
         "2024年3月=40/0/4/0"},
        {"real side", false, "2024-03-30", "2024-04-02", 2, 1, "2024-04-01", "2024-04-30", "2024年3月=0/40/0/4"},
        {"end before start, by days", true, "2024-04-02", "2024-03-30", 1, 1, "2024-01-01", "2024-12-31", ""},
        {"end before start, by start date", true, "2024-04-02", "2024-03-30", 2, 1, "2024-01-01", "2024-12-31",
         "2024年4月=40/0/4/0"},
        {"no end date", true, "2024-03-30", "", 2, 1, "2024-01-01", "2024-12-31", ""},
        {"ISO week-year at the turn", true, "2024-12-30", "2025-01-02", 1, 2, "2024-01-01", "2025-12-31",
         "2025年第1周=40/0/4/0"},
        {"by day", true, "2024-03-30", "2024-03-31", 1, 3, "2024-01-01", "2024-12-31",
         "2024-03-30=20/0/2/0 2024-03-31=20/0/2/0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A new map for each case keeps the quantities of one case out of the next.
        PeriodQuantityMap totals;
        spreadConcreteRebar(totals, c.plan, 40, 4, day(c.start), day(c.end), c.computeMode, c.dateType,
                            day(c.rangeStart), day(c.rangeEnd));
        EXPECT_EQ(totalsText(totals), c.expected);
    }
}

TEST(ConcreteRebarPeriodsTest, PointsInPeriodOrderWithRunningSums)
{
    // The sizes make the order visible in the sums: February has tens, September hundreds and
    // October units, so planned concrete runs 10, 110, 111. With October first, as in text order,
    // it would start at 1.
    PeriodQuantityMap totals;
    totals[QStringLiteral("2024年10月")] = {1, 2, 3, 4};
    totals[QStringLiteral("2024年2月")] = {10, 20, 30, 40};
    totals[QStringLiteral("2024年9月")] = {100, 200, 300, 400};
    const auto text = [](const QVector<QPair<QString, double>> &points) {
        QStringList out;
        for (const auto &p : points)
            out << QStringLiteral("%1=%2").arg(p.first).arg(p.second);
        return out.join(QLatin1Char(' ')).toStdString();
    };
    // The series follow the order of the four quantities, so index 0 is planned concrete and 3 is
    // real rebar. Without running sums each point keeps the value of its own period.
    const ConcreteRebarPoints own = concreteRebarPoints(totals, false);
    EXPECT_EQ(text(own.series[0]), "2024年2月=10 2024年9月=100 2024年10月=1");
    EXPECT_EQ(text(own.series[3]), "2024年2月=40 2024年9月=400 2024年10月=4");
    const ConcreteRebarPoints cumulative = concreteRebarPoints(totals, true);
    EXPECT_EQ(text(cumulative.series[0]), "2024年2月=10 2024年9月=110 2024年10月=111");
    EXPECT_EQ(text(cumulative.series[1]), "2024年2月=20 2024年9月=220 2024年10月=222");
    EXPECT_EQ(text(cumulative.series[2]), "2024年2月=30 2024年9月=330 2024年10月=333");
    EXPECT_EQ(text(cumulative.series[3]), "2024年2月=40 2024年9月=440 2024年10月=444");
}

} // namespace
