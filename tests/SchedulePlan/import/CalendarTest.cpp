// The working-calendar texts and task text lines of a project plan.
#include "ImportFixture.h"

#include <MSProjectImporter.h>

// The importer is given text as it would come from a project plan, and the tests read the result
// back from the single calendar record. The record is fetched anew on each access, so a check sees
// what the importer has just written.
class CalendarTest : public ImportFixture
{
protected:
    QVTRecord calendar() { return table(QStringLiteral("schedule_calendar")).records(0); }
    QString field(const char *name) { return calendar().asString(QLatin1String(name)); }
};

TEST_F(CalendarTest, BaseWeekAndWeeklyPattern)
{
    MSProjectImporter imp(programFolder());
    // Items are separated by semicolons and their fields by bars. Days count from Sunday = 1 and
    // are stored with Monday = 1 and Sunday = 7, so 1 becomes 7 and 3 becomes 2. The item starting
    // with 1, the short or empty ones and the last one add nothing.
    imp.importWeekRestDays(QStringLiteral("0|x|1;0|x|3;1|x|2;0|x;;0|a|b|7"));
    EXPECT_EQ(field("week_rest_base"), QStringLiteral("7;2"));
    // Monday and Saturday marked working (flags from Sunday).
    imp.importWeeklyWorkDays(QStringLiteral("2024-03-01|2024-03-07|0|1|0|0|0|0|1;2024-03-01|2024-03-02|1"));
    EXPECT_EQ(field("weekly_work"), QStringLiteral("2024-03-02;2024-03-04"));
    // A further import adds to the field: Monday 11 March joins the dates already there.
    imp.importWeeklyWorkDays(QStringLiteral("2024-03-10|2024-03-11|0|1|0|0|0|0|0"));
    EXPECT_EQ(field("weekly_work"), QStringLiteral("2024-03-02;2024-03-04;2024-03-11"));
}

TEST_F(CalendarTest, ExceptionKinds)
{
    struct Case { const char *item; const char *field; const char *dates; };
    // The second field selects the kind and the third is the step between occurrences. In the
    // weekly kind the fourth is a day mask with Sunday as bit 0, so 10 (binary 1010) means Monday
    // and Wednesday. Neither 4 March, before the first date, nor 1 April, after the last, is
    // written. A 1 in the field before the last sends the dates to one_day_work, an N to
    // one_day_rest.
    const Case cases[] = {
        // daily
        {"x|1|1|0|2024-03-01|2024-03-03|0|0|0|0|0|N|N", "one_day_rest", "2024-03-01;2024-03-02;2024-03-03"},
        // yearly on 1 March from 15 March: one more year visited
        {"x|2|1|0|2024-03-15|2027-12-31|3|1|0|0|2|N|N", "one_day_rest", "2025-03-01;2026-03-01"},
        // yearly on the second Monday of March
        {"x|3|1|0|2024-01-01|2025-12-31|3|0|4|1|2|N|N", "one_day_rest", "2024-03-11;2025-03-10"},
        // monthly on day 31: months of 30 days give nothing
        {"x|4|1|0|2024-04-01|2024-07-31|0|31|0|0|4|N|N", "one_day_rest", "2024-05-31;2024-07-31"},
        // the last Friday of December
        {"x|5|1|0|2024-12-01|2024-12-31|0|0|8|4|1|N|N", "one_day_rest", "2024-12-27"},
        // every second week on Monday and Wednesday, four occurrences, working
        {"x|6|2|10|2024-03-06|2024-03-31|0|0|0|0|4|1|N", "one_day_work", "2024-03-06;2024-03-18;2024-03-20"},
        // an empty mask gives no dates
        {"x|6|1|0|2024-03-06|2030-03-31|0|0|0|0|400|N|N", "one_day_rest", ""},
        // every three days, not bounded by the last date
        {"x|7|3|0|2024-03-01|2024-03-02|0|0|0|0|3|N|N", "one_day_rest", "2024-03-01;2024-03-04;2024-03-07"},
        // too few fields
        {"x|1|1|0|2024-03-01|2024-03-03", "one_day_rest", ""},
    };
    for (const Case &c : cases) {
        QVTRecord r = calendar();
        // Imports append, so both fields are cleared or the dates of the previous case would still
        // be there.
        r.setDataIsNull(QStringLiteral("one_day_rest"), true);
        r.setDataIsNull(QStringLiteral("one_day_work"), true);
        MSProjectImporter imp(programFolder());
        imp.importCalendarExceptions(QString::fromLatin1(c.item));
        EXPECT_EQ(field(c.field), QString::fromLatin1(c.dates)) << c.item;
    }
    // Values are appended to what the field holds.
    calendar().setAsString(QStringLiteral("one_day_rest"), QStringLiteral("2023-12-31"));
    MSProjectImporter imp(programFolder());
    imp.importCalendarExceptions(QStringLiteral("x|1|1|0|2024-01-01|2024-01-01|0|0|0|0|0|N|N"));
    EXPECT_EQ(field("one_day_rest"), QStringLiteral("2023-12-31;2024-01-01"));
}

TEST_F(CalendarTest, HelpersAndAMissingCalendar)
{
    // The days are listed from the highest bit down: bits 6, 2 and 0 give 6, 2, 0.
    EXPECT_EQ(MSProjectImporter::weekdayMaskToDays(0b1000101), (QList<int>{6, 2, 0}));
    EXPECT_TRUE(MSProjectImporter::weekdayMaskToDays(0).isEmpty());
    // Weekday codes are three ahead of the stored days, with Sunday as 7: code 4 is Monday (1),
    // and code 3 would be 0 and becomes 7.
    EXPECT_EQ(MSProjectImporter::exceptionWeekdayToDay(3), 7);
    EXPECT_EQ(MSProjectImporter::exceptionWeekdayToDay(4), 1);
    EXPECT_EQ(MSProjectImporter::weekdayIndexSundayZero(QDate(2024, 3, 3)), 0);
    EXPECT_EQ(MSProjectImporter::weekdayIndexSundayZero(QDate(2024, 3, 9)), 6);
    // The position counts from 0, and 4 means the last one. December 2024 has only four Fridays,
    // so the result is the 27th; February 2024 has a fifth Thursday, the 29th.
    EXPECT_EQ(MSProjectImporter::nthWeekdayOfMonth(QDate(2024, 12, 1), 4, 5), QDate(2024, 12, 27));
    EXPECT_EQ(MSProjectImporter::nthWeekdayOfMonth(QDate(2024, 2, 1), 4, 4), QDate(2024, 2, 29));
    EXPECT_EQ(MSProjectImporter::nthWeekdayOfMonth(QDate(2024, 3, 1), 0, 5), QDate(2024, 3, 1));
    EXPECT_EQ(MSProjectImporter::nthWeekdayOfMonth(QDate(2024, 3, 1), 3, 5), QDate(2024, 3, 22));

    // Without a calendar record the three imports must get by without a row to write to, and must
    // not create one.
    table(QStringLiteral("schedule_calendar")).clear();
    MSProjectImporter imp(programFolder());
    imp.importCalendarExceptions(QStringLiteral("x|1|1|0|2024-03-01|2024-03-03|0|0|0|0|0|N|N"));
    imp.importWeekRestDays(QStringLiteral("0|x|1"));
    imp.importWeeklyWorkDays(QStringLiteral("2024-03-01|2024-03-07|1|1|1|1|1|1|1"));
    EXPECT_EQ(table(QStringLiteral("schedule_calendar")).recordCount(), 0);
}

TEST_F(CalendarTest, TaskTextLine)
{
    // The line has 21 fields, with N for an empty value. The last but one lists the predecessors
    // and the last is the id that ends up in the id map.
    const QStringList fields = QString::fromUtf8("12|0|-1| 墙 |1|x|N|2|x|2024-03-02T08:00:00|2024-03-03T17:00:00|N|x|N|N|3|x|"
                                                 "2024-03-01T08:00:00|2024-03-03T17:00:00|10ss+2 days,11|900")
                                   .split(QLatin1Char('|'));
    // Maps source ids to Gantt rows. Predecessor 10 is in row 4, so "10ss+2 days" becomes "4SS+2D"
    // in the task's text, while the link keeps the source id 10. A predecessor without a type,
    // such as 11, counts as FS.
    const QHash<quint64, int> rows{{10, 4}, {11, 5}, {12, 6}};
    QHash<quint64, quint64> ids;
    ImportTask t;
    QVector<ImportLink> links;
    MSProjectImporter imp(programFolder());
    imp.parseTaskTextFields(t, links, fields, rows, ids);
    EXPECT_EQ(t.sourceId, 12u);
    EXPECT_EQ(ids.value(12), 900u);
    EXPECT_TRUE(t.parentSourceId.isEmpty());
    EXPECT_EQ(t.ganttRow, 6);
    EXPECT_EQ(t.name, QStringLiteral(" 墙 "));
    EXPECT_TRUE(t.isMilestone);
    EXPECT_TRUE(t.extraText.isEmpty());
    EXPECT_EQ(t.preTask, QStringLiteral("4SS+2D,5FS"));
    ASSERT_EQ(links.size(), 2);
    EXPECT_EQ(links[0].predecessorId, 10u);
    EXPECT_EQ(links[0].connectType, 3);
    EXPECT_EQ(links[0].delay, QStringLiteral("+2D"));
    EXPECT_EQ(links[1].connectType, 1);
    EXPECT_EQ(t.planDuration, QStringLiteral("3"));
    EXPECT_EQ(t.expectDuration, QStringLiteral("2"));
    EXPECT_TRUE(t.realStart.isEmpty());
    EXPECT_EQ(t.statusId, 4);
    // A summary line (field 1 not 0) carries no links; short lines are left alone.
    QStringList summary = fields;
    summary[1] = QStringLiteral("1");
    ImportTask s;
    // The links of the first task are still in the list and would hide whether the summary line
    // adds any.
    links.clear();
    imp.parseTaskTextFields(s, links, summary, rows, ids);
    EXPECT_TRUE(links.isEmpty());
    EXPECT_TRUE(s.preTask.isEmpty());
    ImportTask shortLine;
    // One field short of the full 21, so the task keeps its initial values.
    imp.parseTaskTextFields(shortLine, links, fields.mid(0, 20), rows, ids);
    EXPECT_EQ(shortLine.sourceId, 0u);
}
