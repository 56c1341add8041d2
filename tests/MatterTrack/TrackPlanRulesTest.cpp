// The values the plan-date rule reads: day numbers as the grid's date
// editor hands them, dates and ISO text; and the writes it chooses.
#include <KRVCommon.h>
#include <TrackPlanRules.h>

#include <QDateTime>

#include <gtest/gtest.h>

// The day number is made with dateToInt(), so the test does not depend on which day counts as
// zero. A time of day is dropped, while a null value or unreadable text gives an invalid date,
// equal to QDate().
TEST(TrackPlanRules, DatesOfEngineValues)
{
    const QDate day(2024, 3, 20);
    struct Case {
        const char *name;
        QVariant value;
        QDate want;
    };
    for (const Case &c : {Case{"day number", dateToInt(day), day}, Case{"day number as double", double(dateToInt(day)), day},
                          Case{"date", day, day}, Case{"date and time", QDateTime(day, QTime(8, 30)), day},
                          Case{"ISO text", QStringLiteral("2024-03-20"), day},
                          Case{"ISO text with a time", QStringLiteral("2024-03-20 08:00:00"), day},
                          Case{"null", QVariant(), QDate()}, Case{"text that is no date", QStringLiteral("soon"), QDate()}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TrackPlanRules::dateOfValue(c.value), c.want);
    }
}

TEST(TrackPlanRules, TheOtherDateFollowsOnlyWhenTheOrderWouldBreak)
{
    const QDate mar1(2024, 3, 1), mar10(2024, 3, 10), mar20(2024, 3, 20), feb20(2024, 2, 20);
    struct Case {
        const char *name;
        bool start;
        QDate date, storedStart, storedFinish;
        bool handled;
        QDate writeStart, writeFinish;
    };
    // An invalid date in the last two columns means that this end is not written. A start of March
    // 20 against March 1 to 10 would break the order, so both ends become March 20; a start within
    // the range writes itself alone.
    for (const Case &c : {
             Case{"start after finish", true, mar20, mar1, mar10, true, mar20, mar20},
             Case{"start within", true, mar1, mar1, mar10, true, mar1, QDate()},
             Case{"finish before start", false, feb20, mar1, mar10, true, feb20, feb20},
             Case{"finish within", false, mar20, mar1, mar10, true, QDate(), mar20},
             Case{"start, no finish", true, mar20, mar1, QDate(), false, QDate(), QDate()},
             Case{"finish, no start", false, mar20, QDate(), mar10, false, QDate(), QDate()},
             Case{"both empty", true, mar20, QDate(), QDate(), false, QDate(), QDate()},
             Case{"no date", true, QDate(), mar1, mar10, false, QDate(), QDate()},
         }) {
        SCOPED_TRACE(c.name);
        const TrackPlanRules::DateWrites w = TrackPlanRules::planDateWrites(c.start, c.date, c.storedStart, c.storedFinish);
        // handled is false when the new date or the other end is missing. There is no order to
        // keep then, and the rule proposes no writes.
        EXPECT_EQ(w.handled, c.handled);
        EXPECT_EQ(w.start, c.writeStart);
        EXPECT_EQ(w.finish, c.writeFinish);
    }
}
