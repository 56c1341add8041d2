/*
 * Checks TimeFrameLineEdit in both directions: a time in milliseconds set by code and shown as
 * hours, minutes, seconds and hundredths, and digits typed by the user and reported through two
 * overloads of one signal. Setting a time from code must stay silent, while accepted keystrokes
 * report.
 */
#include <TimeFrameLineEdit.h>

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include <cstddef>

namespace {

// The mask's blank is "0", so text() drops every zero; what the user sees
// is displayText().
struct RegisterSizeT {
    // QSignalSpy can record a size_t argument only if that type name is registered. The static
    // object does this before any test runs.
    RegisterSizeT() { qRegisterMetaType<size_t>("size_t"); }
} registerSizeT;

TEST(TimeFrameLineEdit, ShowsHoursMinutesSecondsAndHundredths)
{
    // Hundredths are cut, not rounded: 3723456 ms is 1 h, 2 min, 3 s and 456 ms, shown as 45, and
    // 5 ms shows as 00.
    struct Case {
        size_t ms;
        const char *text;
    };
    const Case cases[] = {
        {0, "00:00:00:00"},
        {3723456, "01:02:03:45"},
        {5, "00:00:00:00"},
        {50, "00:00:00:05"},
        {59999, "00:00:59:99"},
        {size_t(60) * 3600000, "00:00:00:00"}, // hours wrap at 60
        {size_t(61) * 3600000 + 1000, "01:00:01:00"},
    };
    TimeFrameLineEdit edit;
    QSignalSpy parts(&edit, qOverload<int, int, int, int>(&TimeFrameLineEdit::sigTimeFrameChangedByUser));
    QSignalSpy total(&edit, qOverload<size_t>(&TimeFrameLineEdit::sigTimeFrameChangedByUser));
    for (const Case &c : cases) {
        edit.SetTimeFrame(c.ms);
        EXPECT_EQ(edit.displayText(), QString::fromLatin1(c.text)) << c.ms;
    }
    EXPECT_EQ(parts.count(), 0);
    EXPECT_EQ(total.count(), 0);
}

TEST(TimeFrameLineEdit, EveryKeystrokeReportsTheTypedTime)
{
    TimeFrameLineEdit edit;
    edit.show();
    edit.setFocus();
    QSignalSpy parts(&edit, qOverload<int, int, int, int>(&TimeFrameLineEdit::sigTimeFrameChangedByUser));
    QSignalSpy total(&edit, qOverload<size_t>(&TimeFrameLineEdit::sigTimeFrameChangedByUser));
    // Typing starts at the first digit; the mask steps over the colons, so eight digits fill the
    // field. Each one reports, even the leading 0 that leaves the shown time as it was. The last
    // part arrives in milliseconds, 450, not as 45 hundredths.
    edit.setCursorPosition(0);
    QTest::keyClicks(&edit, "01020345");
    EXPECT_EQ(edit.displayText(), "01:02:03:45");
    ASSERT_EQ(total.count(), 8);
    ASSERT_EQ(parts.count(), 8);
    EXPECT_EQ(total.first().at(0).value<size_t>(), 0u); // "0" in the first place
    EXPECT_EQ(total.at(1).at(0).value<size_t>(), 3600000u);
    EXPECT_EQ(total.last().at(0).value<size_t>(), 3723450u);
    const QList<QVariant> last = parts.last();
    EXPECT_EQ(last.at(0).toInt(), 1);
    EXPECT_EQ(last.at(1).toInt(), 2);
    EXPECT_EQ(last.at(2).toInt(), 3);
    EXPECT_EQ(last.at(3).toInt(), 450);
}

TEST(TimeFrameLineEdit, MinutesAndSecondsAboveFiftyNineCannotBeTyped)
{
    TimeFrameLineEdit edit;
    edit.show();
    edit.setFocus();
    QSignalSpy total(&edit, qOverload<size_t>(&TimeFrameLineEdit::sigTimeFrameChangedByUser));
    // Positions 3 and 6 are the tens of minutes and seconds, where 7 and 9 are refused without a
    // signal. Position 9 is the tens of hundredths, where 9 is valid.
    edit.setCursorPosition(3);
    QTest::keyClick(&edit, '7');
    edit.setCursorPosition(6);
    QTest::keyClick(&edit, '9');
    EXPECT_EQ(edit.displayText(), "00:00:00:00");
    EXPECT_EQ(total.count(), 0);
    // Enter leaves the field.
    edit.setCursorPosition(9);
    QTest::keyClick(&edit, '9');
    QTest::keyClick(&edit, Qt::Key_Return);
    EXPECT_EQ(edit.displayText(), "00:00:00:90");
    EXPECT_FALSE(edit.hasFocus());
}

} // namespace
