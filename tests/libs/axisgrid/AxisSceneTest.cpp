// Scene nodes of the axis grid: settings and shared states, line visuals,
// the axis node, decoration defaults, labels and the texts of numbers.
#include "AxisDisplaySettings.h"
#include "AxisNode.h"
#include "AxisNumberText.h"
#include "AxisRenderStates.h"
#include "AxisRenderable.h"
#include "AxisVisualNode.h"
#include "PXMArcLine.h"
#include "PXMAuxAxis.h"
#include "PXMAxisArc.h"
#include "PXMAxisLabel.h"
#include "PXMAxisStraightLine.h"
#include "PXMDimText.h"
#include "PXMLabelCircle.h"
#include "PXMStraightLine.h"

#include <vgx/CArc2d.h>
#include <vgx/CLine2d.h>
#include <vgx/CPrimitiveRenderable.h>
#include <vgx/CStateSet.h>
#include <vgx/RaySceneQueryResult.h>

#include <gtest/gtest.h>

#include <QString>

#include <cmath>
#include <vector>

using vgx::CRefPtr;
using vgx::CVec2d;
using vgx::CVec3d;
using vgx::CVec3f;

namespace {

// Restores the library-wide values a test changes.
struct LibraryValues {
    // Both values are read when the object is made, so it has to be declared before the test
    // changes either of them.
    double scale = getDisplayScale();
    uint8_t onTop = getAlwaysOnTopFlag();
    // Runs on each way out of the test, also when a failed ASSERT returns early, so a changed
    // scale or flag doesn't leak into tests that expect the defaults.
    ~LibraryValues()
    {
        setDisplayScale(scale);
        setAlwaysOnTopFlag(onTop);
    }
};

// Gives null both for a node without renderables and for a first renderable of another type.
// Asking for the count comes first, so index 0 is not touched on an empty node.
vgx::CPrimitiveRenderable *firstRenderable(const vgx::CVisualNode *n)
{
    return n->GetRenderableCount() ? dynamic_cast<vgx::CPrimitiveRenderable *>(n->GetRenderable(0)) : nullptr;
}

// The default tolerance allows for single-precision vertices: between 4096 and 8192 neighbouring
// floats lie about 0.0005 apart, so 0.01 covers rounding but not a misplaced point.
void expectPoint(const CVec3f &p, double x, double y, double z, double tol = 1e-2)
{
    EXPECT_NEAR(p.x, x, tol);
    EXPECT_NEAR(p.y, y, tol);
    EXPECT_NEAR(p.z, z, tol);
}

} // namespace

// Halving the scale from 2 to 1 halves text height, circle radius and tick length (900 to 450,
// 1000 to 500, 800 to 400). The leader length, row spacing, mesh limits and text gap are expected
// to stay the same at both scales.
TEST(AxisSettings, ScaledSizesAndDefaults)
{
    LibraryValues keep;
    struct Case {
        double scale, text, radius, tick;
    };
    for (const Case &c : {Case{2, 900, 1000, 800}, Case{1, 450, 500, 400}}) {
        SCOPED_TRACE(c.scale);
        // The scale is set before the settings object is made, so each round starts from fresh
        // settings under its own scale.
        setDisplayScale(c.scale);
        const AxisDisplaySettings s;
        EXPECT_DOUBLE_EQ(s.GetTextHeight(), c.text);
        EXPECT_DOUBLE_EQ(s.GetCircleRadius(), c.radius);
        EXPECT_DOUBLE_EQ(s.GetTickLength(), c.tick);
        EXPECT_DOUBLE_EQ(s.GetLeaderLength(), 4000);
        EXPECT_DOUBLE_EQ(s.GetDimRowSpacing(), 1000);
        EXPECT_DOUBLE_EQ(s.GetMeshLength(), 100);
        // The mesh angle is in radians: pi / 60 is 3 degrees.
        EXPECT_NEAR(s.GetMeshAngle(), M_PI / 60, 1e-15);
        EXPECT_DOUBLE_EQ(s.GetArcTextGap(), 300);
        EXPECT_DOUBLE_EQ(s.GetElevation(), 0);
        EXPECT_EQ(s.GetAxisColor(), vgx::CColor::Red);
        EXPECT_EQ(s.GetLineColor(), vgx::CColor::Green);
        EXPECT_EQ(s.GetTextColor(), vgx::CColor::White);
        EXPECT_EQ(s.GetAuxAxisColor(), vgx::CColor(128, 0, 0, 0));
    }
    // No simhei.ttf beside the test program: the text layer's fallback face.
    EXPECT_TRUE(AxisDisplaySettings::DefaultFontPath().empty());
}

// Reads the library-wide values without setting them first, so it holds only while tests that
// change them put them back, as LibraryValues does.
TEST(AxisSettings, LibraryDefaultsAndSharedStateSets)
{
    EXPECT_DOUBLE_EQ(getDisplayScale(), 2.0);
    EXPECT_EQ(getAlwaysOnTopFlag(), 0);
    // The references are held for the whole test, so the pointer comparisons below are between
    // live objects. Asking again with the same argument must give the identical set, not an equal
    // copy.
    CRefPtr<vgx::CStateSet> depth = getLineStateSet(false);
    CRefPtr<vgx::CStateSet> top = getLineStateSet(true);
    ASSERT_TRUE(depth && top);
    EXPECT_NE(depth.get(), top.get());
    EXPECT_EQ(getLineStateSet(true).get(), top.get());
    EXPECT_EQ(getLineStateSet(false).get(), depth.get());
    struct Row {
        vgx::CStateSet *set;
        int func;
    };
    // Depth test and depth write stay on in both sets; of the properties checked here, only the
    // depth function tells on-top lines (7) from depth-tested ones (1).
    for (const Row &r : {Row{top.get(), 7}, Row{depth.get(), 1}}) {
        EXPECT_EQ(r.set->GetDepthTestFunction(), r.func);
        EXPECT_TRUE(r.set->IsDepthTestEnabled());
        EXPECT_TRUE(r.set->IsDepthWriteEnabled());
        EXPECT_FALSE(r.set->IsLightingEnabled());
        EXPECT_FALSE(r.set->IsClipPlanesEnabled());
        EXPECT_TRUE(r.set->IsLightModelTwoSided());
        EXPECT_EQ(r.set->GetFaceMode(), 2);
        EXPECT_FLOAT_EQ(r.set->GetLineWidth(), 1.0f);
    }
    // Overlay (false) and depth-tested (true) sets of the axis nodes.
    CRefPtr<vgx::CStateSet> overlay = getAxisNodeStateSet(false), tested = getAxisNodeStateSet(true);
    // The argument runs the other way round from getLineStateSet: there true asks for the on-top
    // set, here true asks for the depth-tested one. The overlay set also turns the depth test off,
    // which the on-top line set does not.
    EXPECT_FALSE(overlay->IsDepthTestEnabled());
    EXPECT_EQ(overlay->GetDepthTestFunction(), 7);
    EXPECT_TRUE(tested->IsDepthTestEnabled());
    EXPECT_EQ(getAxisNodeStateSet(false).get(), overlay.get());
}

TEST(LineVisuals, VerticesColoursAndStates)
{
    // Needed because the on-top flag is switched on near the end of this test.
    LibraryValues keep;
    AxisDisplaySettings s;
    // The axis curves are 2D, so the z of their vertices has to come from this setting.
    s.SetElevation(3000);

    CRefPtr<PXMAxisStraightLine> straight(
        new PXMAxisStraightLine(nullptr, new vgx::CLine2d(CVec2d(0, 0), CVec2d(6000, 0)), &s));
    straight->BuildRenderable(s.GetAxisColor());
    auto *r = firstRenderable(straight.get());
    ASSERT_TRUE(r);
    ASSERT_EQ(r->GetVertexArray().size(), 2u);
    expectPoint(r->GetVertexArray()[0], 0, 0, 3000);
    expectPoint(r->GetVertexArray()[1], 6000, 0, 3000);
    EXPECT_EQ(r->GetColorArray(), std::vector<vgx::CColor>(2, vgx::CColor::Red));
    EXPECT_EQ(r->GetPrimitiveType(), vgx::PRIM_LINES);
    EXPECT_DOUBLE_EQ(straight->GetElevation(), 3000);
    EXPECT_TRUE(straight->GetCurve());
    // Compares pointers: a line built while the on-top flag is 0 must use the shared depth-tested
    // set itself.
    EXPECT_EQ(r->GetStateSet(), getLineStateSet(false).get());

    // Arc visual: pairs on the circle at the elevation, under both limits.
    CRefPtr<PXMAxisArc> arc(new PXMAxisArc(nullptr, new vgx::CArc2d(CVec2d(0, 0), 8000.0, 0.0, M_PI / 2), &s));
    arc->BuildRenderable(vgx::CColor::Blue);
    // The arc node reports elevation 0 although its vertices are expected at z 3000 below, whereas
    // the straight axis above reports the 3000 of the settings.
    EXPECT_DOUBLE_EQ(arc->GetElevation(), 0);
    r = firstRenderable(arc.get());
    ASSERT_TRUE(r);
    const auto &v = r->GetVertexArray();
    // The arc is 8000 * pi / 2, about 12566 long. At 100 per piece that takes 126 pieces, while
    // the 3 degree limit alone would need just 30, so the length limit decides here. Each piece
    // stores two vertices of its own.
    ASSERT_GE(v.size(), 2u * 126);
    ASSERT_EQ(v.size() % 2, 0u);
    for (size_t i = 0; i < v.size(); i += 2) {
        const double chord = (v[i + 1] - v[i]).Length();
        EXPECT_LE(chord, s.GetMeshLength() + 1e-2);
        // Recovers a piece's angle from its chord: half the chord over the radius is the sine of
        // half the angle, hence the division by 2 * 8000. A chord of 100 gives about 0.0125 rad,
        // well under the limit of about 0.0524.
        EXPECT_LE(2 * std::asin(chord / 16000), s.GetMeshAngle() + 1e-6);
        EXPECT_NEAR(std::hypot(v[i].x, v[i].y), 8000, 1e-2);
        EXPECT_FLOAT_EQ(v[i].z, 3000.0f);
    }
    EXPECT_EQ(r->GetColorArray().front(), vgx::CColor::Blue);

    // Plain lines: stored points keep their own z; given points win.
    CRefPtr<PXMStraightLine> line(new PXMStraightLine(CVec3d(1, 2, 3), CVec3d(4, 5, 6), &s));
    // The 3000 elevation is still set on the shared settings, yet these vertices must keep z 3 and
    // 6. Without a colour argument the line colour is used, not the axis colour.
    line->BuildRenderable();
    expectPoint(firstRenderable(line.get())->GetVertexArray()[0], 1, 2, 3);
    expectPoint(firstRenderable(line.get())->GetVertexArray()[1], 4, 5, 6);
    EXPECT_EQ(firstRenderable(line.get())->GetColorArray()[0], vgx::CColor::Green);
    CRefPtr<PXMStraightLine> given(new PXMStraightLine(CVec3d(1, 2, 3), CVec3d(4, 5, 6), &s));
    // The point passed in replaces the start only; the end is still the stored one.
    given->BuildRenderable(CVec3d(7, 8, 9));
    expectPoint(firstRenderable(given.get())->GetVertexArray()[0], 7, 8, 9);
    expectPoint(firstRenderable(given.get())->GetVertexArray()[1], 4, 5, 6);

    // Arc line: sense 1 counter-clockwise through (0, 1000), else clockwise.
    for (int sense : {1, 0}) {
        // The two points lie opposite each other on the circle, so both ways round are equally
        // long and the sense alone decides which half is drawn.
        CRefPtr<PXMArcLine> a(new PXMArcLine(CVec3d(1000, 0, 0), CVec3d(-1000, 0, 0), &s));
        a->SetSense(sense);
        a->BuildRenderable();
        const auto &av = firstRenderable(a.get())->GetVertexArray();
        ASSERT_FALSE(av.empty());
        // The middle vertex stands in for the top or bottom of the half circle. It may sit
        // slightly off the exact middle, so 900 of the 1000 radius is enough to tell the halves
        // apart.
        const CVec3f mid = av[av.size() / 2];
        EXPECT_GT(sense == 1 ? mid.y : -mid.y, 900) << sense;
    }

    // Made while the on-top flag is set: one state set for all of them.
    setAlwaysOnTopFlag(1);
    // Constructed and built after the flag was set, so the check holds whichever of the two steps
    // reads it.
    CRefPtr<PXMAxisStraightLine> topLine(
        new PXMAxisStraightLine(nullptr, new vgx::CLine2d(CVec2d(0, 0), CVec2d(1, 0)), &s));
    topLine->BuildRenderable(vgx::CColor::Red);
    CRefPtr<PXMAxisLabel> label(new PXMAxisLabel(CVec3d(0, 0, 0), CVec3d(1, 0, 0)));
    label->Build(&s, L"A");
    ASSERT_EQ(label->NumChildren(), 3);
    vgx::CStateSet *top = getLineStateSet(true).get();
    EXPECT_EQ(firstRenderable(topLine.get())->GetStateSet(), top);
    EXPECT_EQ(firstRenderable(static_cast<vgx::CVisualNode *>(label->GetChild(0)))->GetStateSet(), top);
    EXPECT_EQ(firstRenderable(static_cast<vgx::CVisualNode *>(label->GetChild(1)))->GetStateSet(), top);
    // The leader carries the shared set on the node as well as on its renderable.
    EXPECT_EQ(label->GetChild(0)->GetNodeStateSet(), top);
}

TEST(LineVisuals, EmptyCurveGivesEmptyRenderable)
{
    AxisDisplaySettings s;
    // Both points are the same, so there is nothing to draw. The build must still add its one
    // renderable, with no vertices, so that code fetching the first renderable finds one.
    CRefPtr<PXMAxisArc> arc(new PXMAxisArc(nullptr, new vgx::CArc2d(CVec2d(5, 5), CVec2d(5, 5), 1.0), &s));
    arc->BuildRenderable(vgx::CColor::Red);
    ASSERT_EQ(arc->GetRenderableCount(), 1);
    EXPECT_TRUE(firstRenderable(arc.get())->GetVertexArray().empty());
}

namespace {
// A net with one curve under every ray.
class OneCurveNet : public AxisNode {
public:
    OneCurveNet() : AxisNode(1.0) {}
    vgx::CRefPtr<vgx::CCurve2d> curve{new vgx::CLine2d(CVec2d(0, 0), CVec2d(1000, 0))};
    // Ignores the ray and reports a hit at parameter 250 on the curve. Whether a result appears in
    // the ray test therefore depends on the visual node's own checks, not on this answer.
    bool IntersectRay(const vgx::CRay3f &, float, double, std::vector<AxisRayHit> &hits) override
    {
        hits.push_back({curve, 250});
        return true;
    }
};

// Makes a red line from x 0 to 1000, flat in y and z, tied to the given owner, which may be null.
// It doesn't add the node to the owner; the caller does that.
CRefPtr<AxisVisualNode> axisVisual(AxisNode *owner)
{
    CRefPtr<AxisVisualNode> v(new AxisVisualNode(owner));
    CRefPtr<AxisRenderable> r(new AxisRenderable);
    r->SetVertexArray({CVec3f(0, 0, 0), CVec3f(1000, 0, 0)});
    r->SetColorArray({vgx::CColor::Red, vgx::CColor::Red});
    r->SetPrimitiveType(vgx::PRIM_LINES);
    v->AddRenderable(r.get());
    return v;
}
} // namespace

TEST(AxisNodeTest, DefaultsOnTopListsAndColour)
{
    CRefPtr<AxisNode> net(new AxisNode(1.0));
    EXPECT_EQ(net->GetNetType(), 4);
    std::vector<AxisRayHit> hits;
    // The base class finds nothing by itself; a net that can be hit has to override this, as
    // OneCurveNet does.
    EXPECT_FALSE(net->IntersectRay(vgx::CRay3f({0, 0, 10}, {0, 0, -10}), 1, 0, hits));
    EXPECT_TRUE(hits.empty());
    EXPECT_FLOAT_EQ(net->GetTextSize(), 0.0f);
    EXPECT_TRUE(net->AreChildrenVisible());
    EXPECT_FALSE(net->IsShowHidden());
    EXPECT_DOUBLE_EQ(net->GetValue(), 1.0);

    // Switching on and off replaces the depth function of the net's own state set, 7 for on top
    // and 1 for depth-tested, and must work in both directions.
    net->SetAlwaysOnTop(true);
    EXPECT_EQ(net->GetNodeStateSet()->GetDepthTestFunction(), 7);
    net->SetAlwaysOnTop(false);
    EXPECT_EQ(net->GetNodeStateSet()->GetDepthTestFunction(), 1);

    CRefPtr<AxisVisualNode> visual = axisVisual(net.get());
    // Null settings are enough because these two lines are never built; they only serve as
    // children to hide and remove.
    CRefPtr<PXMStraightLine> other(new PXMStraightLine(CVec3d(0, 0, 0), CVec3d(1, 0, 0), nullptr));
    CRefPtr<PXMStraightLine> second(new PXMStraightLine(CVec3d(0, 0, 0), CVec3d(1, 0, 0), nullptr));
    net->AddChild(visual.get());
    net->AddChild(other.get());
    net->AddChild(second.get());
    // Entering a node in a list is separate from adding it as a child. Both are done here because
    // RemoveListedChildren is expected to take the node out of the net and out of its list.
    net->FirstList().push_back(other.get());
    net->SecondList().push_back(second.get());

    // An equal colour changes nothing; another recolours every vertex.
    auto *r = static_cast<vgx::CPrimitiveRenderable *>(visual->GetRenderable(0));
    // A default colour equals the net's starting colour, so the call stops there and the vertices
    // stay red, even though red differs from the colour passed.
    net->SetColor(vgx::CColor());
    EXPECT_EQ(r->GetColorArray()[0], vgx::CColor::Red);
    net->SetColor(vgx::CColor::Yellow);
    EXPECT_EQ(r->GetColorArray(), std::vector<vgx::CColor>(2, vgx::CColor::Yellow));

    // Hides the plain lines but leaves the axis visual showing.
    net->SetChildrenVisible(false);
    EXPECT_TRUE(visual->IsVisible());
    EXPECT_FALSE(other->IsVisible());
    net->SetChildrenVisible(true);
    EXPECT_TRUE(other->IsVisible());

    // The argument selects a list: 5 matches none and removes nothing, 1 empties the second list
    // and 2 the first. After the call with 1, the axis visual is child 0 and the first list's line
    // is still child 1.
    net->RemoveListedChildren(5);
    EXPECT_EQ(net->NumChildren(), 3);
    EXPECT_EQ(net->FirstList().size(), 1u);
    net->RemoveListedChildren(1);
    EXPECT_EQ(net->NumChildren(), 2);
    EXPECT_TRUE(net->SecondList().empty());
    EXPECT_EQ(net->IndexOf(other.get()), 1);
    net->RemoveListedChildren(2);
    EXPECT_EQ(net->NumChildren(), 1);
    EXPECT_TRUE(net->FirstList().empty());
}

TEST(AxisNodeTest, ShowHiddenAddsAndRemovesRefNodes)
{
    CRefPtr<AxisNode> net(new AxisNode(1.0));
    // Set before the hidden lines are shown, since the reference nodes take the net's colour as
    // their ambient colour when they are made.
    net->SetColor(vgx::CColor::Orange);
    net->AddChild(axisVisual(net.get()).get());
    net->AddChild(axisVisual(net.get()).get());
    net->SetShowHidden(true);
    // One reference node per axis visual is appended behind the originals in the same order, so
    // child 2 refers to child 0 and child 3 to child 1.
    ASSERT_EQ(net->NumChildren(), 4);
    for (int i = 2; i < 4; ++i) {
        auto *ref = dynamic_cast<vgx::CRefVisualNode *>(net->GetChild(i));
        ASSERT_TRUE(ref);
        EXPECT_EQ(ref->GetSource(), net->GetChild(i - 2));
        const vgx::CStateSet *s = ref->GetNodeStateSet();
        EXPECT_TRUE(s->IsDepthTestEnabled());
        EXPECT_EQ(s->GetDepthTestFunction(), 4);
        EXPECT_EQ(s->GetLineStippleFactor(), 1);
        // The pattern has its ten low bits set and six clear, giving a long dash and a shorter
        // gap.
        EXPECT_EQ(s->GetLineStipplePattern(), 0x03FF);
        EXPECT_EQ(s->GetAmbient(), vgx::CColor::Orange);
    }
    net->SetShowHidden(true); // equal: nothing
    EXPECT_EQ(net->NumChildren(), 4);
    // Reference nodes already present must follow a later colour change without being hidden and
    // shown again.
    net->SetColor(vgx::CColor::Purple);
    EXPECT_EQ(net->GetChild(3)->GetNodeStateSet()->GetAmbient(), vgx::CColor::Purple);
    net->SetShowHidden(false);
    EXPECT_EQ(net->NumChildren(), 2);
}

TEST(AxisNodeTest, RayQueryThroughTheOwner)
{
    CRefPtr<OneCurveNet> net(new OneCurveNet);
    // The curve is 2D, so the z of a reported hit comes from this value, not from the line's
    // vertices at z 0.
    net->SetHitElevation(50);
    CRefPtr<AxisVisualNode> visual = axisVisual(net.get());
    net->AddChild(visual.get());
    std::vector<vgx::RaySceneQueryResult> results;
    // A ray far beside the box: no result, the owner is not asked.
    EXPECT_FALSE(visual->RayQuery(vgx::CRay3f({5000, 5000, 100}, {5000, 5000, -100}), results, 1, 0));
    EXPECT_TRUE(results.empty());
    // Returns false although a result is added, so the results list has to be checked, not the
    // return value.
    EXPECT_FALSE(visual->RayQuery(vgx::CRay3f({250, 0, 100}, {250, 0, -100}), results, 1, 0));
    ASSERT_EQ(results.size(), 1u);
    // Parameter 250 on the line from (0, 0) along x gives (250, 0), and the hit elevation adds z
    // 50. The ray starts at z 100, which makes the distance 100 - 50 = 50.
    expectPoint(results[0].point, 250, 0, 50);
    EXPECT_NEAR(results[0].distance, 50, 1e-3);
    EXPECT_EQ(results[0].node, visual.get());
    EXPECT_DOUBLE_EQ(results[0].weight, 1.0);
    // Without an owner.
    CRefPtr<AxisVisualNode> orphan = axisVisual(nullptr);
    EXPECT_FALSE(orphan->RayQuery(vgx::CRay3f({250, 0, 100}, {250, 0, -100}), results, 1, 0));
    // The list still holds the hit from before: a visual without an owner neither adds a result
    // nor clears what is there.
    EXPECT_EQ(results.size(), 1u);
}

TEST(AxisNodeTest, BoxClipping)
{
    const vgx::CBox3f box(CVec3f(0, 0, 0), CVec3f(10, 10, 10));
    struct Case {
        CVec3f a, b;
        float tol;
        bool meets;
    };
    // The tolerance widens the box: with 0.5 the top side reaches y 10.5, so a segment at 10.4
    // meets it and one at 11 does not. The last two cases are a segment that ends before the box
    // and one lying wholly inside.
    const Case cases[] = {
        {{-5, 5, 5}, {15, 5, 5}, 0, true},
        {{-5, 11, 5}, {15, 11, 5}, 0.5f, false},
        {{-5, 10.4f, 5}, {15, 10.4f, 5}, 0.5f, true},
        {{-5, -5, -5}, {-1, -1, -1}, 0, false},
        {{5, 5, 5}, {6, 6, 6}, 0, true},
    };
    for (const Case &c : cases) {
        // Clipping moves the end points in place, so it works on copies of the constant cases.
        CVec3f a = c.a, b = c.b;
        EXPECT_EQ(clipSegmentToBox(a, b, box, c.tol, true), c.meets);
    }
    // Running from x -5 to 15, the segment is cut to the box sides at x 0 and 10.
    CVec3f a(-5, 5, 5), b(15, 5, 5);
    ASSERT_TRUE(clipSegmentToBox(a, b, box, 0, true));
    expectPoint(a, 0, 5, 5, 1e-4);
    expectPoint(b, 10, 5, 5, 1e-4);
}

TEST(AxisNodeTest, TextSizeStartsDefined)
{
    CRefPtr<AxisNode> net(new AxisNode(1.0));
    // The text starts at size 12 while the net's own size starts at 0. The net doesn't take over a
    // child's size, which is why setting 0 counts as no change.
    CRefPtr<vgx::CVectorText2D> text(new vgx::CVectorText2D({0, 0, 0}, {0, 0, 0}, "A", "", 12));
    net->AddChild(text.get());
    net->SetTextSize(0); // equal to the start value: untouched
    EXPECT_FLOAT_EQ(text->GetSize(), 12);
    net->SetTextSize(20);
    EXPECT_FLOAT_EQ(text->GetSize(), 20);
    EXPECT_FLOAT_EQ(net->GetTextSize(), 20);
}

namespace {
// Adds nothing of its own, so the values read below are the defaults of the base class.
class BareAux : public PXMAuxAxis {};
} // namespace

TEST(Decorations, AuxiliaryAxisDefaultsAndEndLabels)
{
    CRefPtr<BareAux> aux(new BareAux);
    EXPECT_EQ(aux->GetDirSide(), 5);
    EXPECT_EQ(aux->GetLabelMode(), 4);
    EXPECT_EQ(aux->GetIndex(), -1);
    EXPECT_EQ(aux->GetAuxType(), 13);
    EXPECT_FALSE(aux->GetCurve());
    EXPECT_FALSE(aux->GetPairedDec());
    EXPECT_FALSE(aux->GetStyle());
    EXPECT_FALSE(aux->GetDirNet());
    EXPECT_FALSE(aux->GetRefInfo());
    EXPECT_EQ(aux->GetDimLevel(), 0);
    EXPECT_TRUE(aux->GetName().empty());

    AxisDisplaySettings s;
    // Mode 1 labels the start, 2 the end and 3 both, start first. Modes 0 and 4 give no labels,
    // and neither does an empty text in mode 3.
    struct Case {
        int mode;
        const wchar_t *text;
        std::vector<double> anchorsX; // labels in order
    };
    // Curve from (1000, 0) to (9000, 0): start labels stand to -x.
    const Case cases[] = {
        {1, L"A", {1000}}, {2, L"A", {9000}}, {3, L"A", {1000, 9000}}, {3, L"", {}}, {0, L"A", {}}, {4, L"A", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        CRefPtr<BareAux> dec(new BareAux);
        dec->AddEndLabels(&s, new vgx::CLine2d(CVec2d(1000, 0), CVec2d(9000, 0)), 250, c.text, c.mode);
        // The leader length is changed on the shared settings while the labels are made, so it
        // must be back at 4000 afterwards or later users would get short leaders.
        EXPECT_DOUBLE_EQ(s.GetLeaderLength(), 4000);
        ASSERT_EQ(dec->NumChildren(), int(c.anchorsX.size()));
        for (int i = 0; i < dec->NumChildren(); ++i) {
            auto *label = dynamic_cast<PXMAxisLabel *>(dec->GetChild(i));
            ASSERT_TRUE(label);
            EXPECT_NEAR(label->GetAnchor().x, c.anchorsX[size_t(i)], 1e-9);
            EXPECT_NEAR(label->GetAnchor().z, 250, 1e-9);
            // Labels point away from the curve: towards -x at the start and +x at the end.
            const double out = c.anchorsX[size_t(i)] == 1000 ? -1 : 1;
            EXPECT_NEAR(label->GetDirection().x, out, 1e-12);
            // Leader shortened to 0.6 while the label was made.
            auto *circle = dynamic_cast<PXMLabelCircle *>(label->GetChild(1));
            ASSERT_TRUE(circle);
            // The leader is 0.6 * 4000 = 2400 and the circle's centre lies one radius of 1000
            // beyond it, so the centres are at 1000 - 3400 = -2400 and 9000 + 3400 = 12400.
            EXPECT_NEAR(circle->GetCenter().x, c.anchorsX[size_t(i)] + out * (2400 + 1000), 1e-6);
        }
    }
}

TEST(Labels, LeaderCircleAndText)
{
    AxisDisplaySettings s;
    CRefPtr<PXMAxisLabel> label(new PXMAxisLabel(CVec3d(0, 0, 0), CVec3d(1, 0, 0)));
    label->Build(&s, L"\u8f74A");
    ASSERT_EQ(label->NumChildren(), 3);
    auto *leader = dynamic_cast<PXMStraightLine *>(label->GetChild(0));
    auto *circle = dynamic_cast<PXMLabelCircle *>(label->GetChild(1));
    auto *text = dynamic_cast<PXMDimText *>(label->GetChild(2));
    ASSERT_TRUE(leader && circle && text);
    const auto &lv = firstRenderable(leader)->GetVertexArray();
    expectPoint(lv[0], 0, 0, 0);
    // Built directly, the label uses the full leader of 4000. The centre at 5000 is one radius
    // further, so the leader ends exactly on the circle.
    expectPoint(lv[1], 4000, 0, 0);
    EXPECT_NEAR(circle->GetCenter().x, 5000, 1e-9);
    EXPECT_DOUBLE_EQ(circle->GetRadius(), 1000);
    const auto &cv = firstRenderable(circle)->GetVertexArray();
    // Twelve pieces with two vertices each.
    ASSERT_EQ(cv.size(), 24u);
    for (size_t i = 0; i < cv.size(); ++i) EXPECT_NEAR(std::hypot(cv[i].x - 5000, cv[i].y), 1000, 1e-2);
    // Compared exactly: each piece should start at the very point where the one before ended, and
    // the last should end at the first vertex, or the outline could show gaps.
    EXPECT_EQ(cv[1].x, cv[2].x);
    EXPECT_EQ(cv[23].x, cv[0].x);
    for (vgx::CSceneNode *n : {label->GetChild(0), label->GetChild(1), label->GetChild(2)}) {
        EXPECT_EQ(n->GetPriority(), -3);
        EXPECT_TRUE(n->HasFlag(1));
    }
    // The name: centred in the circle, horizontal, 900 high, an index
    // array that the export tells apart from line work.
    EXPECT_EQ(text->GetText(), L"\u8f74A");
    EXPECT_DOUBLE_EQ(text->GetCharSize(), 900);
    EXPECT_EQ(text->Tag().GetObjID(), PXMDimText::kObjId);
    EXPECT_NEAR(text->GetDirection().x, 1, 1e-12);
    auto *tr = firstRenderable(text);
    ASSERT_TRUE(tr);
    EXPECT_EQ(tr->GetPrimitiveType(), vgx::PRIM_TRIANGLES);
    ASSERT_FALSE(tr->GetIndexArray().empty());
    const vgx::CBox3f box = tr->GetLocalBoundingBox();
    // The tolerances are wide because the box surrounds the drawn glyphs, whose shape depends on
    // the font face in use; the same goes for the height range around a character size of 900.
    EXPECT_NEAR((box.Min().x + box.Max().x) / 2, 5000, 150);
    EXPECT_NEAR((box.Min().y + box.Max().y) / 2, 0, 150);
    EXPECT_GT(box.Max().y - box.Min().y, 450);
    EXPECT_LT(box.Max().y - box.Min().y, 1300);
    EXPECT_EQ(tr->GetColorArray().front(), vgx::CColor::White);
}

// The triangles are made on first use, from the settings as they were
// when the text was set.
TEST(Labels, TextDrawsAsItWasSet)
{
    AxisDisplaySettings s;
    s.SetElevation(700);
    s.SetTextColor(vgx::CColor::White);
    CRefPtr<PXMDimText> dim(new PXMDimText(CVec3d(100, 200, 5), &s, PXMDimText::DimensionText));
    dim->SetText(L"6000");
    // Changed after SetText but before anything asks for the renderable, so triangles made from
    // the current settings would show up at the wrong height, size and colour.
    s.SetElevation(-50);
    s.SetTextHeight(10);
    s.SetTextColor(vgx::CColor(255, 0, 0));
    auto *r = firstRenderable(dim.get());
    ASSERT_TRUE(r);
    const vgx::CBox3f box = r->GetLocalBoundingBox();
    // Dimension text lies at the elevation of the settings, 700, not at the z 5 of its own
    // position.
    EXPECT_NEAR(box.Min().z, 700, 1e-2);
    // Four digits at the original size are more than 1000 wide; at a text height of 10 they would
    // span only a few dozen units.
    EXPECT_GT(box.Max().x - box.Min().x, 1000);
    EXPECT_EQ(r->GetColorArray().front(), vgx::CColor::White);
    // Fetching the renderable more than once must not add another.
    EXPECT_EQ(dim->GetRenderableCount(), 1);
    // Set again: the new settings count.
    dim->SetText(L"6000");
    // The string is the same as before, yet setting it must still take the settings afresh rather
    // than stop at an equal text.
    EXPECT_NEAR(firstRenderable(dim.get())->GetLocalBoundingBox().Min().z, -50, 1e-2);
    EXPECT_EQ(firstRenderable(dim.get())->GetColorArray().front(), vgx::CColor(255, 0, 0));
}

TEST(Labels, DimensionTextModesAndBadPositions)
{
    AxisDisplaySettings s;
    s.SetElevation(700);
    CRefPtr<PXMDimText> dim(new PXMDimText(CVec3d(100, 200, 5), &s, PXMDimText::DimensionText));
    // Dimension text is 0.8 times the settings' text height: 0.8 * 900 = 720.
    EXPECT_DOUBLE_EQ(dim->GetCharSize(), 720);
    dim->SetText(L"6000");
    const vgx::CBox3f box = firstRenderable(dim.get())->GetLocalBoundingBox();
    EXPECT_NEAR(box.Min().z, 700, 1e-2);
    EXPECT_NEAR((box.Min().x + box.Max().x) / 2, 100, 150);
    dim->SetText(L"7");
    // A new text replaces the old triangles instead of adding to them.
    EXPECT_EQ(dim->GetRenderableCount(), 1);
    // Neither coordinate can become a usable vertex: one is not a number and 1e300 is beyond the
    // range of a float. The text must still be built, near x 0.
    CRefPtr<PXMDimText> bad(new PXMDimText(CVec3d(NAN, 1e300, 0), &s, PXMDimText::LabelText));
    bad->SetText(L"8");
    const vgx::CBox3f b = firstRenderable(bad.get())->GetLocalBoundingBox();
    EXPECT_NEAR((b.Min().x + b.Max().x) / 2, 0, 600);
    // The settings' elevation is still 700, so z 0 shows that this label text doesn't take it.
    EXPECT_NEAR(b.Min().z, 0, 1e-2);
}

TEST(NumberText, Helpers)
{
    struct Case {
        std::wstring got, want;
    };
    // General texts keep six significant digits. Whole degrees round halves up, so 44.5 gives 45.
    // FormatDimNumber takes the number of decimals and whether to keep trailing zeros: 89.99995
    // rounds to 90.0000 and is trimmed to 90, while 120 with no decimals must not lose its own
    // zero. A tiny negative value must come out as 0 without a minus sign.
    const Case cases[] = {
        {formatGeneral(1234567.0), L"1.23457e+06"},
        {formatGeneral(6000), L"6000"},
        {formatGeneral(3000.0000001), L"3000"},
        {formatGeneral(0.5), L"0.5"},
        {formatWholeDegrees(44.6), L"45\u00B0"},
        {formatWholeDegrees(44.5), L"45\u00B0"},
        {formatWholeDegrees(44.4999), L"44\u00B0"},
        {formatWholeDegrees(30), L"30\u00B0"},
        {FormatDimNumber(12.5, 4, false), L"12.5"},
        {FormatDimNumber(0, 4, false), L"0"},
        {FormatDimNumber(1234.56789, 4, false), L"1234.5679"},
        {FormatDimNumber(100, 4, false), L"100"},
        {FormatDimNumber(100, 4, true), L"100.0000"},
        {FormatDimNumber(-2.5, 2, false), L"-2.5"},
        {FormatDimNumber(1e-9, 4, false), L"0"},
        {FormatDimNumber(1e-9, 4, true), L"0.0000"},
        {FormatDimNumber(-1e-9, 4, false), L"0"},
        {FormatDimNumber(89.99995, 4, false), L"90"},
        {FormatDimNumber(120, 0, false), L"120"},
        {formatDegrees4(90), L"90\u00B0"},
    };
    for (const Case &c : cases) EXPECT_EQ(c.got, c.want);
    EXPECT_EQ(toFloat(0.1), 0.1f);
}

// The general format keeps recent texts: values that meet in its table,
// come back in another order or differ only in sign still read as their own.
TEST(NumberText, GeneralTextsOfManyRepeatedValuesAreTheirOwn)
{
    // 0.0 and -0.0 compare equal as doubles, so a table that looked values up with == could give
    // one the text of the other.
    std::vector<double> values{0.0, -0.0, 1500, -1500, 1e-5, 123456789.0};
    // Adds 300 different values, from 37.75 to 11250.25, so that many entries compete for places
    // in the table.
    for (int i = 1; i <= 300; ++i) values.push_back(i * 37.5 + 0.25);
    // The reference text comes straight from Qt on each call, with its default precision, and
    // keeps nothing between calls.
    auto plain = [](double v) { return QStringLiteral("%1").arg(v, 0, 'g', -1, QLatin1Char(' ')).toStdWString(); };
    // The first pass meets the values in order, the second backwards and the third in order again,
    // so a text left by another value would be noticed whichever came before.
    for (int pass = 0; pass < 3; ++pass)
        for (size_t k = 0; k < values.size(); ++k) {
            const double v = pass == 1 ? values[values.size() - 1 - k] : values[k];
            EXPECT_EQ(formatGeneral(v), plain(v)) << v;
        }
}
