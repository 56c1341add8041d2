/*
 * Checks the helpers that turn day texts into filter conditions, build the product page link and
 * hand an address to the desktop's opener. Date conditions are checked twice: first as text, then
 * by running them on a table of date/time values. The link test feeds the result of detailUrl into
 * productPageUrl, as one parameter of the longer address. The opener is replaced by a recording
 * callback, so no program starts, and it is reset at the end of its test.
 */
#include "ComponentWidgetBase.h"
#include "RecordFilters.h"

#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace recordfilters;

TEST(RecordFilters, DatePartsAndJoining)
{
    // The end day is included by comparing with the day after it: an end of 2024-05-20 becomes t <
    // "2024-05-21", which covers every time on the 20th. The next day is a calendar step, so
    // 2024-12-31 gives 2025-01-01. An empty bound drops its half of the condition.
    struct Case {
        const char *start, *end, *expected;
    } cases[] = {
        {"2024-05-01", "2024-05-20", "(t >= \"2024-05-01\") and (t < \"2024-05-21\")"},
        {"", "2024-12-31", "(t < \"2025-01-01\")"},
        {"2024-02-29", "", "(t >= \"2024-02-29\")"},
        {"2024-05-07", "2024-05-07", "(t >= \"2024-05-07\") and (t < \"2024-05-08\")"},
        {"", "", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(datePart(QStringLiteral("t"), QString::fromUtf8(c.start), QString::fromUtf8(c.end)),
                  QString::fromUtf8(c.expected))
            << c.start << ".." << c.end;
    // Empty parts are left out, so no stray "and" appears; if all parts are empty, so is the
    // result.
    EXPECT_EQ(joinParts({QString(), QStringLiteral("(a = 1)"), QString(), QStringLiteral("(b = 2)")}),
              QStringLiteral("(a = 1) and (b = 2)"));
    EXPECT_EQ(joinParts({QString(), QString()}), QString());
    // A single quote inside the value is doubled, which keeps it from ending the quoted text.
    EXPECT_EQ(textPart(QStringLiteral("category_name"), QStringLiteral("A'B")), QStringLiteral("(category_name = 'A''B')"));
    EXPECT_EQ(textPart(QStringLiteral("x"), QString()), QString());
    EXPECT_EQ(dayAfter(QStringLiteral("not a date")), QString());
}

TEST(RecordFilters, LatestDays)
{
    const QDate today(2024, 5, 20);
    // The start is today minus the given number of days: 20 - 7 = 13. Thirty days back from 20 May
    // crosses April, which has 30 days, and lands on 20 April.
    EXPECT_EQ(latestDays(today, 7), qMakePair(QStringLiteral("2024-05-13"), QStringLiteral("2024-05-20")));
    EXPECT_EQ(latestDays(today, 30), qMakePair(QStringLiteral("2024-04-20"), QStringLiteral("2024-05-20")));
}

TEST(RecordFilters, ProductPageLink)
{
    const QString domain = QStringLiteral("https://cloud.example.test");
    // The id is larger than 32 bits can hold, so a narrowing conversion on the way would change
    // the text.
    const QString detail = detailUrl(domain, QStringLiteral("DisclosureDetail"), 5000000000ULL, QStringLiteral("t1"));
    EXPECT_EQ(detail, domain + QStringLiteral("/orvendi-mirel/mirel/mirel-web/mirelPlatform/#/DisclosureDetail"
                                              "?id=5000000000&tenantId=t1"));
    // The "Bearer " prefix is removed only when something follows it; the bare prefix is sent
    // whole, as is a token without one.
    struct Case {
        const char *token, *sent;
    } cases[] = {
        {"Bearer abc.def", "abc.def"},
        {"Bearer ", "Bearer "},
        {"short", "short"},
        {"Bearer a&b=c d", "a&b=c d"},
    };
    for (const Case &c : cases) {
        const QString url = productPageUrl(domain, QString::fromUtf8(c.token), QStringLiteral("42"), detail);
        ASSERT_TRUE(url.startsWith(domain + QStringLiteral("/identification/productPage?token="))) << url.toStdString();
        // The query is parsed in its encoded form, so an "&" or "=" inside the token is not taken
        // for a separator. Each value is decoded only when it is read.
        const QUrlQuery q(QUrl(url).query(QUrl::FullyEncoded));
        EXPECT_EQ(q.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded), QString::fromUtf8(c.sent));
        EXPECT_EQ(q.queryItemValue(QStringLiteral("projectId")), QStringLiteral("42"));
        EXPECT_EQ(q.queryItemValue(QStringLiteral("source")), QStringLiteral("YESKAR_PROJECT_ID"));
        EXPECT_EQ(q.queryItemValue(QStringLiteral("productCode")), QStringLiteral("zyv-mirel-board"));
        EXPECT_EQ(q.queryItemValue(QStringLiteral("productUrl"), QUrl::FullyDecoded), detail);
        EXPECT_EQ(q.queryItems().size(), 5) << "a token must not add parameters";
        // The detail address travels encoded, so its "#" and "?" do not cut the link.
        EXPECT_FALSE(url.contains(QLatin1Char('#')));
    }
}

TEST(RecordFilters, OpensOnlyPlatformAddresses)
{
    const QString domain = QStringLiteral("https://cloud.example.test");
    QStringList seen;
    // The callback records the program and its arguments in one flat list. It holds a reference to
    // the local seen, so it has to be reset before this function returns.
    setUrlOpener([&](const QString &program, const QStringList &args) {
        seen << program << args;
        return true;
    });
    struct Case {
        const char *url;
        bool opened;
    } cases[] = {
        {"https://cloud.example.test/identification/productPage?token=x", true},
        {"http://cloud.example.test/a", false}, // another port (80 against 443 by scheme default)
        {"https://evil.example.test/a", false},
        {"file:///etc/passwd", false},
        {"https://cloud.example.test.evil.test/a", false},
        {"-x https://cloud.example.test/", false},
    };
    for (const Case &c : cases) {
        seen.clear();
        EXPECT_EQ(openWithDefaultApplication(QString::fromUtf8(c.url), domain), c.opened) << c.url;
        if (c.opened)
            EXPECT_EQ(seen, (QStringList{QStringLiteral("xdg-open"), QString::fromUtf8(c.url)}));
        else
            EXPECT_TRUE(seen.isEmpty());
    }
    setUrlOpener({});
}

// The id must not touch another digit: 512, 1234 and 3412 all contain "12" but do not hold it.
// Letters do not count as neighbours, so "x12y" does.
TEST(RecordFilters, EdoIdHoldsExactly)
{
    struct Case {
        const char *text;
        bool holds;
    } cases[] = {{"12", true},   {"1234", false}, {"512", false}, {"12;34", true}, {"34;12", true},
                 {"3412;5", false}, {"", false},   {"x12y", true}};
    for (const Case &c : cases)
        EXPECT_EQ(ComponentWidgetBase::edoIdTextHolds(QString::fromUtf8(c.text), 12), c.holds) << c.text;
}

#include "TableFixture.h"

#include <QDateTime>
#include <QVTRecordList.h>

// The integration tables hold date/time values; the filters compare them
// with day texts.
TEST(RecordFilters, DateTimeFieldsAgainstDayTexts)
{
    tabletest::Model m;
    QVTTable t = m.addTable("quality_safety", {{"update_time", qdtDateTime}});
    m.ready();
    quint64 id = 0;
    // The four times lie right at the bounds. For 1 to 20 May, 23:59 on 30 April and midnight on
    // 21 May fall outside, while midnight on 1 May and 18:30 on the 20th fall inside, giving 2.
    for (const QDateTime &when : {QDateTime(QDate(2024, 4, 30), QTime(23, 59)), QDateTime(QDate(2024, 5, 1), QTime(0, 0)),
                                  QDateTime(QDate(2024, 5, 20), QTime(18, 30)), QDateTime(QDate(2024, 5, 21), QTime(0, 0))})
        m.add(t, ++id, {{"update_time", when}});
    struct Case {
        const char *start, *end;
        int count;
    } cases[] = {{"2024-05-01", "2024-05-20", 2}, {"2024-05-20", "2024-05-20", 1}, {"", "2024-04-30", 1}, {"2024-05-21", "", 1}};
    for (const Case &c : cases)
        EXPECT_EQ(t.createRecordList(datePart(QStringLiteral("update_time"), QString::fromUtf8(c.start),
                                              QString::fromUtf8(c.end)))
                      .count(),
                  c.count)
            << c.start << ".." << c.end;
}
