// The scanner keeps the meaning of the C scanning formats on bounded views.
#include "DescriptionScan.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace ZYVAxisNet::desc;

namespace {

// A heap copy of exactly the text's length, so that ASan sees a read past
// the end of the view.
struct Exact {
    explicit Exact(const std::string &s) : buf(new char[s.size() + 1]), size(s.size())
    {
        // Only the characters are copied and no terminating zero is written, so a scanner has to
        // stop by the view's size.
        std::copy(s.begin(), s.end(), buf.get());
    }
    // The view points into buf, so the Exact object must outlive it; the tests keep it in a named
    // local for that reason.
    std::string_view view() const { return {buf.get(), size}; }
    std::unique_ptr<char[]> buf;
    size_t size;
};

} // namespace

TEST(DescriptionScan, CountOfValuesAndUnreadTargets)
{
    // Each row gives the expected return value and the expected targets, where -1 marks a target
    // that must stay untouched. In "1.5.5" the first %lf takes 1.5, the literal point matches the
    // second point, and the next %lf reads 5.
    const struct {
        const char *text;
        const char *format;
        int count;
        int32_t i;
        double a, b;
    } rows[] = {
        {"12,((1.5,2);(3,4))", "%d,((%lf,%lf)", 3, 12, 1.5, 2},
        {"  7 ,  8", "%d , %lf", 2, 7, 8, -1},
        {"7,8", "%d , %lf", 2, 7, 8, -1},          // a blank matches no white space too
        {"7;8", "%d,%lf", 1, 7, -1, -1},           // literal mismatch stops
        {"x", "%d", 0, -1, -1, -1},
        {"", "%d", 0, -1, -1, -1},
        {"+5 -2.5e1", "%d %lf", 2, 5, -25, -1},
        {"-2147483648", "%d", 1, INT32_MIN, -1, -1},
        {"2147483648", "%d", 0, -1, -1, -1},       // out of range does not read
        {"99999999999999999999999", "%d", 0, -1, -1, -1},
        {"1e999", "%lf", 0, -1, -1, -1},
        {"inf nan", "%lf %lf", 0, -1, -1, -1},
        {"+-3", "%d", 0, -1, -1, -1},
        {"-.5,.25", "%lf,%lf", 2, -1, -0.5, 0.25},
        {"3.9", "%d", 1, 3, -1, -1},
        {"1.5.5", "%lf.%lf", 2, -1, 1.5, 5},
        {"5", "%d,", 1, 5, -1, -1},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.text) + " | " + row.format);
        int32_t i = -1;
        double a = -1, b = -1;
        const Exact text(row.text);
        std::string_view fmt(row.format);
        int n;
        // This is a prefix test: formats that begin with %d get the integer target first, the
        // others only the two reals. The list may hold more targets than the format has
        // conversions, as with "%d" alone.
        if (fmt.rfind("%d", 0) == 0)
            n = scan(text.view(), fmt, {I(i), R(a), R(b)});
        else
            n = scan(text.view(), fmt, {R(a), R(b)});
        EXPECT_EQ(n, row.count);
        EXPECT_EQ(i, row.i);
        EXPECT_DOUBLE_EQ(a, row.a);
        EXPECT_DOUBLE_EQ(b, row.b);
    }
}

TEST(DescriptionScan, WordsAreBoundedTokens)
{
    std::string_view w;
    double v = 0;
    // The token ends at the blank, so " rest" stays unread and the count is still 2.
    EXPECT_EQ(scan("1,ltACSArc rest", "%lf,%257s", {R(v), W(w)}), 2);
    EXPECT_EQ(w, "ltACSArc");
    const std::string longWord(1000, 'w');
    const Exact text("1," + longWord);
    // The width cuts the 1000 character word to 257, and the cut word still counts as a value
    // read.
    EXPECT_EQ(scan(text.view(), "%lf,%257s", {R(v), W(w)}), 2);
    EXPECT_EQ(w.size(), 257u);
    w = "kept";
    // Only blanks follow the comma, so there is no token: the count stops at 1 and w keeps its old
    // value.
    EXPECT_EQ(scan("1,   ", "%lf,%257s", {R(v), W(w)}), 1);
    EXPECT_EQ(w, "kept");
    // UTF-8 literals of the format match byte for byte.
    int32_t n = 0;
    EXPECT_EQ(scan("偏移值: 15", "偏移值: %d", {I(n)}), 1);
    EXPECT_EQ(n, 15);
}

TEST(DescriptionScan, HeaderNumbersAndSplits)
{
    // Unlike scan, toInt and toReal need the whole text to be a number apart from blanks around
    // it: "12a" gives 0, and "1.5" is 0 as an integer. 3000000000 exceeds int32_t, so only toReal
    // returns it.
    const struct {
        const char *text;
        int32_t i;
        double d;
    } numbers[] = {{"12", 12, 12}, {" 12 ", 12, 12}, {"+7", 7, 7}, {"1.5", 0, 1.5}, {"12a", 0, 0},
                   {"", 0, 0},     {"-", 0, 0},      {"1e999", 0, 0}, {"nan", 0, 0}, {"3000000000", 0, 3e9}};
    for (const auto &row : numbers) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(toInt(row.text), row.i);
        EXPECT_DOUBLE_EQ(toReal(row.text), row.d);
    }

    // Empty pieces are kept, so n separators give n + 1 pieces, and an empty text gives one empty
    // piece.
    const struct {
        const char *text;
        const char *sep;
        std::vector<std::string> pieces;
    } splits[] = {
        {"a:::b", ":::", {"a", "b"}},
        {"a:::", ":::", {"a", ""}},
        {":::", ":::", {"", ""}},
        {"", ":::", {""}},
        {"a::b", ":::", {"a::b"}},
        {"a||b|", "|", {"a", "", "b", ""}},
        {"<*&*><*&*>", "<*&*>", {"", "", ""}},
    };
    for (const auto &row : splits) {
        SCOPED_TRACE(row.text);
        std::vector<std::string> got;
        Splitter split(row.text, row.sep);
        std::string_view piece;
        while (split.next(piece)) got.emplace_back(piece);
        EXPECT_EQ(got, row.pieces);
        std::string_view capped[2];
        const size_t n = splitCapped(row.text, row.sep, capped, 2);
        // The result may be one more than the capacity, which tells the caller that pieces were
        // left over: "a||b|" has four pieces, two are stored and 3 is returned.
        EXPECT_EQ(n, std::min<size_t>(row.pieces.size(), 3));
        for (size_t k = 0; k < std::min<size_t>(n, 2); ++k) EXPECT_EQ(capped[k], row.pieces[k]);
    }

    EXPECT_EQ(withoutEnds("(abc)"), "abc");
    // One character goes from each end, not one byte; these wide brackets take three bytes each in
    // UTF-8.
    EXPECT_EQ(withoutEnds("（1,2）"), "1,2");
    EXPECT_EQ(withoutEnds("()"), "");
    EXPECT_EQ(withoutEnds(")"), "");
    EXPECT_EQ(withoutEnds("轴"), "");
    EXPECT_EQ(afterLineBreak("a\nb\nc"), "b\nc");
    // Without a line break the whole text comes back, whereas after() below returns an empty view
    // when its separator is absent.
    EXPECT_EQ(afterLineBreak("abc"), "abc");
    EXPECT_EQ(before("abc", ','), "abc");
    EXPECT_EQ(after("abc", ','), "");
    EXPECT_EQ(after("a,b,c", ','), "b,c");
}

TEST(DescriptionScan, Utf8FormMatchesTheTextLibrary)
{
    // The rows mix one, two, three and four byte sequences, place them after ASCII runs of
    // different lengths, and include a null string.
    const QString rows[] = {
        QString(),
        QStringLiteral("Type=0\nXKJ=1,2,6000"),
        QString::fromUtf8("abcdefg轴hijklmnopq基准点坐标: (1,2)ééé"),
        QString::fromUtf8("12345678\U0001F600abcdefgh\U00020000"),
        QString(200, QChar('x')) + QString::fromUtf8("角度") + QString(13, QChar('y')),
    };
    for (const QString &text : rows) {
        SCOPED_TRACE(text.toStdString());
        const QByteArray qt = text.toUtf8();
        EXPECT_EQ(toUtf8(text), std::string(qt.constData(), size_t(qt.size())));
    }
    // Lone surrogates become U+FFFD.
    const QChar lone[] = {QChar('a'), QChar(0xD800), QChar('b'), QChar(0xDC00)};
    // The literal is split before b because b is a hex digit and would otherwise join the \xBD
    // escape.
    EXPECT_EQ(toUtf8(QString(lone, 4)), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
}

TEST(DescriptionScan, SharedTextsAreTheTextsAskedFor)
{
    // Texts that share slots, prefixes and lengths, asked for in turns: every
    // answer is the text itself, never another one held in the cache.
    std::vector<std::string> texts = {"", "1", "11", "1 ", " 1", "A", "a", "A1", "1A", "轴", "轴网12", "-1", "0",
                                      "123456789012345", "1234567890123456", std::string("a\0b", 3), "\xFF\xFE"};
    for (int k = 0; k < 3000; ++k) texts.push_back(std::to_string(k));
    // The second round repeats each request after all the other texts have been asked for.
    for (int round = 0; round < 2; ++round)
        for (const std::string &t : texts) {
            SCOPED_TRACE(t);
            const QString shared = sharedQString(t);
            EXPECT_EQ(shared, toQString(t));
            // QString's comparison treats null and empty as equal, so nullness needs its own
            // check.
            EXPECT_EQ(shared.isNull(), toQString(t).isNull());
        }
    // The smallest value is written as a subtraction because 2147483648 does not fit an int, and
    // the list needs one common type.
    for (const int32_t v : {0, 1, -1, 7, 1000, 2147483647, -2147483647 - 1})
        EXPECT_EQ(sharedNumber(v), QString::number(v)) << v;
}
