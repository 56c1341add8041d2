// Broken and hostile descriptions: no crash, no hang, no read past the
// text, no allocation beyond its size, and the broken pieces skipped.
#include "AxisEdoInfo.h"
#include "AxisManager.h"
#include "PXMAxisNet.h"
#include "RevitGridLine.h"

#include <gtest/gtest.h>

#include <malloc.h>
#if defined(__SANITIZE_ADDRESS__)
// Declared by hand so that no sanitizer header is needed; extern "C" is required for the name to
// match the runtime's.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif
#include <memory>
#include <string>

using namespace ZYVAxisNet;

namespace {

using Record = vgx::CRefPtr<AxisEdoInfo>;

// Parses the UTF-8 text from a heap block of exactly its length.
Record parseExact(const std::string &text)
{
    // No terminator follows the text, so reading even one byte too far leaves the block, which an
    // AddressSanitizer build reports. An empty text still gets one byte, which the view below does
    // not cover.
    std::unique_ptr<char[]> buf(new char[text.size() ? text.size() : 1]);
    std::copy(text.begin(), text.end(), buf.get());
    Record r(new AxisEdoInfo);
    // The buffer is freed on return, so the record must own what it keeps. Checks made later on
    // the record would otherwise read freed memory.
    r->ParseContent(std::string_view(buf.get(), text.size()));
    return r;
}

std::string repeat(const std::string &s, size_t times)
{
    std::string out;
    // Reserving the full size avoids regrowth, which matters for texts of 64 MB.
    out.reserve(s.size() * times);
    for (size_t k = 0; k < times; ++k) out += s;
    return out;
}

// Bytes allocated on the heap now.
size_t heapInUse()
{
#if defined(__SANITIZE_ADDRESS__)
    // Under AddressSanitizer the heap is served by its own allocator, which glibc's counters do
    // not see.
    return __sanitizer_get_current_allocated_bytes();
#else
    // A glibc call; uordblks is its count of allocated bytes.
    return mallinfo2().uordblks;
#endif
}

} // namespace

// The table only asks that each text parses without an exception; overruns and hangs show by
// themselves. The checks after it fix what is kept from a broken text.
TEST(MalformedDescription, ShortAndBrokenForms)
{
    const struct {
        const char *name;
        std::string text;
    } rows[] = {
        {"QLM description of five items", "1:::n:::2:::{Line2d,0,0,1,1}:::1,2,"},
        {"QLM description of six items, N( overrun", "1:::n:::2:::x:::1,:::0:::99999({Line2d,0,0,1,1}"},
        {"N( with a huge count", "1:::n:::2:::x:::1,:::0:::99999999999999999999({{{{}}}}"},
        {"N( with a negative count", "1:::n:::2:::x:::1,:::0:::-5({Line2d,0,0,1,1})"},
        {"item 3 shorter than two characters", "a:::0:::L,1,((0,0);(1,1)):::("},
        {"item 3 empty", "a:::0:::L,1,((0,0);(1,1)):::"},
        {"code 1 without its keyword", "GridID: 1:::1:::L:::(0,0,1,1,0,w)"},
        {"code 2 without its angle", "t\n 基准点坐标: (1,2):::2:::L:::(0,0,1,1,0,w)"},
        {"code 3 cut short", "基准点坐标:::3:::L:::(0,0,1,1,0,w)"},
        {"code 4 without line breaks", " 角度: :::4:::L:::(0,0,1,1,0,w)"},
        {"extra axes with short items", "Type=0<*&*>:::::::::<*&*>a:::1::::::)<*@*>a:::2:::b:::"},
        {"Revit dimension axes with short items", "Type=7<*&*><*&*><*&*>a:::9:::b:::)<*@*>:::::::::"},
        {"doubled separators", "<*&*><*&*>:::::::::<*&*>|||||"},
        {"body entries without commas or parentheses", "XKJ=1,2,3\nZJS=A,2\n<*&*>a|b|c|)(|((|,,,,|1,3,((:::::::::"},
        {"geometry with the last ')' before the first '('", "SKJ=1,2<*&*>1,1,)(0,0);(1,1(:::::::::"},
        {"header of separators only", "=\n==\n\n\n=<*&*>"},
        {"Revit body of ampersands", "Type=5<*&*>&&&&"},
        {"huge spacings", "XKJ=a,1,1e308,b,1,1e308,c,1,-1e308,d,1,-1e308,e,1\n<*&*>e,1,|d,1,|c,1,|b,1,|a,1,:::::::::"},
        {"QLM groups with broken entries", "Type=0<*&*>:::1:::1:::1:::;;;;;;;|;;;;8;,,,,;{;9999999({###|||###;###:::,,,,,,,,,,,,,,,,,,,,,:::"},
        {"invalid curve texts everywhere", "9:::n:::9:::{Arc2d,0,0,1e308,0,1}:::,:::9:::2({Arc2d,0,0,-1,0,1}{Line2d}):::1,{:::1:::1"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // The record is dropped at once, so destroying a half-filled record is exercised too.
        EXPECT_NO_THROW(parseExact(row.text));
    }
    // What a short QLM description keeps: the items it has.
    Record r = parseExact("4:::名:::2:::{Line2d,0,0,1,1}:::5,6,");
    EXPECT_EQ(r->formatSource, 2);
    // The items are taken by position: "4" and "2" are the two numbers, the braces hold the curve,
    // and "5,6," fills the first two transform values while the next stays 0.
    EXPECT_EQ(r->qlmInt1, 4);
    EXPECT_EQ(r->qlmInt2, 2);
    EXPECT_NE(r->qlmCurve1, nullptr);
    EXPECT_EQ(r->transform[0], 5);
    EXPECT_EQ(r->transform[1], 6);
    EXPECT_EQ(r->transform[2], 0);
    // The items that would follow are absent, and their fields stay at their empty values.
    EXPECT_TRUE(r->qlmCurves.empty());
    EXPECT_FALSE(r->qlmFlags[0]);
    // An "N(" count beyond the braces present reads the curves there are.
    r = parseExact("1:::n:::2:::x:::1,:::0:::99999999({Line2d,0,0,1,1}{Line2d,0,0,2,2}");
    // Two brace groups give two curves, although the count says 99999999 and the closing
    // parenthesis is missing.
    EXPECT_EQ(r->qlmCurves.size(), 2u);
    // An auxiliary axis whose item 3 is too short has no curve, but keeps
    // its label and kind.
    r = parseExact("a:::6:::L,1,((0,0);(1,1)):::(");
    EXPECT_EQ(r->auxAxisCurve, nullptr);
    // The label is the part of "L,1,((0,0);(1,1))" before the first comma.
    EXPECT_EQ(r->properties.value("Label"), "L");
    EXPECT_EQ(r->netKind, 6);
    // A broken extra axis is skipped, the next one still read.
    r = parseExact("Type=0<*&*>:::::::::<*&*>a:::0:::B:::)<*@*>a:::0:::C,2:::(0,0,1,0,0,w)");
    ASSERT_EQ(r->extraAuxLabels.size(), 1u);
    EXPECT_EQ(r->extraAuxLabels[0].first, "C");
    // C also ends up as the record's own label; the skipped B leaves no trace in either place.
    EXPECT_EQ(r->properties.value("Label"), "C");
}

// Checks memory by measuring and time only indirectly: a step that grows with the square of the
// input would run for hours. A million entries each scanning a million labels would be 10^12
// comparisons.
TEST(MalformedDescription, HugeTextsStayLinearAndSmall)
{
    // 67,108,864 bytes. Dividing by a separator's length below gives the number of repeats, for
    // example 13,421,772 of the five-character section separator.
    const size_t big = size_t(64) << 20;
    // Far beyond the range of every integer type and of double, whose largest value has 309
    // digits.
    const std::string digits(1000000, '9');
    const struct {
        const char *name;
        std::string text;
    } rows[] = {
        {"numbers of a million digits everywhere",
         "XKJ=a,1," + digits + ",b," + digits + "\n<*&*>a," + digits + ",((" + digits + ",1);(2," + digits + "." + digits +
             "))|b,1,:::" + digits + "," + digits + ":::1:::" + digits + ":::1"},
        {"a QLM matrix of a million digits", "1:::n:::1:::{Line2d," + digits + ",0,1,1}:::" + digits + "," + digits +
                                                 ",:::0:::" + digits + "({Line2d,0,0,1," + digits + "}:::1:::1:::1"},
        {"64 MB of section separators", repeat("<*&*>", big / 5)},
        {"64 MB of item separators", repeat(":::", big / 3)},
        {"64 MB of auxiliary separators", "Type=0<*&*>:::::::::<*&*>" + repeat("<*@*>", big / 5)},
        {"64 MB of braces in an N( item", "1:::n:::1:::x:::1,:::0:::2147483647(" + repeat("{", big) + ":::1:::1:::1"},
        {"64 MB header of '='", repeat("=", big) + "<*&*>"},
        {"64 MB of one entry", "XKJ=1,2\n<*&*>1,1,((" + std::string(big, '(') + ":::::::::"},
        {"a side of a million labels searched by a million entries",
         "XKJ=" + repeat("a,1,1,", 1000000) + "b,1\nZJS=A,1\nYJS=" + repeat("c,1,1,", 1000000) + "d,1\n<*&*>" +
             repeat("x,1,((0,0);(0,1))|", 1000000) + "b,1,|A,1,|" + repeat("y,1,((0,0);(0,1))|", 1000000) + ":::::::::"},
        {"a million upper entries labelled at both ends, positions falling",
         "SKJ=" + repeat("a,1,-1,", 1000000) + "\nXKJ=b,1\n<*&*>" + repeat("a,3,((0,0);(0,1))|", 1000000) + ":::::::::"},
        {"64 MB curve text", "1:::n:::1:::{Line2d," + std::string(big, '0') + ":::1,:::0:::0(:::1:::1:::1"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Taken for each row after all the texts exist, so the texts themselves are not counted.
        const size_t before = heapInUse();
        size_t held = 0;
        {
            Record r = parseExact(row.text);
            // Has to be read while the record is alive. The exact-size copy made by parseExact is
            // already freed; the record itself goes at the closing brace, before the next row.
            held = heapInUse();
        }
        // What the parsed record holds stays within the size of the text.
        const size_t used = held > before ? held - before : 0;
        // Three times the text plus 1 MiB, which allows for what does not grow with the text. A
        // text of exactly 64 MiB may hold 202,375,168 bytes.
        EXPECT_LE(used, 3 * row.text.size() + (size_t(1) << 20)) << used;
    }
}

// Descriptions past the budget of a net (axes, segments, the text's
// length) are refused with a reason and make no net, before any of the work
// that would take minutes and gigabytes; a large honest net still builds.
TEST(MalformedDescription, DescriptionsPastTheBudgetAreRefused)
{
    const std::string S = "<*&*>";
    // Makes count numbered axes and a closing "end", so count + 1 in all: key XKJ, label x, count
    // 2 and spacing 6000 give "XKJ=x0,1,6000,x1,1,6000,end,1".
    auto header = [](const char *key, const char *label, size_t count, const char *spacing) {
        std::string out = std::string(key) + "=";
        for (size_t k = 0; k < count; ++k) out += label + std::to_string(k) + ",1," + spacing + ",";
        return out + "end,1";
    };
    // Adds the four items that follow the entries in a body, so that a refusal comes from the size
    // and not from a short body.
    auto bodyOf = [](const std::string &entries) { return entries + ":::0,0,0:::0,0:::0:::true"; };
    const struct {
        const char *name;
        std::string text;
        // False marks the net that must still build; it guards against a budget set too tight.
        bool refused;
    } rows[] = {
        {"an orthogonal net of 5000 bays",
         "Type=0\nIPX=0\nIPY=0\n" + header("XKJ", "x", 5000, "6000") + "\nZJS=A,1,5000,B,1" + S + bodyOf("A,1"), true},
        {"an arc net of 100000 radii",
         "Type=1\nIPX=0\nIPY=0\nStartRadius=1000\nClockWise=0\nXKJ=1,2,30,2,2\n" + header("ZJS", "r", 100000, "1000") +
             S + bodyOf("1,1"),
         true},
        {"a bay list given 5000 times", "Type=0\nIPX=0\nIPY=0\n" + repeat("XKJ=x,1,6000,y,1\n", 5000) + "ZJS=A,1" + S +
                                             bodyOf("A,1"),
         true},
        {"an axis of 300000 segments",
         "Type=0\nIPX=0\nIPY=0\nXKJ=1,1,6000,2,1\nZJS=A,1,5000,B,1" + S + bodyOf("1,1,(" + repeat("(0,0);(0,1);", 300000) + ")"),
         true},
        {"2000 bays by 2000 depths", "Type=0\nIPX=0\nIPY=0\n" + header("XKJ", "x", 1999, "6000") + "\n" +
                                         header("ZJS", "y", 1999, "6000") + S + bodyOf("x0,1,((0,0);(0,1))"),
         false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        Record r(new AxisEdoInfo);
        r->ParseContent(QString::fromStdString(row.text));
        if (!row.refused) {
            EXPECT_TRUE(r->refusal.isEmpty()) << r->refusal.toStdString();
            // Side 1 is filled from XKJ, which names 2000 axes here (1999 and "end"). The check
            // only asks for a lower bound.
            EXPECT_GE(r->SideAxisCount(1), 300);
            EXPECT_NE(CreateAndBuildAxisNet(r.get()), nullptr);
            continue;
        }
        EXPECT_FALSE(r->refusal.isEmpty());
        // A refused record is left with all four sides empty. This ASSERT and the next end the
        // test before the build below, which would otherwise start on an oversized net.
        for (int side = 0; side < 4; ++side) ASSERT_EQ(r->SideAxisCount(side), 0) << side;
        ASSERT_FALSE(recordMakesNet(*r));
        EXPECT_EQ(CreateAndBuildAxisNet(r.get()), nullptr);
    }
    // A record filled past the budget without the parse makes no net either.
    Record filled = parseExact("Type=0\nIPX=0\nIPY=0\nXKJ=1,1,6000,2,1\nZJS=A,1,5000,B,1" + S + bodyOf("A,1"));
    ASSERT_TRUE(filled->refusal.isEmpty()) << filled->refusal.toStdString();
    // Labels are added behind the parse's back, so refusal stays empty. The excess can then be
    // found only by measuring the record itself, as BudgetExcess does.
    for (int k = 0; k < 5000; ++k) filled->sides[1].labels.push_back(QString::number(k));
    EXPECT_FALSE(filled->BudgetExcess().isEmpty());
    EXPECT_EQ(CreateAndBuildAxisNet(filled.get()), nullptr);
    // The text's length is held to the budget before anything is read.
    Record longText(new AxisEdoInfo);
    // One character past the limit. '9' takes one byte in UTF-8, so characters and bytes are the
    // same number here.
    longText->ParseContent(QString(int(AxisDescriptionBudget::kMaxBytes) + 1, QLatin1Char('9')));
    EXPECT_FALSE(longText->refusal.isEmpty());
}
