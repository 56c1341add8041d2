// Description texts to record fields: every form of the axis-net
// description, with the examples and edge cases of the format.
#include "AxisEdoInfo.h"
#include "RevitGridLine.h"

#include <vgx/CArc2d.h>
#include <vgx/CLine2d.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

using namespace ZYVAxisNet;
using vgx::CVec2d;

namespace {

using Record = vgx::CRefPtr<AxisEdoInfo>;

// Runs description texts through the parser and checks the fields of the resulting record. The
// tests are mostly tables: a row holds a text and a check, and the loop at the end parses the text
// into a new record and hands it to the check, so no state passes between rows. Small helpers join
// the pieces of a text with the separators of the format. The remaining tests cover a new record,
// the point container of the entries, the reading of a single grid piece, and very long sides.
Record parse(const std::string &text)
{
    Record r(new AxisEdoInfo);
    r->ParseContent(QString::fromUtf8(text.data(), int(text.size())));
    return r;
}

// Separates the sections of a description: header, body, extra axes and dimension axes.
const std::string S = "<*&*>";
// Separates the single axes within one of the later sections.
const std::string A = "<*@*>";

std::string items(std::initializer_list<std::string> parts)
{
    std::string out;
    // The separator depends on the position and not on whether out is empty, so a leading empty
    // part still counts: {"", "1"} gives ":::1". The parser chooses its form by the number of
    // items, so none may get lost.
    for (const auto &p : parts) out += (out.empty() && &p == parts.begin() ? "" : ":::") + p;
    return out;
}

// A direction-net body with the given entries, origin (0,0,0), rotation 0.
std::string body(const std::string &entries, const std::string &flag = "true")
{
    // Five items make this form. With six the parser fills nothing, and with seven it reads the
    // body as the QLM form.
    return items({entries, "0,0,0", "0,0", "0", flag});
}

::testing::AssertionResult isLine(const CurvePtr &c, CVec2d a, CVec2d b)
{
    // A null curve also ends up here, since the cast of a null pointer is null.
    auto *l = dynamic_cast<vgx::CLine2d *>(c.get());
    if (!l) return ::testing::AssertionFailure() << "not a line";
    const CVec2d s = l->StartPoint(), e = l->EndPoint();
    // Start is compared with start and end with end, so a reversed line fails.
    if ((s - a).Length() > 1e-9 || (e - b).Length() > 1e-9)
        return ::testing::AssertionFailure() << "line (" << s.x << "," << s.y << ")-(" << e.x << "," << e.y << ")";
    return ::testing::AssertionSuccess();
}

std::vector<std::string> labelsOf(const std::vector<QString> &labels)
{
    std::vector<std::string> out;
    for (const auto &l : labels) out.push_back(l.toStdString());
    return out;
}

// Lists the entries given to one side, a different result from the curves of that side. The index
// is 0 upper, 1 lower, 2 left, 3 right and has to stay within that range.
std::vector<std::string> entryLabels(const AxisEdoInfo &r, int side)
{
    std::vector<std::string> out;
    for (const auto &e : r.sideEntries[size_t(side)]) out.push_back(e.label.toStdString());
    return out;
}

using Modes = std::vector<int32_t>;

// One table row: the name appears in the trace of a failure, the text is parsed, and the check
// sees the record as const.
struct Row {
    const char *name;
    std::string text;
    std::function<void(const AxisEdoInfo &)> check;
};

// Orthogonal net of the format's example: three lower bays, two left
// depths.
const std::string kOrthoHeader = "Type=0\nIPX=0\nIPY=0\nXKJ=1,2,6000,2,2,6000,3,2\nZJS=A,2,5000,B,2";
// An entry is a label, a mode and two points, and '|' separates the entries. The three lower axes
// come first and the two depths after them, in the order in which the parser fills the sides.
const std::string kOrthoEntries = "1,1,((0,0);(0,5000))|2,1,((6000,0);(6000,5000))|3,1,((12000,0);(12000,5000))|"
                                  "A,1,((0,0);(12000,0))|B,1,((0,5000);(12000,5000))";

} // namespace

TEST(AxisEdoInfo, NewRecordDefaults)
{
    Record r(new AxisEdoInfo);
    EXPECT_EQ(r->properties.value("RawGridID"), "0");
    EXPECT_EQ(r->properties.value("RefAxisRawID"), "-1");
    EXPECT_EQ(r->properties.value("Offset"), "0");
    EXPECT_EQ(r->properties.value("Part"), "0");
    EXPECT_EQ(r->properties.value("Index"), "0");
    for (const char *key : {"Name", "IPX", "IPY", "CrossAngle", "StartRadius", "ClockWise", "IncludedAngle"}) {
        // Presence is checked first, because value() also gives an empty string for a key that is
        // absent.
        ASSERT_TRUE(r->properties.contains(key)) << key;
        EXPECT_TRUE(r->properties.value(key).isEmpty()) << key;
    }
    // Five keys with a preset value and seven empty ones.
    EXPECT_EQ(r->properties.size(), 12);
    EXPECT_EQ(r->GetNetKind(), -1);
    EXPECT_EQ(r->formatSource, 1);
    EXPECT_FALSE(r->displayFlag);
    // A 4 by 4 identity: the diagonal positions 0, 5, 10 and 15 are the multiples of 5.
    for (int k = 0; k < 16; ++k) EXPECT_EQ(r->transform[size_t(k)], k % 5 == 0 ? 1.0 : 0.0) << k;

    // A lenient read enters an absent key empty; the strict one throws.
    EXPECT_THROW(r->PropertyAt("Label"), std::out_of_range);
    // The read itself enters the key, so the strict read has to be tried before it and succeeds
    // after it.
    EXPECT_TRUE(r->Property("Label").isEmpty());
    EXPECT_TRUE(r->properties.contains("Label"));
    EXPECT_NO_THROW(r->PropertyAt("Label"));
    r->SetNetKind(7);
    EXPECT_EQ(r->GetNetKind(), 7);
}

TEST(AxisEdoInfo, EntryPointsCopyMoveAndAssignAcrossSizes)
{
    // Point k is (k + 0.5, -1000k), so the points differ from each other and a lost or swapped one
    // is noticed.
    auto pointsOf = [](size_t n) {
        std::vector<CVec2d> v;
        for (size_t k = 0; k < n; ++k) v.emplace_back(double(k) + 0.5, -double(k) * 1000);
        return v;
    };
    auto same = [](const AxisPoints &p, const std::vector<CVec2d> &v) {
        return p.size() == v.size() && std::equal(v.begin(), v.end(), p.begin());
    };
    // Sizes on both sides of the two points kept in place.
    const size_t sizes[] = {0, 1, 2, 3, 7};
    // Every size is written over every other one, which covers growing, shrinking and both ways
    // across the two points kept in place.
    for (const size_t a : sizes) {
        for (const size_t b : sizes) {
            SCOPED_TRACE(std::to_string(a) + " over " + std::to_string(b));
            const std::vector<CVec2d> va = pointsOf(a), vb = pointsOf(b);
            const AxisPoints pa(va);
            AxisPoints copy(pa);
            EXPECT_TRUE(same(copy, va));
            EXPECT_EQ(copy, pa);
            // Filled with the other size first, so the assignment has to replace existing points.
            AxisPoints target(vb);
            target = pa;
            EXPECT_TRUE(same(target, va));
            EXPECT_TRUE(same(pa, va)); // the source is untouched
            AxisPoints moved(vb);
            moved = std::move(copy);
            EXPECT_TRUE(same(moved, va));
            // A source that was moved from is expected to be empty, also when its points were few
            // enough to be kept in place.
            EXPECT_TRUE(copy.empty());
            AxisPoints built(std::move(moved));
            EXPECT_TRUE(same(built, va));
            EXPECT_TRUE(moved.empty());
            // The reference makes the next line a self-assignment, which must not drop the points
            // before they are copied.
            const AxisPoints &self = built;
            built = self;
            EXPECT_TRUE(same(built, va));
            // The shorter list is the beginning of the longer one, so the two are equal exactly
            // when the sizes are.
            EXPECT_EQ(AxisPoints(vb) == pa, a == b);
        }
    }
    const AxisPoints two{{1, 2}, {3, 4}};
    EXPECT_EQ(two[1], CVec2d(3, 4));
}

TEST(DescriptionParser, Forms)
{
    // Three lines: a title, the base point coordinates and the angle. Code 2 takes its net kind
    // only when the text has a line break.
    const std::string code2Item0 = "辅助轴线\n 基准点坐标: (1000,2000)\n 角度: 30";
    // The numbers 2 to 17, so that position k of the matrix must read k + 2 and a shift by one is
    // seen at once.
    const std::string sixteen = "2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17";
    // Ten items make the single QLM form. The comma added to the matrix closes its sixteenth
    // number, which would otherwise be dropped.
    const std::string qlm10 = items({"3", "轴网一", "1", "{Line2d,0,0,1000,0}", sixteen + ",", "0",
                                     "2({Line2d,0,0,0,1000}{Arc2d,0,0,500,0,1.5})", "1,{Line2d,5,5,6,6}", "1", "0"});
    // An ASSERT in one of these checks leaves just that lambda, so the loop goes on with the next
    // row.
    const Row rows[] = {
        {"orthogonal net of the example", kOrthoHeader + S + body(kOrthoEntries),
         [](const AxisEdoInfo &r) {
             EXPECT_EQ(r.netKind, 0);
             EXPECT_EQ(labelsOf(r.sides[1].labels), (std::vector<std::string>{"1", "2", "3"}));
             // The header lists label, level and spacing for each axis. The last axis has no
             // spacing behind it and gets 0.
             EXPECT_EQ(r.sides[1].spacings, (std::vector<double>{6000, 6000, 0}));
             EXPECT_EQ(r.sides[1].levels, (std::vector<int32_t>{2, 2, 2}));
             EXPECT_EQ(labelsOf(r.sides[2].labels), (std::vector<std::string>{"A", "B"}));
             EXPECT_EQ(r.sides[2].spacings, (std::vector<double>{5000, 0}));
             // A header key that is neither the type nor a bay value ends up in the properties.
             EXPECT_EQ(r.properties.value("IPX"), "0");
             EXPECT_TRUE(r.displayFlag);
             ASSERT_EQ(r.sides[1].curves.size(), 3u);
             EXPECT_TRUE(isLine(r.sides[1].curves[0], {0, 0}, {0, 5000}));
             EXPECT_TRUE(isLine(r.sides[1].curves[2], {12000, 0}, {12000, 5000}));
             // The entry that completes the lower side also fills left curve 0.
             EXPECT_TRUE(isLine(r.sides[2].curves[0], {12000, 0}, {12000, 5000}));
             // Slot 0 is taken by the entry that completed the lower side, so the line of entry
             // "A" lands in slot 1.
             EXPECT_TRUE(isLine(r.sides[2].curves[1], {0, 0}, {12000, 0}));
             // One pair for each of the five entries, whichever side they go to.
             EXPECT_EQ(r.labelModePairs.size(), 5u);
             // The lists of entries do not share the shift seen in the curves: "A" and "B" are the
             // left entries 0 and 1.
             EXPECT_EQ(entryLabels(r, 1), (std::vector<std::string>{"1", "2", "3"}));
             EXPECT_EQ(entryLabels(r, 2), (std::vector<std::string>{"A", "B"}));
             EXPECT_TRUE(r.sideEntries[0].empty());
             EXPECT_TRUE(r.sideEntries[3].empty());
         }},
        {"arc net header", "Type=1\nXKJ=1,2,30,2,2,30,3,2\nZJS=A,2,3000,B,2" + S + body("1,1,((0,0);(0,1))"),
         [](const AxisEdoInfo &r) {
             // The type in the text is not the kind stored: 1 gives 2 and 2 gives 1, while 0 and 7
             // stay as they are.
             EXPECT_EQ(r.netKind, 2);
             EXPECT_EQ(r.sides[1].spacings, (std::vector<double>{30, 30, 0}));
             EXPECT_EQ(r.sides[2].spacings, (std::vector<double>{3000, 0}));
         }},
        {"trimmed key and value, a line with two '=' skipped", " Type = 7 \nName=a=b\n Label =  x y \r" + S,
         [](const AxisEdoInfo &r) {
             EXPECT_EQ(r.netKind, 7);
             // "Name=a=b" splits into three parts and is skipped, so the empty default remains.
             EXPECT_TRUE(r.properties.value("Name").isEmpty());
             // Blanks are cut at both ends, with the carriage return, but kept inside the value.
             EXPECT_EQ(r.properties.value("Label"), "x y");
             // The type goes into the net kind and leaves no property behind.
             EXPECT_FALSE(r.properties.contains("Type"));
         }},
        {"Type=3 leaves the kind as it is", "Type=3" + S, [](const AxisEdoInfo &r) { EXPECT_EQ(r.netKind, -1); }},
        {"Type=0 then Type=3", "Type=0\nType=3" + S, [](const AxisEdoInfo &r) { EXPECT_EQ(r.netKind, 0); }},
        {"Type=2 is the oblique kind", "Type=2" + S, [](const AxisEdoInfo &r) { EXPECT_EQ(r.netKind, 1); }},
        {"SKJ=1,2,6000 gives one axis", "SKJ=1,2,6000" + S,
         [](const AxisEdoInfo &r) {
             // A spacing with no axis after it is kept with the axis before it.
             EXPECT_EQ(r.sides[0].spacings, (std::vector<double>{6000}));
             // The header alone sets mode 2 on the upper and right sides and mode 1 on the lower
             // and left ones.
             EXPECT_EQ(r.sides[0].labelModes, (Modes{2}));
             // The curve slots are made with the labels and stay null until body entries fill
             // them.
             EXPECT_EQ(r.sides[0].curves.size(), 1u);
             EXPECT_EQ(r.sides[0].curves[0], nullptr);
         }},
        {"SKJ=1,2 gives spacing 0", "SKJ=1,2" + S,
         [](const AxisEdoInfo &r) { EXPECT_EQ(r.sides[0].spacings, (std::vector<double>{0})); }},
        {"SKJ=1 gives no axis", "SKJ=1" + S,
         [](const AxisEdoInfo &r) {
             // A label without a level makes no axis, and the line is still used up as a bay value
             // and not stored as a property.
             EXPECT_TRUE(r.sides[0].labels.empty());
             EXPECT_FALSE(r.properties.contains("SKJ"));
         }},
        {"bay values: labels as written, levels and spacings that are no number read 0",
         "YJS= a ,x,1e999, b,+3, 2.5e3 \nXKJ=," + S,
         [](const AxisEdoInfo &r) {
             // The value is trimmed as a whole before it is split: the blank before "a" goes,
             // while the one after it and the one before "b" stay.
             EXPECT_EQ(labelsOf(r.sides[3].labels), (std::vector<std::string>{"a ", " b"}));
             // "x" is no number and reads 0; "+3" with its sign reads 3.
             EXPECT_EQ(r.sides[3].levels, (Modes{0, 3}));
             // 1e999 is beyond the range of a double and reads 0, while 2.5e3 with blanks around
             // it reads 2500.
             EXPECT_EQ(r.sides[3].spacings, (std::vector<double>{0, 2500}));
             EXPECT_EQ(r.sides[3].labelModes, (Modes{2, 2}));
             EXPECT_EQ(r.sides[1].labels.size(), 1u); // "", "", "0"
             EXPECT_EQ(r.sides[1].labelModes, (Modes{1}));
         }},
        {"an empty bay value is a property", "ZJS=" + S,
         [](const AxisEdoInfo &r) {
             // With nothing after '=' the line is stored as an empty property and adds no axis.
             EXPECT_TRUE(r.properties.contains("ZJS"));
             EXPECT_TRUE(r.sides[2].labels.empty());
         }},
        {"Type=1 before SKJ and YJS empties them", "Type=1\nSKJ=1,2,6000\nYJS=A,2,100\nXKJ=1,2,30" + S,
         [](const AxisEdoInfo &r) {
             // Once the arc type is known, upper and right bay values are emptied and land in the
             // properties. The lower one is still read.
             EXPECT_TRUE(r.sides[0].labels.empty());
             EXPECT_TRUE(r.sides[3].labels.empty());
             EXPECT_TRUE(r.properties.contains("SKJ"));
             EXPECT_TRUE(r.properties.value("SKJ").isEmpty());
             EXPECT_TRUE(r.properties.value("YJS").isEmpty());
             EXPECT_EQ(r.sides[1].labels.size(), 1u);
         }},
        {"SKJ before Type=1 is read", "SKJ=1,2,6000\nType=1" + S,
         [](const AxisEdoInfo &r) {
             // The lines take effect in their order: the upper bay was read before the type
             // arrived, and it is not taken back.
             EXPECT_EQ(r.sides[0].labels.size(), 1u);
             EXPECT_FALSE(r.properties.contains("SKJ"));
             EXPECT_EQ(r.netKind, 2);
         }},
        {"three-point entry", "SKJ=1,2,6000" + S + body("1,1,((0,0);(0,5000);(0,9000))"),
         [](const AxisEdoInfo &r) {
             // The line joins the first two points, and the third is ignored.
             EXPECT_TRUE(isLine(r.sides[0].curves[0], {0, 0}, {0, 5000}));
             const AxisEntry *e = r.GetAxisEntry(0, 0);
             ASSERT_NE(e, nullptr);
             // The entry itself also keeps two points.
             ASSERT_EQ(e->points.size(), 2u);
             EXPECT_EQ(e->points[1].y, 5000);
         }},
        {"entry without a mode, and geometry with white space at its end", "SKJ=1,2,6000,2,2" + S +
                                                                               body("1,x,((0,0);(0,5))  \t|2,3,((1,1);(1,9)) "),
         [](const AxisEdoInfo &r) {
             ASSERT_EQ(r.labelModePairs.size(), 2u);
             // "x" is not a number, so the mode becomes -1, which differs from a written 0.
             EXPECT_EQ(r.labelModePairs[0].second, -1);
             EXPECT_EQ(r.labelModePairs[1].second, 3);
             // Blanks and a tab after the geometry do not hinder the reading of its points.
             EXPECT_EQ(r.GetAxisEntry(0, 0)->points.size(), 2u);
             EXPECT_EQ(r.sides[0].curves[0], nullptr); // mode -1 takes no line
             EXPECT_TRUE(isLine(r.sides[0].curves[1], {1, 1}, {1, 9}));
         }},
        {"body items: origin, two values, rotation", "Type=0" + S + items({"", "1.5,-2,3e2", "7,8", "0.25", "f"}),
         [](const AxisEdoInfo &r) {
             EXPECT_EQ(r.originX, 1.5);
             EXPECT_EQ(r.originY, -2);
             // The third value of the origin item is the elevation, and 3e2 is read as 300.
             EXPECT_EQ(r.elevation, 300);
             // The two values of the third item are stored as they stand.
             EXPECT_EQ(r.afterOrigin[0], 7);
             EXPECT_EQ(r.afterOrigin[1], 8);
             EXPECT_EQ(r.rotation, 0.25);
             EXPECT_FALSE(r.displayFlag);
         }},
        {"origin partly read keeps the rest", "Type=0" + S + items({"", "5,x,9", "", "", "F"}),
         [](const AxisEdoInfo &r) {
             EXPECT_EQ(r.originX, 5);
             // Reading stops at "x", so the 9 behind it does not reach the elevation.
             EXPECT_EQ(r.originY, 0);
             EXPECT_EQ(r.elevation, 0);
         }},
        {"FALSE gives the display flag true", "Type=0" + S + body("", "FALSE"),
         [](const AxisEdoInfo &r) { EXPECT_TRUE(r.displayFlag); }},
        {"false", "Type=0" + S + body("", "false"), [](const AxisEdoInfo &r) { EXPECT_FALSE(r.displayFlag); }},
        {"False", "Type=0" + S + body("", "False"), [](const AxisEdoInfo &r) { EXPECT_FALSE(r.displayFlag); }},
        {"a body of six items fills nothing", "Type=0" + S + items({"", "1,2,3", "", "", "f", ""}),
         [](const AxisEdoInfo &r) {
             // Neither the origin 1,2,3 nor the flag is taken, since the sixth item makes the body
             // unknown.
             EXPECT_EQ(r.originX, 0);
             EXPECT_FALSE(r.displayFlag);
         }},
        {"Revit body: the text before the first '&' is never kept",
         "Type=5" + S + "a:::b:::c:::d:::e&  p1:::x:::A,1,(2,3):::(0,0,0,9000,0,w)  & \t &p2",
         [](const AxisEdoInfo &r) {
             EXPECT_EQ(r.netKind, 6);
             // Splitting at '&' gives four pieces. The first is dropped, and so is the blank one
             // between the last two, which leaves two, both trimmed.
             ASSERT_EQ(r.revitGridPieces.size(), 2);
             EXPECT_EQ(r.revitGridPieces[0], "p1:::x:::A,1,(2,3):::(0,0,0,9000,0,w)");
             EXPECT_EQ(r.revitGridPieces[1], "p2");
             // The part before the first '&' has five items like a direction-net body, but it is
             // not read as one.
             EXPECT_TRUE(r.labelModePairs.empty());
         }},
        {"Revit orthogonal net", "Type=7\nXKJ=1,2" + S + body("1,2,((0,0);(0,1))"),
         [](const AxisEdoInfo &r) {
             // This type keeps its number and reads its body in the same way as an orthogonal net.
             EXPECT_EQ(r.netKind, 7);
             EXPECT_EQ(r.sides[1].labelModes, (Modes{2}));
             // On the lower side a mode 2 entry does take its line, while on the upper side it
             // leaves the slot null.
             EXPECT_TRUE(isLine(r.sides[1].curves[0], {0, 0}, {0, 1}));
         }},
        {"single auxiliary axis of code 2", items({code2Item0, "2", "P1,1,((1000,2000);(9000,2000))",
                                                   "(1000,2000,9000,2000,0,line)"}),
         [](const AxisEdoInfo &r) {
             EXPECT_EQ(r.netKind, 1);
             // The base point of item 0 becomes the origin for code 2; code 3 stores it elsewhere.
             EXPECT_EQ(r.originX, 1000);
             EXPECT_EQ(r.originY, 2000);
             EXPECT_EQ(r.auxAngle, 30);
             // Label and mode come from item 2 and are kept twice: as properties here and in the
             // fields for a single axis below.
             EXPECT_EQ(r.properties.value("Label"), "P1");
             EXPECT_EQ(r.properties.value("LabelStyle"), "1");
             EXPECT_TRUE(isLine(r.auxAxisCurve, {1000, 2000}, {9000, 2000}));
             EXPECT_EQ(r.singleAxisLabel, "P1");
             EXPECT_EQ(r.singleAxisLabelStyle, 1);
             ASSERT_EQ(r.singleAxisPolyline.size(), 2u);
             EXPECT_EQ(r.singleAxisPolyline[1].x, 9000);
             // All five values of item 2 read, but the code is not 9.
             EXPECT_EQ(r.auxStartPoint, CVec2d(0, 0));
             // A single axis leaves the sides of the net empty.
             EXPECT_TRUE(r.sides[0].curves.empty());
         }},
        {"code 2 without a line break sets no kind", items({" 基准点坐标: (7,8)", "2", "P", "(0,0,1,1,0,w)"}),
         [](const AxisEdoInfo &r) {
             // The base point is still read without the line break, so the kind and the
             // coordinates do not depend on each other.
             EXPECT_EQ(r.netKind, -1);
             EXPECT_EQ(r.originX, 7);
             EXPECT_EQ(r.originY, 8);
         }},
        {"single auxiliary axis of code 1", items({"标题 偏移值: 1500 ; GridID: 12 Type: 1 Index: 2", "1", "P,0", "(0,0,1,0,0,w)"}),
         [](const AxisEdoInfo &r) {
             // The offset and the three values after the semicolon are read together, once the
             // keyword is found.
             EXPECT_EQ(r.properties.value("Offset"), "1500");
             EXPECT_EQ(r.properties.value("RawGridID"), "12");
             EXPECT_EQ(r.properties.value("Part"), "1");
             EXPECT_EQ(r.properties.value("Index"), "2");
             // Code 1 has no kind of its own: this text gives 2, the one with Index -1 gives 3,
             // and an empty item 0 gives 0.
             EXPECT_EQ(r.netKind, 2);
         }},
        {"code 1 with Index -1", items({"偏移值: -5 ; GridID: 3 Type: 0 Index: -1", "1", "P,0", "(0,0,1,0,0,w)"}),
         [](const AxisEdoInfo &r) {
             EXPECT_EQ(r.netKind, 3);
             // The sign of the offset is kept.
             EXPECT_EQ(r.properties.value("Offset"), "-5");
         }},
        {"code 1 with an empty item 0", items({"", "1", "P,0", "(0,0,1,0,0,w)"}),
         [](const AxisEdoInfo &r) { EXPECT_EQ(r.netKind, 0); }},
        {"code 1 without its keyword keeps the properties", items({"GridID: 12 Type: 1 Index: 2", "1", "P,0", "(0,0,1,0,0,w)"}),
         [](const AxisEdoInfo &r) {
             // The properties keep their defaults without the keyword, and the kind is still
             // worked out from the same text.
             EXPECT_EQ(r.properties.value("RawGridID"), "0");
             EXPECT_EQ(r.netKind, 2);
         }},
        {"code 3", items({"t\nu\n 基准点坐标: (10,20)\n 角度: 45 ; GridID: 99 Type: 3 Index: -1", "3", "P,0", "(0,0,1,0,0,w)"}),
         [](const AxisEdoInfo &r) {
             // Code 3 puts the base point into its own field and not into the origin.
             EXPECT_EQ(r.auxBasePoint, CVec2d(10, 20));
             EXPECT_EQ(r.auxAngle, 45);
             EXPECT_EQ(r.properties.value("RawGridID"), "99");
             EXPECT_EQ(r.properties.value("Part"), "3");
             EXPECT_EQ(r.properties.value("Index"), "-1");
             EXPECT_EQ(r.netKind, 5);
         }},
        {"code 3 without the base point word", items({"t\nu\nv\n 角度: 45 ; GridID: 99 Type: 3 Index: 1", "3", "P,0", "(0,0,1,0,0,w)"}),
         [](const AxisEdoInfo &r) {
             // If the base point word is missing, nothing of item 0 is taken, neither the kind nor
             // the angle that follows it.
             EXPECT_EQ(r.netKind, -1);
             EXPECT_EQ(r.auxAngle, 0);
         }},
        {"code 4", items({"a\nb\nc\n 角度: 12.5 ; GridID: 7 Type: 2 Index: 4", "4", "P,0", "(0,0,1,0,0,w)"}),
         [](const AxisEdoInfo &r) {
             // Code 4 needs no base point: the angle and the three values are enough for kind 8.
             EXPECT_EQ(r.netKind, 8);
             EXPECT_EQ(r.auxAngle, 12.5);
             EXPECT_EQ(r.properties.value("Index"), "4");
         }},
        {"code 9 with item 2 read in full", items({"", "9", "Q,2,((1,2);(3,4))", "(0,0,1,0,0,w)"}),
         [](const AxisEdoInfo &r) {
             EXPECT_EQ(r.netKind, 9);
             // For code 9 the first point of item 2 is stored as the start point. The next row has
             // the same item under code 0 and leaves it at (0, 0).
             EXPECT_EQ(r.auxStartPoint, CVec2d(1, 2));
         }},
        {"code 0 with item 2 read in full", items({"", "0", "Q,2,((1,2);(3,4))", "(0,0,1,0,0,w)"}),
         [](const AxisEdoInfo &r) {
             EXPECT_EQ(r.netKind, 0);
             EXPECT_EQ(r.auxStartPoint, CVec2d(0, 0));
         }},
        {"four values of item 2 append an upper-bay line to (x2, 0)", items({"", "12", "Q,2,((1,2);(3,x))", "(0,0,1,0,0,w)"}),
         [](const AxisEdoInfo &r) {
             EXPECT_EQ(r.netKind, 12);
             // No header named an upper bay, so the list was empty and the line is its first
             // element.
             ASSERT_EQ(r.sides[0].curves.size(), 1u);
             // The reading stops at "x" after 3, so the second point has x 3 and y 0.
             EXPECT_TRUE(isLine(r.sides[0].curves[0], {1, 2}, {3, 0}));
         }},
        {"an unknown code leaves the kind", items({"", "13", "Q", "(0,0,1,0,0,w)"}),
         [](const AxisEdoInfo &r) {
             EXPECT_EQ(r.netKind, -1);
             // "Q" has no mode, and the style is then stored as "0".
             EXPECT_EQ(r.properties.value("LabelStyle"), "0");
         }},
        {"ltACSArc gives a counter-clockwise arc", items({"", "6", "P,0", "[0,0,10,0,10,ltACSArc]"}),
         [](const AxisEdoInfo &r) {
             auto *arc = dynamic_cast<vgx::CArc2d *>(r.auxAxisCurve.get());
             ASSERT_NE(arc, nullptr);
             // The chord from 0 to 10 with radius 10 allows several arcs; the word picks the
             // direction and the short or long way.
             EXPECT_EQ(arc->Sense(), 1);
             EXPECT_NEAR(arc->Radius(), 10, 1e-9);
             // The property follows the arc: "0" for counter-clockwise and "1" for clockwise.
             EXPECT_EQ(r.properties.value("ClockWise"), "0");
         }},
        {"ltCLArc gives a long clockwise arc", items({"", "6", "P,0", "(0,0,10,0,10,ltCLArc)"}),
         [](const AxisEdoInfo &r) {
             auto *arc = dynamic_cast<vgx::CArc2d *>(r.auxAxisCurve.get());
             ASSERT_NE(arc, nullptr);
             EXPECT_EQ(arc->Sense(), -1);
             // Ends 10 apart on a radius of 10 span 60 degrees, so the long way is 300 degrees or
             // about 5.24, more than half a turn.
             EXPECT_GT(arc->EndT() - arc->StartT(), 3.14159);
             EXPECT_EQ(r.properties.value("ClockWise"), "1");
         }},
        {"ltacsarc gives a line", items({"", "6", "P,0", "(0,0,10,0,10,ltacsarc)"}),
         [](const AxisEdoInfo &r) {
             // The word is compared with its case, and one that does not match gives the straight
             // line between the two points.
             EXPECT_TRUE(isLine(r.auxAxisCurve, {0, 0}, {10, 0}));
             // A line does not touch the property, so its empty default stays.
             EXPECT_TRUE(r.properties.value("ClockWise").isEmpty());
         }},
        {"ltACSArc with a character added gives a line", items({"", "6", "P,0", "(0,0,10,0,10,ltACSArcs)"}),
         [](const AxisEdoInfo &r) { EXPECT_TRUE(isLine(r.auxAxisCurve, {0, 0}, {10, 0})); }},
        {"curve word of the single description keeps its ')'", items({"", "6", "P,0", "(0,0,10,0,10,ltACSArc))"}),
         [](const AxisEdoInfo &r) { EXPECT_TRUE(isLine(r.auxAxisCurve, {0, 0}, {10, 0})); }},
        {"enclosing characters outside ASCII", items({"", "0", "P,0", "（0,0,5,5,0,w）"}),
         [](const AxisEdoInfo &r) { EXPECT_TRUE(isLine(r.auxAxisCurve, {0, 0}, {5, 5})); }},
        {"two extra auxiliary axes",
         kOrthoHeader + S + body(kOrthoEntries) + S + items({"", "0", "E1,1,((0,0);(1,1))", "(0,0,100,0,0,ltACSArc))"}) + A +
             items({"t\n 基准点坐标: (5,6)", "2", "E2,3,((0,0);(1,1))", "(0,0,0,100,0,line)"}),
         [](const AxisEdoInfo &r) {
             ASSERT_EQ(r.extraAuxLabels.size(), 2u);
             EXPECT_EQ(r.extraAuxLabels[0], (std::pair<std::string, int32_t>("E1", 1)));
             EXPECT_EQ(r.extraAuxLabels[1], (std::pair<std::string, int32_t>("E2", 3)));
             ASSERT_EQ(r.extraAuxCurves.size(), 2u);
             // The first ")" of the word goes before it is compared.
             EXPECT_NE(dynamic_cast<vgx::CArc2d *>(r.extraAuxCurves[0].get()), nullptr);
             EXPECT_TRUE(isLine(r.extraAuxCurves[1], {0, 0}, {0, 100}));
             // Label and style are overwritten by each extra axis, so the last one remains.
             EXPECT_EQ(r.properties.value("Label"), "E2");
             EXPECT_EQ(r.properties.value("LabelStyle"), "3");
             // Left by the first extra axis, an arc; the second is a line and does not change it.
             EXPECT_EQ(r.properties.value("ClockWise"), "0");
             // The base point of the second extra axis replaces the origin that the body had set
             // to 0.
             EXPECT_EQ(r.originX, 5);
             EXPECT_EQ(r.netKind, 0); // extra axes set no kind
         }},
        {"extra axis pieces with another item count are skipped",
         "Type=0" + S + "" + S + "a:::b:::c" + A + A + items({"", "0", "E,1", "(0,0,1,0,0,w)"}) + A + "a:::b:::c:::d:::e",
         [](const AxisEdoInfo &r) { EXPECT_EQ(r.extraAuxLabels.size(), 1u); }},
        {"Revit dimension axes", "Type=7" + S + "" + S + "" + S +
                                     items({"", "11", "D1,0,((0,0);(5,6))", "(10,0,0,10,0,ltACSArc)"}) + A +
                                     items({"", "x", "D2,0,((0,0);(7,8))", "(1,1,2,2,0,line)"}) + A +
                                     items({"", "12", "D3,0,((0,0);(0,0))", "(10,0,0,10,0,ltCSArc)"}),
         [](const AxisEdoInfo &r) {
             ASSERT_EQ(r.revitDimCurves.size(), 3u);
             // The code "x" is no number and is stored as 9.
             EXPECT_EQ(r.revitDimCodes, (Modes{11, 9, 12}));
             EXPECT_EQ(r.revitDimLabels[1], "D2");
             // Of the two points of item 2 it is the second that is kept.
             EXPECT_EQ(r.revitDimPoints[0], CVec2d(5, 6));
             auto *arc = dynamic_cast<vgx::CArc2d *>(r.revitDimCurves[0].get());
             ASSERT_NE(arc, nullptr);
             EXPECT_EQ(arc->Sense(), 1);
             // A quarter of a circle of radius 10: 10 * pi / 2 = 5 * pi.
             EXPECT_NEAR(arc->Length(), 5 * 3.14159265358979, 1e-9);
             EXPECT_TRUE(isLine(r.revitDimCurves[1], {1, 1}, {2, 2}));
             auto *cw = dynamic_cast<vgx::CArc2d *>(r.revitDimCurves[2].get());
             ASSERT_NE(cw, nullptr);
             EXPECT_EQ(cw->Sense(), -1);
             // The same two ends taken clockwise go the long way round the origin, three quarters
             // of the circle: 10 * 3 * pi / 2 = 15 * pi.
             EXPECT_NEAR(cw->Length(), 15 * 3.14159265358979, 1e-9);
         }},
        {"single QLM description of ten items", qlm10,
         [](const AxisEdoInfo &r) {
             // Both QLM forms set 2 here, while a new record has 1.
             EXPECT_EQ(r.formatSource, 2);
             EXPECT_EQ(r.qlmInt1, 3);
             EXPECT_EQ(r.qlmName, QString::fromUtf8("轴网一"));
             EXPECT_EQ(r.qlmInt2, 1);
             EXPECT_TRUE(isLine(r.qlmCurve1, {0, 0}, {1000, 0}));
             EXPECT_TRUE(isLine(r.qlmCurve2, {5, 5}, {6, 6}));
             for (int k = 0; k < 16; ++k) EXPECT_EQ(r.transform[size_t(k)], k + 2) << k;
             ASSERT_EQ(r.qlmCurves.size(), 2u);
             EXPECT_NE(dynamic_cast<vgx::CArc2d *>(r.qlmCurves[1].get()), nullptr);
             EXPECT_TRUE(r.qlmFlags[0]);
             EXPECT_FALSE(r.qlmFlags[1]);
             // The kind is left alone by this form, although the item count is enough to recognise
             // it.
             EXPECT_EQ(r.netKind, -1);
         }},
        {"16 numbers without a last comma give 15", items({"0", "n", "0", "", sixteen, "0", "0(", "0", "0", "0"}),
         [](const AxisEdoInfo &r) {
             // A number counts when a comma follows it, so 17 at the end is not taken and position
             // 15 keeps the 1 of the identity.
             for (int k = 0; k < 15; ++k) EXPECT_EQ(r.transform[size_t(k)], k + 2) << k;
             EXPECT_EQ(r.transform[15], 1);
         }},
        {"matrix: more than sixteen ignored, unread positions keep identity",
         items({"0", "n", "0", "", "x,,9,9,9,9,9,9,9,9,9,9,9,9,9,9,5,5,", "", "", "", "", ""}),
         [](const AxisEdoInfo &r) {
             // "x" and the empty piece after it each use up a position without changing it, so the
             // first 9 goes to position 2.
             EXPECT_EQ(r.transform[0], 1);
             EXPECT_EQ(r.transform[1], 0);
             EXPECT_EQ(r.transform[2], 9);
             // Position 15 has the last 9, and the two 5s after it are ignored.
             EXPECT_EQ(r.transform[15], 9);
         }},
        {"item 7 other than 1 gives no second curve", items({"0", "n", "0", "", "", "", "", "2,{Line2d,0,0,1,1}", "", ""}),
         [](const AxisEdoInfo &r) { EXPECT_EQ(r.qlmCurve2, nullptr); }},
        {"curve list: a text that is no curve is left out, a missing brace ends it",
         items({"0", "n", "0", "{Circle,1}", "", "", "3({Line2d,0,0,1,1}{nope}{Line2d,0,0,2,2", "", "", ""}),
         [](const AxisEdoInfo &r) {
             EXPECT_EQ(r.qlmCurve1, nullptr);
             // The leading 3 does not bind: "nope" is left out, the last text has no closing
             // brace, and one line remains.
             ASSERT_EQ(r.qlmCurves.size(), 1u);
         }},
        {"QLM body of seven items",
         "Type=0" + S +
             items({"ignored", "4", "1", "0",
                    "A;1500;2;3;8;1,2,3;{Line2d,0,0,0,9000};2({Line2d,1,1,2,2}{Line2d,3,3,4,4})|"
                    "|B;x;1;1;2;;;0()|short;1###C;0;0;0;0;;;###D;1;1;1;1;;{Arc2d,0,0,5,0,1};1({Line2d,0,0,1,0})###",
                    "100,200,300,1,0,0,0,0,1,0,0,0,0,1,0,0,0,", "ignored"}),
         [](const AxisEdoInfo &r) {
             EXPECT_EQ(r.formatSource, 2);
             // The QLM body sets kind 4 itself, over the 0 given by the header.
             EXPECT_EQ(r.netKind, 4);
             EXPECT_TRUE(r.qlmBodyFlags[0]);
             EXPECT_FALSE(r.qlmBodyFlags[1]);
             // '|' separates the entries of a group. The empty piece and "short;1" have too few
             // fields and are skipped, which leaves "A" and "B".
             ASSERT_EQ(r.qlmGroups[0].size(), 2u);
             const QLMGroupEntry &a = r.qlmGroups[0][0];
             EXPECT_EQ(a.name, "A");
             EXPECT_EQ(a.spacing, 1500);
             EXPECT_EQ(a.dimLevel, 2);
             EXPECT_EQ(a.labelFlags, 3);
             EXPECT_EQ(a.pointCount, 8);
             // Each piece gives its first number; the second coordinate stays.
             ASSERT_EQ(a.points.size(), 3u);
             EXPECT_EQ(a.points[2], CVec2d(3, 0));
             EXPECT_TRUE(isLine(a.curve, {0, 0}, {0, 9000}));
             // The list at the end of an entry is read in addition to its main curve.
             EXPECT_EQ(a.moreCurves.size(), 2u);
             EXPECT_EQ(r.qlmGroups[0][1].name, "B");
             // An empty points field gives no points, and the entry is kept all the same.
             EXPECT_TRUE(r.qlmGroups[0][1].points.empty());
             EXPECT_EQ(r.qlmGroups[1].size(), 1u);
             ASSERT_EQ(r.qlmGroups[2].size(), 1u);
             EXPECT_NE(dynamic_cast<vgx::CArc2d *>(r.qlmGroups[2][0].curve.get()), nullptr);
             // "###" at the very end makes the fourth group, which is empty; without it there
             // would be three groups and none would be filled.
             EXPECT_TRUE(r.qlmGroups[3].empty());
             // The origin from the start of the matrix item.
             EXPECT_EQ(r.originX, 100);
             EXPECT_EQ(r.elevation, 300);
             // The same item also fills the matrix from its start, so 100 is read twice.
             EXPECT_EQ(r.transform[0], 100);
             // The sixteenth number is a 0 that replaces the 1 of the identity; the seventeenth is
             // ignored.
             EXPECT_EQ(r.transform[15], 0);
         }},
        {"QLM body with three groups fills no group", "Type=0" + S + items({"", "4", "", "", "A;1;1;1;1;;;###B###C", "", ""}),
         [](const AxisEdoInfo &r) {
             // Three groups are one too few, so even the complete entry "A" is not kept, but the
             // kind is still set.
             for (const auto &g : r.qlmGroups) EXPECT_TRUE(g.empty());
             EXPECT_EQ(r.netKind, 4);
         }},
        {"empty description", "", [](const AxisEdoInfo &r) { EXPECT_EQ(r.netKind, -1); }},
        {"single description of three items", "a:::b:::c", [](const AxisEdoInfo &r) { EXPECT_EQ(r.netKind, -1); }},
        {"five sections read the first as a single description",
         items({"", "7", "P,0,((0,0);(1,0))", "(0,0,1,0,0,w)"}) + S + S + S + S,
         [](const AxisEdoInfo &r) {
             // The four empty sections after it are ignored, and the code of the first section
             // gives the kind.
             EXPECT_EQ(r.netKind, 7);
             EXPECT_TRUE(isLine(r.auxAxisCurve, {0, 0}, {1, 0}));
         }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A record for each row, since the parser leaves fields it does not read as they were.
        Record r = parse(row.text);
        row.check(*r);
    }
}

// The direction-net state machine, label modes and the distribution of
// the entries, one row per branch.
TEST(DescriptionParser, DirectionNetBranches)
{
    const Row rows[] = {
        {"upper bay of three axes fills curves in entry order; mode 2 leaves null",
         "SKJ=1,2,100,2,2,100,3,2" + S + body("1,1,((0,0);(0,1))|2,2,((1,0);(1,1))|3,1,((2,0);(2,1))"),
         [](const AxisEdoInfo &r) {
             EXPECT_TRUE(isLine(r.sides[0].curves[0], {0, 0}, {0, 1}));
             EXPECT_EQ(r.sides[0].curves[1], nullptr);
             EXPECT_TRUE(isLine(r.sides[0].curves[2], {2, 0}, {2, 1}));
             // Upper labels only: the modes of the first entries.
             EXPECT_EQ(r.sides[0].labelModes, (Modes{1, 2, 1}));
             // The entry with mode 2 has no curve, but it is listed with the others.
             EXPECT_EQ(entryLabels(r, 0), (std::vector<std::string>{"1", "2", "3"}));
         }},
        {"lower labels only take the modes of the first entries",
         "XKJ=1,2,100,2,2,100,3,2" + S + body("1,2,((0,0);(0,1))|2,3,((1,0);(1,1))|3,0,((2,0);(2,1))|9,1,((5,5);(6,6))"),
         [](const AxisEdoInfo &r) {
             // Three labels use the modes of the first three entries; the fourth entry, with mode
             // 1, has no influence.
             EXPECT_EQ(r.sides[1].labelModes, (Modes{2, 3, 0}));
             EXPECT_EQ(entryLabels(r, 1), (std::vector<std::string>{"1", "2", "3"}));
             // No depths: the fourth entry leaves nothing.
             EXPECT_TRUE(r.sideEntries[2].empty());
             EXPECT_TRUE(r.sideEntries[3].empty());
         }},
        {"both sides with labels: every mode of both becomes 1",
         "SKJ=1,2,100,2,2\nXKJ=1,2,100,2,2\nZJS=A,2,50\nYJS=A,2,50" + S +
             body("1,3,((0,0);(0,9))|2,2,((1,0);(1,9))|2,2,((1,0);(1,9))|A,3,((0,0);(9,0))"),
         [](const AxisEdoInfo &r) {
             // Neither the 3 and 2 of the entries nor the 2 from the header survives when the
             // opposite side has labels as well.
             EXPECT_EQ(r.sides[0].labelModes, (Modes{1, 1}));
             EXPECT_EQ(r.sides[1].labelModes, (Modes{1, 1}));
             EXPECT_EQ(r.sides[2].labelModes, (Modes{1}));
             EXPECT_EQ(r.sides[3].labelModes, (Modes{1})); // the header gave 2
         }},
        {"a label at both ends of an upper entry stands for the lower line",
         "SKJ=1,2,100,2,2\nXKJ=1,2,100,2,2" + S + body("1,3,((0,0);(0,9))|2,2,((1,0);(1,9))|2,2,((1,0);(1,9))|"),
         [](const AxisEdoInfo &r) {
             // Upper: entry 0 (mode 3) takes its line, entry 1 (mode 2) none.
             EXPECT_TRUE(isLine(r.sides[0].curves[0], {0, 0}, {0, 9}));
             EXPECT_EQ(r.sides[0].curves[1], nullptr);
             // The position map held entry 0's line at 0; entry 2 adds the
             // lower "2" at 100 and completes the lower side.
             ASSERT_EQ(r.sides[1].curves.size(), 2u);
             // The line of upper entry 0 again, taken over because its label stands at both ends.
             EXPECT_TRUE(isLine(r.sides[1].curves[0], {0, 0}, {0, 9}));
             EXPECT_TRUE(isLine(r.sides[1].curves[1], {1, 0}, {1, 9}));
             // The mode-3 entry is also a lower entry; the lower side then
             // takes only one more entry.
             EXPECT_EQ(entryLabels(r, 0), (std::vector<std::string>{"1", "2"}));
             EXPECT_EQ(entryLabels(r, 1), (std::vector<std::string>{"1", "2"}));
         }},
        {"fewer entries than labels leave curves null and modes as the header set them",
         "XKJ=1,2,100,2,2,100,3,2\nZJS=A,2,100,B,2" + S + body("1,2,((0,0);(0,1))|2,3,((1,0);(1,1))"),
         [](const AxisEdoInfo &r) {
             ASSERT_EQ(r.sides[1].curves.size(), 3u);
             // The curves are handed to the side when its last label is served. Two entries for
             // three labels do not get that far, so even the first two slots stay null.
             for (const auto &c : r.sides[1].curves) EXPECT_EQ(c, nullptr);
             // The first two modes come from the entries, and the third is the 1 the header gave.
             EXPECT_EQ(r.sides[1].labelModes, (Modes{2, 3, 1}));
             EXPECT_EQ(r.sides[2].labelModes, (Modes{1, 1}));
             // The list of entries does not wait for the side to be complete.
             EXPECT_EQ(entryLabels(r, 1), (std::vector<std::string>{"1", "2"}));
             EXPECT_TRUE(r.sideEntries[2].empty());
         }},
        {"fewer entries than labels on a side with the other side's labels too",
         "SKJ=1,2,100,2,2,100,3,2\nXKJ=1,2" + S + body("1,2,((0,0);(0,1))"),
         [](const AxisEdoInfo &r) {
             // With labels on both sides the modes are set for all labels, including those with no
             // entry.
             EXPECT_EQ(r.sides[0].labelModes, (Modes{1, 1, 1}));
             EXPECT_EQ(r.sides[1].labelModes, (Modes{1}));
         }},
        {"no lower labels: entries after the upper bays leave no side curves",
         "SKJ=1,2\nZJS=A,2,100,B,2\nYJS=A,2,100,B,2" + S + body("1,1,((0,0);(0,1))|A,1,((0,0);(1,0))|B,1,((0,1);(1,1))"),
         [](const AxisEdoInfo &r) {
             EXPECT_TRUE(isLine(r.sides[0].curves[0], {0, 0}, {0, 1}));
             for (int side : {2, 3})
                 for (const auto &c : r.sides[size_t(side)].curves) EXPECT_EQ(c, nullptr) << side;
             // The entries are still distributed.
             EXPECT_EQ(entryLabels(r, 2), (std::vector<std::string>{"A", "B"}));
             // The left side has room for both remaining entries, which leaves nothing for the
             // right.
             EXPECT_TRUE(r.sideEntries[3].empty());
         }},
        {"right depths: the search stops at its match",
         // Left 0 is the entry that completed the lower side, labelled at
         // both ends, so it stands at position 0 for the right side too.
         // The right search for "A" stops at its match (sum 0) and replaces
         // it there; a search on to the end would have put "A" at 30.
         "XKJ=1,2\nZJS=A,2,10,B,2,20,C,2\nYJS=A,2,10,B,2,20,C,2" + S +
             body("1,3,((0,0);(0,1))|A,1,((1,0);(1,1))|B,1,((2,0);(2,1))|A,1,((3,0);(3,1))|B,1,((4,0);(4,1))|"
                  "C,1,((5,0);(5,1))"),
         [](const AxisEdoInfo &r) {
             // One entry fills lower slot 0 and left slot 0. The first "A" and "B" then go to left
             // slots 1 and 2, and the last three entries belong to the right.
             EXPECT_TRUE(isLine(r.sides[1].curves[0], {0, 0}, {0, 1}));
             EXPECT_TRUE(isLine(r.sides[2].curves[0], {0, 0}, {0, 1}));
             EXPECT_TRUE(isLine(r.sides[2].curves[1], {1, 0}, {1, 1}));
             EXPECT_TRUE(isLine(r.sides[2].curves[2], {2, 0}, {2, 1}));
             ASSERT_EQ(r.sides[3].curves.size(), 3u);
             // The second "A" replaces the line standing at position 0, so the right side starts
             // with (3, 0) and not with the completing entry.
             EXPECT_TRUE(isLine(r.sides[3].curves[0], {3, 0}, {3, 1}));
             EXPECT_TRUE(isLine(r.sides[3].curves[1], {4, 0}, {4, 1}));
             EXPECT_TRUE(isLine(r.sides[3].curves[2], {5, 0}, {5, 1}));
         }},
        {"left depths: mode 2 leaves the curve null, and a right side never completed keeps null curves",
         "XKJ=1,2\nZJS=A,2,10,B,2\nYJS=A,2,10,B,2" + S + body("1,1,((0,0);(0,1))|A,2,((1,0);(1,1))|B,1,((2,0);(2,1))"),
         [](const AxisEdoInfo &r) {
             EXPECT_TRUE(isLine(r.sides[2].curves[0], {0, 0}, {0, 1}));
             // Slot 1 belongs to "A", whose mode 2 gives no line. The slot is used up, so the left
             // side counts as complete.
             EXPECT_EQ(r.sides[2].curves[1], nullptr);
             // One entry is left for two right labels, so the right side does not get its curves.
             for (const auto &c : r.sides[3].curves) EXPECT_EQ(c, nullptr);
         }},
        {"entry distribution: mode-3 left entries also go right, the rest of the list goes right",
         "XKJ=1,2\nZJS=A,2,10,B,2\nYJS=A,2,10,B,2" + S +
             body("1,1,((0,0);(0,1))|A,3,((0,0);(9,0))|B,1,((0,1);(9,1))|B,1,((0,1);(9,1))|X,1,((7,7);(8,8))"),
         [](const AxisEdoInfo &r) {
             EXPECT_EQ(entryLabels(r, 1), (std::vector<std::string>{"1"}));
             EXPECT_EQ(entryLabels(r, 2), (std::vector<std::string>{"A", "B"}));
             // "A" comes first as the copy of the left entry. The second "B" and "X" follow,
             // although the right side has just two labels.
             EXPECT_EQ(entryLabels(r, 3), (std::vector<std::string>{"A", "B", "X"}));
             EXPECT_EQ(r.sides[2].labelModes, (Modes{1, 1}));
             EXPECT_EQ(r.GetAxisEntry(3, 2)->label, "X");
         }},
        {"GetAxisEntry bounds", kOrthoHeader + S + body(kOrthoEntries),
         [](const AxisEdoInfo &r) {
             EXPECT_NE(r.GetAxisEntry(2, 1), nullptr);
             EXPECT_EQ(r.GetAxisEntry(2, 2), nullptr); // index equal to the count
             EXPECT_EQ(r.GetAxisEntry(2, -1), nullptr);
             EXPECT_EQ(r.GetAxisEntry(0, 0), nullptr); // empty side
             EXPECT_EQ(r.GetAxisEntry(4, 0), nullptr);
             EXPECT_EQ(r.GetAxisEntry(-1, 0), nullptr);
             EXPECT_EQ(r.SideAxisCount(1), 3);
             EXPECT_EQ(r.SideAxisCount(3), 0);
             // Side 5 does not exist and counts 0, the same as an existing side without axes.
             EXPECT_EQ(r.SideAxisCount(5), 0);
         }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Record r = parse(row.text);
        row.check(*r);
    }
}

TEST(RevitGridPiece, ReadsLabelIntegersAndLine)
{
    // A piece has four items: two that are not checked, then label and integers, then the
    // geometry. Pieces of three or five items give neither label nor curve. An unreadable geometry
    // gives no curve but keeps the label, as "C" and "D" show.
    const struct {
        const char *piece;
        bool curve;
        CVec2d a, b;
        const char *label;
        int first, second, third;
    } rows[] = {
        {"x:::y:::轴A,5,(6,7):::(0,0,0,9000,0,word)", true, {0, 0}, {0, 9000}, "轴A", 5, 6, 7},
        {"x:::y:::B,5:::[1,2,3,4,0,ltACSArc]", true, {1, 2}, {3, 4}, "B", 5, 0, 0},
        {"x:::y:::C:::(1,2,3)", false, {}, {}, "C", 0, 0, 0},
        {"x:::y:::D,1,(2,3):::)", false, {}, {}, "D", 1, 2, 3},
        {"x:::y:::E,1,(2,3)", false, {}, {}, "", 0, 0, 0},
        {"x:::y:::E:::f:::g", false, {}, {}, "", 0, 0, 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.piece);
        // New for each row, so a value that was not read shows its default and not that of the row
        // before.
        RevitGridInfo info;
        CurvePtr c = ReadRevitGridPiece(QString::fromUtf8(row.piece), info);
        EXPECT_EQ(c != nullptr, row.curve);
        if (row.curve) {
            // The row "B" names ltACSArc, and a straight line is still expected.
            EXPECT_TRUE(isLine(c, row.a, row.b));
        }
        EXPECT_EQ(info.label, QString::fromUtf8(row.label));
        EXPECT_EQ(info.first, row.first);
        EXPECT_EQ(info.second, row.second);
        EXPECT_EQ(info.third, row.third);
    }
}

// Sides far larger than real nets are searched through an index; the result
// is the one of the walk along the side.
TEST(DescriptionParser, LargeSidesSearchAsSmallOnes)
{
    // The same text and the same checks at a small and a large size, so the walk and the index are
    // held to one result.
    for (int n : {8, 1500}) {
        SCOPED_TRACE(n);
        std::string lower = "XKJ=", right = "YJS=", entries;
        for (int k = 0; k < n; ++k) {
            // The last axis gets no spacing, as in a real header.
            lower += "L" + std::to_string(k) + ",1" + (k + 1 < n ? ",100," : "");
            right += "R" + std::to_string(k) + ",1" + (k + 1 < n ? ",50," : "");
            // Entry k stands at x = 100k, which equals the sum of the spacings before it, so a
            // line found in the wrong slot is recognised by its x.
            entries += "L" + std::to_string(k) + ",1,((" + std::to_string(100 * k) + ",0);(" + std::to_string(100 * k) + ",1))|";
        }
        // Right entries: R1, R0, then R2 on; R0 is searched from past R1 and
        // found nowhere, so it adds the spacings to the end and stands second.
        auto rightEntry = [](int k) {
            // The right entries are horizontal, with y = 50k telling which one it is.
            return "R" + std::to_string(k) + ",1,((0," + std::to_string(50 * k) + ");(1," + std::to_string(50 * k) + "))";
        };
        entries += rightEntry(1) + "|" + rightEntry(0);
        for (int k = 2; k < n; ++k) entries += "|" + rightEntry(k);
        // The left side has a single label. The entry that completes the lower side therefore
        // completes the left one too, and R1 is the first entry to reach the right side.
        Record r = parse(lower + "\nZJS=Z,1\n" + right + S + body(entries));
        ASSERT_EQ(r->sides[1].curves.size(), size_t(n));
        for (int k = 0; k < n; ++k)
            ASSERT_TRUE(isLine(r->sides[1].curves[size_t(k)], {100.0 * k, 0}, {100.0 * k, 1})) << k;
        // The entry completing the lower side is left 0.
        EXPECT_TRUE(isLine(r->sides[2].curves[0], {100.0 * (n - 1), 0}, {100.0 * (n - 1), 1}));
        ASSERT_EQ(r->sides[3].curves.size(), size_t(n));
        // The first two slots are exchanged: R1 with y 50 comes before R0 with y 0, in the order
        // in which the entries were read.
        EXPECT_TRUE(isLine(r->sides[3].curves[0], {0, 50}, {1, 50}));
        EXPECT_TRUE(isLine(r->sides[3].curves[1], {0, 0}, {1, 0}));
        // From R2 on the entries are back in their own slots, so the misplaced R0 has not moved
        // those after it.
        for (int k = 2; k < n; ++k)
            ASSERT_TRUE(isLine(r->sides[3].curves[size_t(k)], {0, 50.0 * k}, {1, 50.0 * k})) << k;
    }
}
