/*
 * Checks the conversion of Chinese text to pinyin at three levels: whole strings under different
 * options, single table codes, and a reference file of characters with their accepted readings.
 * The shared converter gives initials and the local ones give full syllables. The file test ties
 * the two together by requiring the initial to be the first letter of the full reading.
 */
#include "PinyinConverter.h"

#include "TestPaths.h"

#include <QFile>
#include <QTextStream>

#include <gtest/gtest.h>

namespace {

// As the cases show, no flag set gives lower-case syllables run together, and the fourth flag
// alone adds a slash after each syllable and after plain text. The second and third together give
// upper case.
const PinyinConverter kFull(false, false, false, false);
const PinyinConverter kFullSlash(false, false, false, true);
const PinyinConverter kUpper(false, true, true, false);

struct Case
{
    const PinyinConverter *converter;
    QString text;
    QString expected;
};

TEST(PinyinConverterTest, ConvertsTextByOptions)
{
    const PinyinConverter &shared = pinyinConverter();
    // Plain ASCII passes through unchanged. Text ends at an embedded null character, so the 国
    // behind it is lost and only "Z" remains.
    const Case cases[] = {
        {&shared, QString(), QString()},
        {&shared, QStringLiteral("Abc 123-xyz"), QStringLiteral("Abc 123-xyz")},
        {&shared, QStringLiteral("中国"), QStringLiteral("ZG")},
        {&shared, QStringLiteral("中a国"), QStringLiteral("ZaG")},
        {&shared, QStringLiteral("啊"), QStringLiteral("A")},
        {&shared, QStringLiteral("亍"), QStringLiteral("C")},
        {&shared, QStringLiteral("—"), QStringLiteral("-")},
        {&shared, QStringLiteral("，"), QStringLiteral("?")},
        {&shared, QStringLiteral("中") + QChar(0) + QStringLiteral("国"), QStringLiteral("Z")},
        {&kFull, QStringLiteral("中国"), QStringLiteral("zhongguo")},
        {&kFullSlash, QStringLiteral("中国"), QStringLiteral("zhong/guo/")},
        {&kFullSlash, QStringLiteral("a中"), QStringLiteral("a/zhong/")},
        {&kUpper, QStringLiteral("女驴"), QStringLiteral("NÜLÜ")},
        {&kFull, QStringLiteral("绿"), QStringLiteral("lü")},
        // double-byte characters outside GB2312 have no syllable
        {&kUpper, QStringLiteral("丟x"), QStringLiteral("?x")},
        // characters the code page cannot hold come through as "?"
        {&kUpper, QStringLiteral("😀"), QStringLiteral("?")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.converter->textToPinyin(c.text), c.expected) << qPrintable(c.text);
}

TEST(PinyinConverterTest, TableCoversBothLevels)
{
    // A code is the GB2312 row times 100 plus the cell: 中 is row 54, cell 48, hence 5448. The
    // cases sit at the edges of the two blocks, 1601 to 5589 and 5601 to 8794; the codes just
    // outside, such as 1590, 5590 and 8795, must give "?".
    const struct
    {
        int code;
        const char *syllable;
    } cases[] = {
        {1601, "A"},     {1602, "A"},     {1603, "AI"},   {1616, "AN"},    {1637, "BA"},
        {1690, "BAO"},   {1712, "BAO"},   {2007, "CHUAI"}, {2210, "DIU"},  {2787, "JI"},
        {5290, "ZHA"},   {5448, "ZHONG"}, {5580, "ZUN"},  {5582, "ZUO"},   {5589, "ZUO"},
        {5601, "CHU"},   {5603, "WU"},    {5604, "GAI"},  {5605, "NIAN"},  {8794, "ZHA"},
        {110, "--"},     {101, "?"},      {1590, "?"},    {5590, "?"},     {8795, "?"},
        {9001, "?"},     {0, "?"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(toPinyin(c.code), QByteArray(c.syllable)) << c.code;
}

// Real text (message catalogues) against the readings a pinyin dictionary
// lists for each of its characters.
TEST(PinyinConverterTest, MatchesReadingsOfRealText)
{
    QFile file(testsupport::sourceDir() + QStringLiteral("/tests/Common/data/pinyin_reference.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    QTextStream in(&file);
    // Without a set codec the stream would decode by the system locale, and the characters would
    // depend on the machine.
    in.setCodec("UTF-8");
    int checked = 0;
    QStringList wrong;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // A line holds the character, a tab, and its readings separated by blanks. The readings
        // have to be in upper case, since the result of kUpper is looked up among them as it is.
        const QStringList parts = line.split(QLatin1Char('\t'));
        ASSERT_EQ(parts.size(), 2) << qPrintable(line);
        const QStringList readings = parts[1].split(QLatin1Char(' '));
        const QString got = kUpper.textToPinyin(parts[0]);
        // Mismatches are collected rather than reported singly, so one failure lists all of them.
        if (!readings.contains(got))
            wrong << parts[0] + QLatin1Char('=') + got;
        const QString initial = pinyinConverter().textToPinyin(parts[0]);
        EXPECT_EQ(initial, got.left(1));
        ++checked;
    }
    // Guards against a file that opens but holds too few entries, which would otherwise pass with
    // nothing compared.
    EXPECT_GT(checked, 300);
    EXPECT_TRUE(wrong.isEmpty()) << qPrintable(wrong.join(QLatin1Char(' ')));
}

} // namespace
