/*
 * Checks how PXMRestDay loads a work calendar from a table record and then answers whether a day
 * is a rest day and how many work days a span holds. Single work dates win over single rest dates,
 * and those over the weekly rest days. Answers are cached, so the tests ask twice and also load a
 * second table, to show that old answers do not survive.
 */
#include "PXMRestDay.h"

#include "TableFixture.h"

#include <gtest/gtest.h>

namespace {

QDate d(const char *iso)
{
    return QDate::fromString(QLatin1String(iso), Qt::ISODate);
}

class PXMRestDayTest : public ::testing::Test
{
protected:
    PXMRestDayTest()
    {
        // The two tables differ in that only this one has weekly_rest. The helper writes the
        // weekdays to week_rest_base, which both have, and leaves weekly_rest unset.
        calendar = m.addTable(QStringLiteral("schedule_calendar"),
                              {{QStringLiteral("day_start_time"), qdtString},
                               {QStringLiteral("day_end_time"), qdtString},
                               {QStringLiteral("one_day_work"), qdtString},
                               {QStringLiteral("one_day_rest"), qdtString},
                               {QStringLiteral("weekly_rest"), qdtString},
                               {QStringLiteral("week_rest_base"), qdtString}});
        other = m.addTable(QStringLiteral("other_calendar"),
                           {{QStringLiteral("day_start_time"), qdtString},
                            {QStringLiteral("day_end_time"), qdtString},
                            {QStringLiteral("one_day_work"), qdtString},
                            {QStringLiteral("one_day_rest"), qdtString},
                            {QStringLiteral("week_rest_base"), qdtString}});
        m.ready();
    }

    // Each table gets a single record, with id 1. Without times both day_start_time and
    // day_end_time are empty, which makes the record incomplete for loading.
    QVTRecord fill(QVTTable table, const QString &work, const QString &rest, const QString &weekly,
                   bool withTimes = true)
    {
        return m.add(table, 1,
                     {{QStringLiteral("day_start_time"), withTimes ? QStringLiteral("08:00") : QString()},
                      {QStringLiteral("day_end_time"), withTimes ? QStringLiteral("18:00") : QString()},
                      {QStringLiteral("one_day_work"), work},
                      {QStringLiteral("one_day_rest"), rest},
                      {QStringLiteral("week_rest_base"), weekly}});
    }

    tabletest::Model m;
    QVTTable calendar;
    QVTTable other;
};

TEST_F(PXMRestDayTest, DecidesRestDaysByPrecedence)
{
    // 2021-03-06 is a Saturday, 2021-03-10 a Wednesday
    fill(calendar, QStringLiteral("2021-03-06;;bad;"), QStringLiteral("2021-03-06;2021-03-10;"),
         QStringLiteral("6;7;;x"));
    // The lists are separated by semicolons, and empty or unreadable entries such as "bad" and "x"
    // are skipped without failing the load. Weekdays run from 1 for Monday to 7 for Sunday.
    PXMRestDay cal;
    ASSERT_TRUE(cal.loadFromTable(calendar));
    const struct
    {
        const char *date;
        bool rest;
    } cases[] = {
        {"2021-03-06", false}, // single work date beats rest date and weekday
        {"2021-03-07", true},  // Sunday
        {"2021-03-13", true},  // Saturday
        {"2021-03-10", true},  // single rest date on a Wednesday
        {"2021-03-11", false}, // Thursday
        {"2021-03-08", false}, // Monday
    };
    for (int pass = 0; pass < 2; ++pass) // second pass answers from the caches
        for (const auto &c : cases)
            EXPECT_EQ(cal.isRestDay(d(c.date)), c.rest) << c.date << " pass " << pass;
    // A null date is not a rest day, whatever the calendar says.
    EXPECT_FALSE(cal.isRestDay(QDate()));
}

TEST_F(PXMRestDayTest, CountsWorkDays)
{
    fill(calendar, QString(), QString(), QStringLiteral("6;7"));
    PXMRestDay cal;
    ASSERT_TRUE(cal.loadFromTable(calendar));
    // Both ends are counted. March 2021 has 31 days and starts on a Monday, so 8 of them fall on a
    // weekend and 23 remain. From 2020-12-28 to 2021-01-10 are two full weeks, hence 10.
    const struct
    {
        const char *a;
        const char *b;
        int count;
    } cases[] = {
        {"2021-03-08", "2021-03-14", 5}, // Monday to Sunday
        {"2021-03-14", "2021-03-08", 5}, // order does not matter
        {"2021-03-08", "2021-03-08", 1}, // one working day
        {"2021-03-13", "2021-03-13", 0}, // one rest day
        {"2021-03-13", "2021-03-14", 0},
        {"2021-03-01", "2021-03-31", 23},
        {"2020-12-28", "2021-01-10", 10}, // over the year's end
    };
    for (const auto &c : cases)
        EXPECT_EQ(cal.workDayCount(d(c.a), d(c.b)), c.count) << c.a << " " << c.b;
    // A null date on either side of a span cannot be counted from, and 0 is the answer expected
    // for a null start.
    EXPECT_EQ(cal.workDayCount(QDate(), d("2021-03-08")), 0);
}

TEST_F(PXMRestDayTest, LoadsOnlyACompleteRecord)
{
    PXMRestDay empty;
    EXPECT_FALSE(empty.loadFromTable(QVTTable()));
    // The table exists but has no record yet; the fill below comes after this check on purpose.
    EXPECT_FALSE(empty.loadFromTable(calendar)) << "no record";

    fill(calendar, QString(), QStringLiteral("2021-03-10"), QStringLiteral("6;7"), false);
    PXMRestDay cal;
    EXPECT_FALSE(cal.loadFromTable(calendar));
    // The rejected record named Saturday and 2021-03-10 as rest days. Neither may have been taken
    // over, so a failed first load leaves a calendar without rest days.
    EXPECT_FALSE(cal.isRestDay(d("2021-03-13")));
    EXPECT_FALSE(cal.isRestDay(d("2021-03-10")));
}

TEST_F(PXMRestDayTest, SecondLoadForgetsTheFirst)
{
    fill(calendar, QString(), QStringLiteral("2021-03-10"), QStringLiteral("6;7"));
    fill(other, QStringLiteral("2021-03-13"), QString(), QStringLiteral("3"));
    PXMRestDay cal;
    ASSERT_TRUE(cal.loadFromTable(calendar));
    // These two questions put answers into the cache before the second load. Without them the
    // later checks could not tell a cleared cache from one that was never filled.
    EXPECT_TRUE(cal.isRestDay(d("2021-03-13")));
    EXPECT_FALSE(cal.isRestDay(d("2021-03-17")));
    ASSERT_TRUE(cal.loadFromTable(other));
    EXPECT_FALSE(cal.isRestDay(d("2021-03-13"))) << "cached answer forgotten";
    EXPECT_TRUE(cal.isRestDay(d("2021-03-17"))) << "Wednesday is now a rest day";
    // This was a single rest date in the first table. It is also a Wednesday, so weekday 3 of the
    // second table makes it a rest day again.
    EXPECT_TRUE(cal.isRestDay(d("2021-03-10")));
    // A Sunday, which the second table no longer lists.
    EXPECT_FALSE(cal.isRestDay(d("2021-03-14")));

    // a null handle keeps what was loaded
    EXPECT_FALSE(cal.loadFromTable(QVTTable()));
    EXPECT_TRUE(cal.isRestDay(d("2021-03-17")));
}

} // namespace
