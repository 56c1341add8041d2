// Axis line decorations and dimensions: the end-mode matrix, the partner
// skips, row offsets, reading directions and the texts of numbers.
#include "AxisDisplaySettings.h"
#include "DimensionRequest.h"
#include "PXMArcLine.h"
#include "PXMAxisArc.h"
#include "PXMAxisArcDec.h"
#include "PXMAxisDimArcDec.h"
#include "PXMAxisDimLineDec.h"
#include "PXMAxisLabel.h"
#include "PXMAxisStraightLine.h"
#include "PXMAxisStraightLineDec.h"
#include "PXMDimLineExt.h"
#include "PXMDimText.h"
#include "PXMDirAxisNet.h"
#include "PXMLabelCircle.h"
#include "PXMRevitArcAxisDec.h"
#include "PXMStraightLine.h"

#include <vgx/CArc2d.h>
#include <vgx/CLine2d.h>
#include <vgx/CPrimitiveRenderable.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using vgx::CRefPtr;
using vgx::CVec2d;
using vgx::CVec3d;

namespace {

// Builds axis decorations and dimensions on simple lines and arcs and reads the result back from
// the child nodes they produce. The decoration tests check labels, visuals, ids and priorities,
// and the partner test lets a decoration pick another from a list while a fake net tells which
// pairs already have a dimension. The dimension tests build between two decorations or curves and
// check rows, texts and ticks. Children are fetched by index and cast to their type, so their
// order is part of what is checked. Settings are shared by pointer, so some tests also check that
// a build leaves them unchanged.
CRefPtr<vgx::CCurve2d> line(double x1, double y1, double x2, double y2)
{
    return new vgx::CLine2d(CVec2d(x1, y1), CVec2d(x2, y2));
}

// Anchors (y) of the labels and the number of axis visuals of a decoration.
struct Built {
    // In child order, so {10000, 0} also says that the label at the curve's end was added before
    // the one at its start.
    std::vector<double> labelY;
    int visuals = 0;
};

// Sorts the direct children by their dynamic type: labels give an anchor, axis lines and visual
// nodes raise the count, and children of other types are passed over.
Built contents(const vgx::CGroupNode *dec)
{
    Built b;
    for (int i = 0; i < dec->NumChildren(); ++i) {
        // Just y is kept, which is enough because the curves of the decorations passed in run
        // along x = 0.
        if (auto *l = dynamic_cast<PXMAxisLabel *>(dec->GetChild(i))) b.labelY.push_back(l->GetAnchor().y);
        // Both casts stand in one condition, so a child that is an axis line and a visual node at
        // once is still counted once.
        if (dynamic_cast<PXMAxisLine *>(dec->GetChild(i)) || dynamic_cast<vgx::CVisualNode *>(dec->GetChild(i)))
            ++b.visuals;
    }
    return b;
}

// Looks at renderable 0 alone. The result is null for a node that is no visual node, for one
// without renderables, and for a first renderable of another type.
const vgx::CPrimitiveRenderable *renderableOf(const vgx::CSceneNode *n)
{
    auto *v = dynamic_cast<const vgx::CVisualNode *>(n);
    return v && v->GetRenderableCount() ? dynamic_cast<const vgx::CPrimitiveRenderable *>(v->GetRenderable(0)) : nullptr;
}

// A net that creates nothing and knows of at most one dimension, the one between hasFirst and
// hasSecond. It lets the partner search be tested without a real net.
class FakeDirNet : public PXMDirAxisNet {
public:
    // Both start as null, so a question about two real decorations is answered with false until a
    // test sets the pair.
    PXMAxisLineDec *hasFirst = nullptr, *hasSecond = nullptr;
    int CreateLineDecs(LineDecList &) override { return 0; }
    int CreateDimensions(DimDecList &, const std::vector<PXMAxisLineDec *> &) override { return 0; }
    // The two integers are ignored: a pair set by the test counts as dimensioned whatever they
    // are.
    bool HasDimension(PXMAxisLineDec *a, PXMAxisLineDec *b, int, int) const override
    {
        // Symmetric, so the answer does not depend on which decoration of the pair asks.
        return (a == hasFirst && b == hasSecond) || (a == hasSecond && b == hasFirst);
    }
};

} // namespace

TEST(StraightDecoration, LabelledEndsBySideAndMode)
{
    AxisDisplaySettings s;
    // The curve runs from y 0 (start) to y 10000 (end).
    struct Case {
        int side, mode;
        bool paired;
        std::vector<double> withLabel, build; // label anchors of BuildWithLabel and Build
        // Axis visuals expected from BuildWithLabel and from Build; labels are not part of these
        // counts.
        int visualsWithLabel, visualsBuild;
    };
    // Sides 0 and 3 behave alike, and so do 1 and 2. Mode 1 on side 0 labels y 10000, on side 1 y
    // 0. In mode 2 the two builds differ: on side 0 BuildWithLabel labels 10000 but Build labels
    // 0, and with a partner set Build gives no label there. Mode 0 draws the line without labels,
    // while 7 gives neither.
    const Case cases[] = {
        {0, 1, false, {10000}, {10000}, 1, 1},
        {3, 1, false, {10000}, {10000}, 1, 1},
        {1, 1, false, {0}, {0}, 1, 1},
        {2, 1, false, {0}, {0}, 1, 1},
        {0, 2, false, {10000}, {0}, 1, 1},
        {3, 2, false, {10000}, {0}, 1, 1},
        {3, 2, true, {10000}, {}, 1, 1},
        {0, 2, true, {10000}, {}, 1, 1},
        {1, 2, true, {10000}, {10000}, 1, 1},
        {2, 2, false, {10000}, {10000}, 1, 1},
        {1, 3, false, {10000, 0}, {10000, 0}, 1, 1},
        {0, 0, false, {}, {}, 1, 1},
        {0, 7, false, {}, {}, 0, 0},
    };
    // One partner serves all paired rows. It is held outside the loop so that it outlives the
    // decorations pointing to it, and its own short line lies at y 0 whatever the row expects.
    CRefPtr<PXMAxisStraightLineDec> partner(new PXMAxisStraightLineDec(nullptr, line(0, 0, 1, 0), &s, 1, 1, false, 1));
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "side " << c.side << " mode " << c.mode << " paired " << c.paired);
        // Each build gets its own decoration, so the counts below come from that one build and not
        // from children left by the other.
        for (int op = 0; op < 2; ++op) {
            CRefPtr<PXMAxisStraightLineDec> dec(
                new PXMAxisStraightLineDec(nullptr, line(0, 0, 0, 10000), &s, c.mode, 1, false, c.side));
            dec->SetName(L"A");
            // Set before the build; the labels are later expected to report this id through GetID.
            dec->Tag().SetObjID(77);
            if (c.paired) dec->SetPairedDec(partner.get());
            if (op == 0) dec->BuildWithLabel(L"A");
            else dec->Build();
            const Built b = contents(dec.get());
            // Exact comparison of the doubles works here because the anchors are the line's own
            // end coordinates, 0 and 10000.
            EXPECT_EQ(b.labelY, op == 0 ? c.withLabel : c.build) << "op " << op;
            EXPECT_EQ(b.visuals, op == 0 ? c.visualsWithLabel : c.visualsBuild) << "op " << op;
            for (int i = 0; i < dec->NumChildren(); ++i) {
                if (dynamic_cast<PXMAxisLabel *>(dec->GetChild(i))) {
                    EXPECT_EQ(dec->GetChild(i)->GetID(), 77);
                }
            }
        }
    }
}

TEST(StraightDecoration, SegmentsAndNoLine)
{
    AxisDisplaySettings s;
    // The segments leave a gap from 4000 to 6000, which sets drawing by segment apart from drawing
    // the whole curve.
    const std::vector<CRefPtr<vgx::CCurve2d>> segs{line(0, 0, 0, 4000), line(0, 6000, 0, 10000)};
    struct Case {
        int mode;
        bool noLine;
        int labels, visuals;
    };
    // Build with segments: mode 3 draws the whole curve once, others per segment.
    for (const Case &c : {Case{3, false, 2, 1}, Case{0, false, 0, 2}, Case{1, false, 1, 2}}) {
        // Mind the argument order: with segments the mode is the second number after the settings,
        // while the single-curve constructor takes it first.
        CRefPtr<PXMAxisStraightLineDec> dec(new PXMAxisStraightLineDec(nullptr, segs, line(0, 0, 0, 10000), &s, 1, c.mode, 1));
        dec->Build();
        const Built b = contents(dec.get());
        EXPECT_EQ(int(b.labelY.size()), c.labels) << c.mode;
        EXPECT_EQ(b.visuals, c.visuals) << c.mode;
        if (c.mode == 3) {
            // Mode 3 puts its two labels at indexes 0 and 1, so the line visual is child 2.
            auto *v = dynamic_cast<PXMAxisStraightLine *>(dec->GetChild(2));
            ASSERT_TRUE(v);
            // The second vertex tells which curve was drawn: 10000 is the end of the whole curve,
            // whereas the first segment would end at 4000.
            EXPECT_NEAR(renderableOf(v)->GetVertexArray()[1].y, 10000, 1e-3);
            EXPECT_EQ(v->GetPriority(), -3);
            EXPECT_EQ(v->GetOwnerDec(), dec.get());
        }
    }
    // The true flag suppresses the line but not the labels, so mode 3 still gives its two.
    CRefPtr<PXMAxisStraightLineDec> noLine(new PXMAxisStraightLineDec(nullptr, line(0, 0, 0, 10000), &s, 3, 1, true, 1));
    noLine->Build();
    EXPECT_EQ(contents(noLine.get()).visuals, 0);
    EXPECT_EQ(contents(noLine.get()).labelY.size(), 2u);
    // Segments with a label: mode 1 start, segment visuals; mode 0 nothing.
    for (int mode : {1, 0}) {
        // The no-line flag is set here too, yet the segments are still expected in mode 1. That
        // makes three children: one label and two segment visuals.
        CRefPtr<PXMAxisStraightLineDec> dec(new PXMAxisStraightLineDec(nullptr, line(0, 0, 0, 10000), &s, mode, 1, true, 0));
        dec->BuildSegmentsWithLabel(L"B", segs);
        EXPECT_EQ(dec->NumChildren(), mode == 1 ? 3 : 0);
        if (mode == 1) {
            // The label stands at the start even though the side is 0, where Build and
            // BuildWithLabel put a mode 1 label at 10000.
            EXPECT_EQ(contents(dec.get()).labelY, std::vector<double>{0});
        }
    }
}

TEST(ArcDecoration, LabelsVisualsAndLastDimension)
{
    AxisDisplaySettings s;
    // A quarter circle from (10000, 0) counter-clockwise to (0, 10000), so its two ends differ in
    // both coordinates.
    CRefPtr<vgx::CCurve2d> arc(new vgx::CArc2d(CVec2d(0, 0), 10000.0, 0.0, M_PI / 2));
    CRefPtr<PXMAxisArcDec> dec(new PXMAxisArcDec(nullptr, arc, &s, 3, 1, false));
    dec->Tag().SetObjID(5);
    dec->Build();
    // Two labels for mode 3 and one arc visual; the indexes used below depend on this order.
    ASSERT_EQ(dec->NumChildren(), 3);
    auto *endLabel = dynamic_cast<PXMAxisLabel *>(dec->GetChild(0));
    ASSERT_TRUE(endLabel);
    EXPECT_NEAR(endLabel->GetAnchor().y, 10000, 1e-6); // end first
    // The tangent where the counter-clockwise arc arrives at 90 degrees is (-sin 90, cos 90) =
    // (-1, 0), so the label points on along the travel.
    EXPECT_NEAR(endLabel->GetDirection().x, -1, 1e-9);
    EXPECT_EQ(endLabel->Tag().GetObjID(), 5u);
    auto *visual = dynamic_cast<PXMAxisArc *>(dec->GetChild(2));
    ASSERT_TRUE(visual);
    EXPECT_EQ(visual->GetPriority(), -1);
    EXPECT_EQ(visual->Tag().GetObjID(), 5u);

    // Segments: one visual per segment; BuildSegmentsWithLabel meshes them
    // into plain nodes and adds labels after.
    const std::vector<CRefPtr<vgx::CCurve2d>> segs{new vgx::CArc2d(CVec2d(0, 0), 10000.0, 0.0, 0.5),
                                                   new vgx::CArc2d(CVec2d(0, 0), 10000.0, 0.7, M_PI / 2)};
    CRefPtr<PXMAxisArcDec> segDec(new PXMAxisArcDec(nullptr, segs, arc, &s, 1));
    // The label mode can still be changed between construction and Build; 0 leaves just the two
    // segment visuals.
    segDec->SetLabelMode(0);
    segDec->Build();
    EXPECT_EQ(segDec->NumChildren(), 2);
    CRefPtr<PXMAxisArcDec> meshed(new PXMAxisArcDec(nullptr, arc, &s, 9, 1, true));
    meshed->BuildSegmentsWithLabel(L"C", segs);
    EXPECT_EQ(meshed->NumChildren(), 2); // mode 9: the segments, no label
    // The meshed segments carry priority -3, unlike the arc visual above, which has -1.
    EXPECT_EQ(meshed->GetChild(0)->GetPriority(), -3);
    // With mode 9 and the no-line flag this build brings neither a label nor a visual, so the
    // count stays at the two segments.
    meshed->BuildWithLabel(L"C");
    EXPECT_EQ(meshed->NumChildren(), 2);

    // Last in its list, or nobody at the level: null.
    CRefPtr<PXMAxisArcDec> other(new PXMAxisArcDec(nullptr, new vgx::CArc2d(CVec2d(0, 0), 12000.0, 0.0, M_PI / 2), &s, 3, 1, false));
    // The list holds plain pointers; the reference pointers above keep the decorations alive while
    // it is used.
    std::vector<PXMAxisLineDec *> list{dec.get(), other.get()};
    // One request is changed step by step, so a field keeps its value in the later calls until it
    // is set again.
    DimensionRequest r;
    // Index 1 is the last place in the list, so there is no candidate after it.
    r.fromIndex = 1;
    EXPECT_FALSE(other->CreateDimension(list, r));
    r.fromIndex = 0;
    // Both decorations have level 1, so a request for level 2 finds no candidate.
    r.level = 2;
    EXPECT_FALSE(dec->CreateDimension(list, r));
    r.level = 1;
    // Level and index fit again here, so the null result comes from the kind alone.
    r.kind = 5;
    EXPECT_FALSE(dec->CreateDimension(list, r));
    r.kind = 0;
    r.endMask = 2;
    // Kind 0 between two concentric arcs gives a linear dimension, not an arc one.
    EXPECT_TRUE(dynamic_cast<PXMAxisDimLineDec *>(dec->CreateDimension(list, r).get()));
}

TEST(RevitArcDecoration, ShortLeaderRestored)
{
    AxisDisplaySettings s;
    // Ends at (0, 10000) heading -x: the label stands out along -x.
    CRefPtr<PXMRevitArcAxisDec> dec(
        new PXMRevitArcAxisDec(new vgx::CArc2d(CVec2d(0, 0), 10000.0, 0.0, M_PI / 2), &s, L"R", 2, nullptr));
    dec->Tag().SetObjID(4242);
    dec->Build();
    // The build places the label with a shorter leader than the shared settings hold. The length
    // must be back at 4000 afterwards, or later labels made from the same settings would come out
    // short.
    EXPECT_DOUBLE_EQ(s.GetLeaderLength(), 4000);
    // The axis itself is child 0 and the label child 1.
    ASSERT_EQ(dec->NumChildren(), 2);
    EXPECT_EQ(dec->GetChild(0)->Tag().GetObjID(), 4242u);
    auto *label = dynamic_cast<PXMAxisLabel *>(dec->GetChild(1));
    ASSERT_TRUE(label);
    auto *leader = dynamic_cast<PXMStraightLine *>(label->GetChild(0));
    auto *circle = dynamic_cast<PXMLabelCircle *>(label->GetChild(1));
    // The leader runs 2400 from the arc's end at x 0, not the 4000 of the settings. The circle's
    // centre lies 1000 further out: -2400 - 1000 = -3400.
    EXPECT_NEAR(leader->GetEnd().x, -2400, 1e-6);
    EXPECT_NEAR(circle->GetCenter().x, -3400, 1e-6);
    EXPECT_NEAR(circle->GetCenter().y, 10000, 1e-6);
    CRefPtr<PXMRevitArcAxisDec> unnamed(
        new PXMRevitArcAxisDec(new vgx::CArc2d(CVec2d(0, 0), 10000.0, 0.0, M_PI / 2), &s, L"", 3, nullptr));
    unnamed->Build();
    // An empty name gives the axis without a label, even in mode 3.
    EXPECT_EQ(unnamed->NumChildren(), 1);
    // Checked again because the build without a label must leave the length alone as well.
    EXPECT_DOUBLE_EQ(s.GetLeaderLength(), 4000);
}

TEST(StraightDecoration, PartnerSkips)
{
    AxisDisplaySettings s;
    // Asking decoration at index 0; candidates after it. Each row: the
    // candidate's side, mode, level, whether paired (pair level), the
    // asking side, request kind and endMask, and whether it is the partner.
    struct Case {
        const char *name;
        int candSide, candMode, candLevel;
        int pairLevel; // -1 no pair
        // kind 0 asks for a linear dimension and 1 for an arc one; endMask 1 and 2 are bits
        // compared with the candidate's mode.
        int askSide, kind, endMask;
        bool already;
        bool partner;
    };
    // The end-bit rows show the rule best. Mode 2 and mask 1 share no bit (2 & 1 = 0), so a
    // candidate on the asked side is skipped, while one on side 3 is accepted for kind 0. For kind
    // 1 the bit is required on the other side too. The pair rows show that a paired mode 2
    // candidate is skipped on sides 0 and 2 but accepted on side 1.
    const Case cases[] = {
        {"plain match", 0, 1, 1, -1, 0, 0, 1, false, true},
        {"existing dimension", 0, 1, 1, -1, 0, 0, 1, true, false},
        {"level too low", 0, 1, 0, -1, 0, 0, 1, false, false},
        {"other side, pair below level", 1, 1, 1, 0, 0, 0, 1, false, false},
        {"other side, pair at level", 1, 1, 1, 1, 0, 0, 1, false, true},
        {"side 0, paired candidate mode 2", 0, 2, 1, 1, 0, 0, 2, false, false},
        {"side 2, paired candidate mode 2", 2, 2, 1, 1, 2, 0, 2, false, false},
        {"side 1, paired candidate mode 2", 1, 2, 1, 1, 1, 0, 2, false, true},
        {"mode without the end bit", 0, 2, 1, -1, 0, 0, 1, false, false},
        {"no end bit, other side than asked", 3, 2, 1, -1, 0, 0, 1, false, true},
        {"arc kind with end bit", 0, 3, 1, -1, 0, 1, 1, false, true},
        {"arc kind without end bit", 3, 2, 1, -1, 0, 1, 1, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeDirNet net;
        CRefPtr<PXMAxisStraightLineDec> me(new PXMAxisStraightLineDec(&net, line(0, 0, 0, 9000), &s, 3, 1, false, c.askSide));
        CRefPtr<PXMAxisStraightLineDec> cand(
            new PXMAxisStraightLineDec(&net, line(6000, 0, 6000, 9000), &s, c.candMode, c.candLevel, false, c.candSide));
        // Made in each row but attached only when the row has a pair level. The max turns the "no
        // pair" value -1 into a valid level.
        CRefPtr<PXMAxisStraightLineDec> pair(new PXMAxisStraightLineDec(&net, line(6000, 0, 6000, 9000), &s, 1,
                                                                        std::max(0, c.pairLevel), false, 1));
        if (c.pairLevel >= 0) cand->SetPairedDec(pair.get());
        if (c.already) {
            net.hasFirst = me.get();
            net.hasSecond = cand.get();
        }
        // The order matters: the search starts after the asking decoration, and the request leaves
        // its start index at the default.
        std::vector<PXMAxisLineDec *> list{me.get(), cand.get()};
        DimensionRequest r;
        r.kind = c.kind;
        r.endMask = c.endMask;
        r.dirSide = c.askSide;
        CRefPtr<PXMAxisDimDec> dim = me->CreateDimension(list, r);
        EXPECT_EQ(bool(dim), c.partner);
        if (dim && c.kind == 0) {
            // The asking decoration must come first and the one found second.
            EXPECT_EQ(dim->GetFirstLineDec(), me.get());
            EXPECT_EQ(dim->GetSecondLineDec(), cand.get());
            EXPECT_EQ(dim->GetEnd(), c.endMask);
        }
        if (dim && c.kind == 1) {
            // Kind 1 decides the type even though these two lines are parallel.
            EXPECT_TRUE(dynamic_cast<PXMAxisDimArcDec *>(dim.get()));
        }
    }
}

namespace {
struct DimParts {
    PXMDimText *text = nullptr;
    PXMStraightLine *line = nullptr;
    PXMDimLineExt *ticks = nullptr;
};
// Reads three neighbouring children as text, line and ticks. A dimension drawn at both ends holds
// two such groups, so the second is read with first = 3. A child of another type leaves its
// pointer null.
DimParts partsOf(const vgx::CGroupNode *dim, int first = 0)
{
    DimParts p;
    p.text = dynamic_cast<PXMDimText *>(dim->GetChild(first));
    p.line = dynamic_cast<PXMStraightLine *>(dim->GetChild(first + 1));
    p.ticks = dynamic_cast<PXMDimLineExt *>(dim->GetChild(first + 2));
    return p;
}
} // namespace

TEST(LinearDimension, RowsTextAndTicks)
{
    AxisDisplaySettings s;
    struct Case {
        double spacing;
        int level;
        const wchar_t *text;
    };
    // The last row shows the number format: six significant digits, with an exponent once the
    // value is too large for them, so 1234567.8 becomes 1.23457e+06.
    for (const Case &c : {Case{6000, 1, L"6000"}, Case{6000, 2, L"6000"}, Case{1234567.8, 1, L"1.23457e+06"}}) {
        SCOPED_TRACE(c.level);
        // Upper bay (side 0), end mask 1: the dimension stands at the ends.
        CRefPtr<PXMAxisStraightLineDec> a(new PXMAxisStraightLineDec(nullptr, line(0, 0, 0, 10000), &s, 3, 2, false, 0));
        CRefPtr<PXMAxisStraightLineDec> b(
            new PXMAxisStraightLineDec(nullptr, line(c.spacing, 0, c.spacing, 10000), &s, 3, 2, false, 0));
        CRefPtr<PXMAxisDimLineDec> dim(new PXMAxisDimLineDec(&s, 1));
        DimensionRequest r;
        r.level = c.level;
        r.endMask = 1;
        r.dirSide = 0;
        dim->BuildFromLineDecs(a.get(), b.get(), r);
        ASSERT_EQ(dim->NumChildren(), 3);
        const DimParts p = partsOf(dim.get());
        ASSERT_TRUE(p.text && p.line && p.ticks);
        // Rows are 1000 apart, counted outwards from the axis ends: level 1 lies at 11000 and
        // level 2 at 12000.
        const double rowY = 10000 + 1000.0 * c.level;
        EXPECT_NEAR(p.line->GetStart().y, rowY, 1e-6);
        EXPECT_NEAR(p.line->GetEnd().x, c.spacing, 1e-6);
        EXPECT_EQ(p.text->GetText(), c.text);
        EXPECT_NEAR(p.text->GetPosition().x, c.spacing / 2, 1e-6);
        // The text sits 300 beyond its row, on the side away from the axes.
        EXPECT_NEAR(p.text->GetPosition().y, rowY + 300, 1e-6);
        EXPECT_DOUBLE_EQ(p.text->GetCharSize(), 720);
        EXPECT_NEAR(p.text->GetDirection().x, 1, 1e-12);
        EXPECT_EQ(p.text->GetPriority(), -1);
        EXPECT_EQ(p.line->GetPriority(), -3);
        ASSERT_EQ(p.ticks->NumChildren(), 2);
        for (int i = 0; i < 2; ++i) {
            auto *t = dynamic_cast<PXMStraightLine *>(p.ticks->GetChild(i));
            ASSERT_TRUE(t);
            const CVec3d d = t->GetEnd() - t->GetStart();
            EXPECT_NEAR(d.Length(), 800, 1e-6);
            // Equal parts in x and y mean about 566 each for a tick of length 800.
            EXPECT_NEAR(std::fabs(d.x), std::fabs(d.y), 1e-6); // 45 degrees to the line
            EXPECT_EQ(t->Tag().GetObjID(), PXMDimText::kObjId);
        }
    }
}

TEST(LinearDimension, EachIsMadeWithTheLookOfItsOwnBuild)
{
    // Built in a row from two nets' settings: equal looks, another one, and
    // equal again; the settings change before the children are made.
    AxisDisplaySettings s, other;
    other.SetTickLength(1600);
    other.SetElevation(250);
    // Read before the settings change, since it is the length the first and third dimensions must
    // keep.
    const double tick = s.GetTickLength();
    CRefPtr<PXMAxisStraightLineDec> a(new PXMAxisStraightLineDec(nullptr, line(0, 0, 0, 10000), &s, 3, 2, false, 0));
    CRefPtr<PXMAxisStraightLineDec> b(new PXMAxisStraightLineDec(nullptr, line(6000, 0, 6000, 10000), &s, 3, 2, false, 0));
    DimensionRequest r;
    r.level = 1;
    r.endMask = 1;
    r.dirSide = 0;
    struct Built {
        const AxisDisplaySettings *settings;
        double tick, z;
        CRefPtr<PXMAxisDimLineDec> dim;
    };
    // Equal looks stand on both sides of a different one, so a look kept from the previous build
    // and reused without comparing would show up in the second or third.
    std::vector<Built> built = {{&s, tick, 0, nullptr}, {&other, 1600, 250, nullptr}, {&s, tick, 0, nullptr}};
    for (Built &e : built) {
        // The look comes from the settings given to the dimension; both decorations use s, even
        // for the dimension built with other.
        e.dim = new PXMAxisDimLineDec(e.settings, 1);
        e.dim->BuildFromLineDecs(a.get(), b.get(), r);
        // The children must still be pending here, otherwise changing the settings below would
        // prove nothing.
        ASSERT_TRUE(e.dim->HasDeferredChildren());
    }
    s.SetTickLength(tick * 2);
    other.SetTickLength(400);
    for (const Built &e : built) {
        // The stored look is read before the first NumChildren call and must still hold the values
        // from the time of the build.
        EXPECT_EQ(e.dim->DeferredLook().tickLength, e.tick);
        EXPECT_EQ(e.dim->DeferredLook().elevation, e.z);
        ASSERT_EQ(e.dim->NumChildren(), 3);
        const DimParts p = partsOf(e.dim.get());
        ASSERT_TRUE(p.text && p.ticks);
        EXPECT_EQ(p.text->GetPosition().z, e.z);
        ASSERT_EQ(p.ticks->NumChildren(), 2);
        auto *t = dynamic_cast<PXMStraightLine *>(p.ticks->GetChild(0));
        ASSERT_TRUE(t);
        // The finished ticks must follow the stored look: for the first dimension tick, and not
        // the doubled length now in s.
        EXPECT_NEAR((t->GetEnd() - t->GetStart()).Length(), e.tick, 1e-6);
    }
    EXPECT_EQ(s.GetTickLength(), tick * 2); // the settings are as they were set
    EXPECT_EQ(other.GetTickLength(), 400);
}

TEST(LinearDimension, EndsSidesAndReadingDirection)
{
    AxisDisplaySettings s;
    // Right to left pair: the text still reads left to right.
    struct Case {
        int endMask, side;
        double rowY;
    };
    // On sides 0 and 3 mask 1 means the curve's end and mask 2 its start; on sides 1 and 2 it is
    // the other way round. The row then lies 1000 outside that end, at 11000 or -1000.
    for (const Case &c : {Case{1, 0, 11000}, Case{1, 3, 11000}, Case{1, 1, -1000}, Case{1, 2, -1000},
                          Case{2, 0, -1000}, Case{2, 3, -1000}, Case{2, 1, 11000}, Case{2, 2, 11000}}) {
        SCOPED_TRACE(testing::Message() << c.endMask << "/" << c.side);
        // The first axis is at x 6000 and the second at x 0, so the measured direction is -x and
        // the text has to be turned.
        CRefPtr<PXMAxisStraightLineDec> a(new PXMAxisStraightLineDec(nullptr, line(6000, 0, 6000, 10000), &s, 3, 1, false, c.side));
        CRefPtr<PXMAxisStraightLineDec> b(new PXMAxisStraightLineDec(nullptr, line(0, 0, 0, 10000), &s, 3, 1, false, c.side));
        CRefPtr<PXMAxisDimLineDec> dim(new PXMAxisDimLineDec(&s, c.endMask));
        DimensionRequest r;
        r.endMask = c.endMask;
        r.dirSide = c.side;
        dim->BuildFromLineDecs(a.get(), b.get(), r);
        const DimParts p = partsOf(dim.get());
        ASSERT_TRUE(p.text && p.line);
        EXPECT_NEAR(p.line->GetStart().y, c.rowY, 1e-6);
        EXPECT_GT(p.text->GetDirection().x, 0.99);
    }
    // Mask 4 contains neither end bit, so nothing is built; that the same axis is passed twice
    // plays no part in it.
    CRefPtr<PXMAxisDimLineDec> none(new PXMAxisDimLineDec(&s, 4));
    DimensionRequest r;
    r.endMask = 4;
    CRefPtr<PXMAxisStraightLineDec> a(new PXMAxisStraightLineDec(nullptr, line(0, 0, 0, 1), &s, 3, 1, false, 0));
    none->BuildFromLineDecs(a.get(), a.get(), r);
    EXPECT_EQ(none->NumChildren(), 0);

    // From curves: end 3 with ends-of-3 3 (two), 2 (one), 4 (none).
    struct Ends {
        int f, children;
    };
    for (const Ends &e : {Ends{3, 6}, Ends{2, 3}, Ends{4, 0}}) {
        CRefPtr<PXMAxisDimLineDec> dim(new PXMAxisDimLineDec(&s, 3));
        // After the curves come level, side, end and the choice of ends that counts when end is 3.
        // A dimension adds three children per end, so six mean both ends.
        dim->BuildFromCurves(line(0, 0, 0, 10000), line(6000, 0, 6000, 10000), 1, 0, 3, e.f);
        EXPECT_EQ(dim->NumChildren(), e.children) << e.f;
        EXPECT_EQ(dim->GetLevel(), 1);
        if (e.children == 6) {
            EXPECT_NEAR(partsOf(dim.get(), 0).line->GetStart().y, 11000, 1e-6);
            EXPECT_NEAR(partsOf(dim.get(), 3).line->GetStart().y, -1000, 1e-6);
        }
    }
    // From curves, end 2 on side 2: reading along x whatever the pair.
    CRefPtr<PXMAxisDimLineDec> side2(new PXMAxisDimLineDec(&s, 2));
    // The axes run along x and lie 6000 apart in y, so the text does not follow the measured
    // direction. The row stands at x 10000 + 1000.
    side2->BuildFromCurves(line(0, 0, 10000, 0), line(0, 6000, 10000, 6000), 1, 2, 2, 0);
    ASSERT_EQ(side2->NumChildren(), 3);
    EXPECT_NEAR(partsOf(side2.get()).text->GetDirection().x, 1, 1e-12);
    EXPECT_NEAR(partsOf(side2.get()).line->GetStart().x, 11000, 1e-6);
    // Between decorations, end 1 on side 1: reading along x.
    CRefPtr<PXMAxisStraightLineDec> p(new PXMAxisStraightLineDec(nullptr, line(0, 0, 0, 10000), &s, 3, 1, false, 1));
    CRefPtr<PXMAxisStraightLineDec> q(new PXMAxisStraightLineDec(nullptr, line(5000, 0, 5000, 10000), &s, 3, 1, false, 1));
    CRefPtr<PXMAxisDimLineDec> between(new PXMAxisDimLineDec(&s, 1));
    // Level 2 at the start of the axes gives the row y -2 * 1000. The pair runs from x 5000 to x
    // 0, and the text is still the positive distance.
    between->BuildBetweenLineDecs(q.get(), p.get(), 2, 1, 1);
    ASSERT_EQ(between->NumChildren(), 3);
    EXPECT_NEAR(partsOf(between.get()).line->GetStart().y, -2000, 1e-6);
    EXPECT_EQ(partsOf(between.get()).text->GetText(), L"5000");
}

TEST(AngleDimension, RadialAxesAndSingleArcs)
{
    AxisDisplaySettings s;
    const double R = 10000;
    struct Case {
        double degrees;
        const wchar_t *text;
        double textAngle;
    };
    // The angle runs counter-clockwise from the first axis to the second and is not reduced to the
    // smaller one: 210 stays 210 and is not shown as 150. The text stands at half the angle, 105.
    for (const Case &c : {Case{30, L"30\u00B0", 15}, Case{210, L"210\u00B0", 105}}) {
        SCOPED_TRACE(c.degrees);
        const double a = c.degrees * M_PI / 180;
        // Both axes start at the origin, which makes it the centre of the dimension arc.
        CRefPtr<PXMAxisStraightLineDec> d1(new PXMAxisStraightLineDec(nullptr, line(0, 0, R, 0), &s, 3, 1, false, 0));
        CRefPtr<PXMAxisStraightLineDec> d2(
            new PXMAxisStraightLineDec(nullptr, line(0, 0, R * std::cos(a), R * std::sin(a)), &s, 3, 1, false, 0));
        CRefPtr<PXMAxisDimArcDec> dim(new PXMAxisDimArcDec(&s, 0));
        DimensionRequest r;
        r.kind = 1;
        r.endMask = 2;
        dim->BuildFromLineDecs(d1.get(), d2.get(), r);
        ASSERT_EQ(dim->NumChildren(), 3);
        // Here the text is child 0 and the arc child 1; the dimensions of a single arc further
        // down have the text at index 1.
        auto *text = dynamic_cast<PXMDimText *>(dim->GetChild(0));
        auto *arc = dynamic_cast<PXMArcLine *>(dim->GetChild(1));
        ASSERT_TRUE(text && arc);
        EXPECT_EQ(text->GetText(), c.text);
        const CVec3d t = text->GetPosition();
        // The axis length plus one row of 1000, plus the text distance of 300.
        EXPECT_NEAR(std::hypot(t.x, t.y), R + 1000 + 300, 1e-6);
        EXPECT_NEAR(std::atan2(t.y, t.x) * 180 / M_PI, c.textAngle, 1e-6);
        EXPECT_EQ(arc->GetPriority(), -1);
        // The arc starts on the second axis: for 30 degrees at x 11000 * cos 30, about 9526.
        EXPECT_NEAR(arc->GetStart().x, (R + 1000) * std::cos(a), 1e-6);
    }
    // One arc: the swept angle in whole degrees, or null for a line.
    struct ArcCase {
        double sweep;
        const wchar_t *text;
    };
    // 44.6 shows the rounding to whole degrees, and 270 that a sweep over 180 is kept.
    for (const ArcCase &c : {ArcCase{90, L"90\u00B0"}, ArcCase{44.6, L"45\u00B0"}, ArcCase{270, L"270\u00B0"}}) {
        CRefPtr<PXMAxisDimArcDec> dim =
            s.BuildArcAngleDimension(new vgx::CArc2d(CVec2d(0, 0), 5000.0, 0.0, c.sweep * M_PI / 180), 0);
        ASSERT_TRUE(dim);
        ASSERT_EQ(dim->NumChildren(), 3);
        auto *text = dynamic_cast<PXMDimText *>(dim->GetChild(1));
        ASSERT_TRUE(text);
        EXPECT_EQ(text->GetText(), c.text);
        if (c.sweep == 90) {
            // The middle of a quarter arc lies at 45 degrees, and the text 300 outside the radius
            // of 5000. The direction checked next runs against the arc's travel, so that the text
            // reads left to right.
            EXPECT_NEAR(text->GetPosition().x, 5300 * std::sqrt(0.5), 1e-6);
            EXPECT_NEAR(text->GetDirection().x, std::sqrt(0.5), 1e-9);
            EXPECT_NEAR(text->GetDirection().y, -std::sqrt(0.5), 1e-9);
        }
        EXPECT_EQ(dim->GetPriority(), -1);
    }
    // A straight line has no sweep to measure, so the result is null.
    EXPECT_FALSE(s.BuildArcAngleDimension(line(0, 0, 1, 1), 0));
    // Text and text position are given here and must be taken as they are; 500 is the offset of
    // the dimension arc from the measured one.
    CRefPtr<PXMAxisDimArcDec> given =
        s.BuildArcDimension(new vgx::CArc2d(CVec2d(0, 0), 5000.0, 0.0, M_PI / 2), CVec2d(7, 8), 500, std::wstring(L"R5"));
    auto *text = dynamic_cast<PXMDimText *>(given->GetChild(1));
    EXPECT_EQ(text->GetText(), L"R5");
    EXPECT_NEAR(text->GetPosition().x, 7, 1e-9);
    const auto &v = renderableOf(given->GetChild(0))->GetVertexArray();
    ASSERT_FALSE(v.empty());
    // Offset to the left of travel: inwards on a counter-clockwise arc.
    EXPECT_NEAR(std::hypot(v[0].x, v[0].y), 4500, 1.0);
}
