/*
 * Checks dimension drawings at two levels: nodes built directly, then actions that a document
 * drives through time. A node gets its points from a build call and its pixel-sized parts, the arc
 * and the arrowhead, only once it is attached to a viewer, so the tests read geometry before and
 * after attaching. The action tests add an AniActionDim to the document, move time with applyAt
 * and read the result from the action's node. The document and viewer come from the fixture.
 * Vertex arrays, state sets and label text serve as the evidence; no image is compared.
 */
#include "KindTestSupport.h"
#include "OverlayTestSupport.h"

#include <AniActionDim.h>
#include <AniActionFactory.h>
#include <AniActionKinds.h>
#include <CCylinderNode.h>
#include <CSphereNode.h>
#include <DistDimensionNode.h>

#include <vgx/CGroupNode.h>
#include <vgx/CPrimitiveRenderable.h>
#include <vgx/CScene.h>
#include <vgx/CStateSet.h>
#include <vgx/CVisualNode.h>
#include <vgx/CWorldPos2DNodeBase.h>

#include <memory>

using vgx::CVec3f;

namespace {

using DimensionTest = OverlayTest;

// Points are compared in order, two per segment, so a segment drawn from its other end fails too.
// The size check returns before the loop could read past the shorter list, but it leaves only this
// helper; the calling test goes on.
void expectSegments(const vgx::CPrimitiveRenderable *r, const std::vector<CVec3f> &points, const std::string &what)
{
    const std::vector<CVec3f> &v = r->GetVertexArray();
    ASSERT_EQ(v.size(), points.size()) << what;
    for (size_t i = 0; i < v.size(); ++i)
        expectPoint(v[i], points[i], 1e-3f, what + " point " + std::to_string(i));
}

std::string labelText(const DistDimensionNode &node)
{
    return node.label()->GetText().toStdString();
}

TEST_F(DimensionTest, DistanceMeasuresThePartAcrossTheOffset)
{
    struct Case
    {
        CVec3f p1, offset;
        const char *label;
        CVec3f labelAt;
    };
    // In the second case the measured length is the root of 1000² + 300², about 1044.03, shown as
    // 1044. In the third the offset runs along y, so the 300 drops out and 1000 is left. The
    // dimension line then lies 200 beyond the farther point, at y = 300 + 200 = 500, where the
    // label stands too.
    const Case cases[] = {
        {{1000, 0, 0}, {0, 0, 500}, "1000mm", {500, 0, 500}},
        {{1000, 300, 0}, {0, 0, 500}, "1044mm", {500, 150, 500}},
        // Along the offset nothing is measured: only the x part counts.
        {{1000, 300, 0}, {0, 200, 0}, "1000mm", {500, 500, 0}},
    };
    for (const Case &c : cases) {
        DistDimensionNode node(AniKindDistanceDim);
        node.buildDistance({0, 0, 0}, c.p1, c.offset, vgx::CColor::Red, 18, 2);
        EXPECT_EQ(labelText(node), c.label);
        // No content was given, so the label shows the default content, which is the measured
        // text.
        EXPECT_EQ(node.defaultContent().toStdString(), c.label);
        expectPoint(node.label()->GetAnchor(), c.labelAt, 1e-3f, c.label);
        EXPECT_EQ(node.lines()->GetStateSet()->GetDiffuse(), vgx::CColor::Red);
        EXPECT_EQ(node.lines()->GetStateSet()->GetLineWidth(), 2.0f);
        // Four vertices are two ticks of two points each.
        EXPECT_EQ(node.ticks()->GetVertexArray().size(), 4u) << c.label;
    }

    DistDimensionNode node(AniKindDistanceDim);
    node.buildDistance({0, 0, 0}, {1000, 0, 0}, {0, 0, 500}, vgx::CColor::Red, 18, 1);
    // Extension lines up to 10 beyond the dimension line, which overshoots
    // both ends by 10.
    expectSegments(node.lines(),
                   {{0, 0, 0}, {0, 0, 510}, {1000, 0, 510}, {1000, 0, 0}, {-10, 0, 500}, {1010, 0, 500}},
                   "distance lines");
    // Ticks of 20 along the diagonal at each end of the dimension line.
    const std::vector<CVec3f> &ticks = node.ticks()->GetVertexArray();
    // Vertices 0 and 1 form the first tick, 2 and 3 the second. Half the sum of a pair is its
    // centre, which must lie on the end of the dimension line, not on the overshoot.
    EXPECT_NEAR((ticks[0] - ticks[1]).Length(), 20.0f, 1e-3f);
    expectPoint((ticks[0] + ticks[1]) * 0.5f, {0, 0, 500}, 1e-3f, "first tick centre");
    expectPoint((ticks[2] + ticks[3]) * 0.5f, {1000, 0, 500}, 1e-3f, "second tick centre");
}

TEST_F(DimensionTest, ZeroOffsetKeepsTheGeometryThereWas)
{
    // A zero offset gives no direction to move the dimension line in, so a node never built before
    // stays empty, with no label either.
    DistDimensionNode fresh(AniKindDistanceDim);
    fresh.buildDistance({0, 0, 0}, {1000, 0, 0}, {0, 0, 0}, vgx::CColor::Red, 18, 1);
    EXPECT_TRUE(fresh.lines()->GetVertexArray().empty());
    EXPECT_EQ(labelText(fresh), "");

    DistDimensionNode node(AniKindDistanceDim);
    node.buildDistance({0, 0, 0}, {1000, 0, 0}, {0, 0, 500}, vgx::CColor::Red, 18, 1);
    // An offset of 1e-8 counts as zero as well. The whole call is ignored, including the new
    // length of 2000, so the label keeps the 1000mm of the earlier build.
    node.buildDistance({0, 0, 0}, {2000, 0, 0}, {0, 0, 1e-8f}, vgx::CColor::Red, 18, 1);
    EXPECT_EQ(labelText(node), "1000mm");
}

TEST_F(DimensionTest, AngleDrawsItsArcOnceAttached)
{
    DistDimensionNode node(AniKindAngleDim);
    // The middle argument is the corner and the outer two are the leg ends. The angle needs no
    // viewer, so the label is ready now, while the arc waits for the pixel size.
    node.buildAngle({1000, 0, 0}, {0, 0, 0}, {0, 0, 1000}, vgx::CColor::Blue, 18, 1);
    EXPECT_EQ(node.label()->GetText(), QString::fromUtf8("90.00°"));
    EXPECT_TRUE(node.arc()->GetVertexArray().empty()) << "no arc without a viewer";

    node.attach(viewer.get());
    const std::vector<CVec3f> &arc = node.arc()->GetVertexArray();
    ASSERT_EQ(arc.size(), 40u) << "20 segments as a line list";
    // One world unit per pixel: the radius is 5 x 5 pixels.
    for (const CVec3f &p : arc)
        EXPECT_NEAR(p.Length(), 25.0f, 0.05f);
    expectPoint(arc.front(), {25, 0, 0}, 1e-2f, "arc start");
    expectPoint(arc.back(), {0, 0, 25}, 1e-2f, "arc end");
    // Odd entries end one segment and the next entry starts the following one. For 40 points this
    // checks the 19 joins from 1 and 2 up to 37 and 38.
    for (size_t i = 1; i + 1 < arc.size(); i += 2)
        EXPECT_EQ(arc[i], arc[i + 1]) << "segments join at " << i;
    // The label sits on the bisector at 2.5 radii: 25 x 2.5 = 62.5 from the corner. Times the
    // cosine of 45° that is about 44.19 along both x and z.
    const float r = 25.0f * 2.5f * 0.70710678f;
    expectPoint(node.label()->GetAnchor(), {r, 0, r}, 1e-2f, "angle label");

    // A short leg caps the radius at half its length.
    DistDimensionNode shortLeg(AniKindAngleDim);
    // The shorter leg is 20 long, and half of it, 10, is below the usual radius of 25.
    shortLeg.buildAngle({20, 0, 0}, {0, 0, 0}, {0, 0, 1000}, vgx::CColor::Blue, 18, 1);
    shortLeg.attach(viewer.get());
    ASSERT_FALSE(shortLeg.arc()->GetVertexArray().empty());
    EXPECT_NEAR(shortLeg.arc()->GetVertexArray().front().Length(), 10.0f, 0.05f);

    // Legs the same way have no arc; a zero leg reads 0.
    DistDimensionNode same(AniKindAngleDim);
    same.buildAngle({1000, 0, 0}, {0, 0, 0}, {500, 0, 0}, vgx::CColor::Blue, 18, 1);
    same.attach(viewer.get());
    EXPECT_TRUE(same.arc()->GetVertexArray().empty());
    DistDimensionNode zero(AniKindAngleDim);
    zero.buildAngle({0, 0, 0}, {0, 0, 0}, {500, 0, 0}, vgx::CColor::Blue, 18, 1);
    EXPECT_EQ(zero.label()->GetText(), QString::fromUtf8("0.00°"));
}

TEST_F(DimensionTest, TextLabelKeepsItsDashOnTheLeaderSide)
{
    DistDimensionNode node(AniKindTextDim);
    // The first point is where the arrow points and the second is where the text stands. Before a
    // viewer is attached the dash goes to the left.
    node.buildText({0, 0, 0}, {100, 0, 100}, QStringLiteral("A"), vgx::CColor::Green, 18, 1);
    EXPECT_EQ(node.label()->GetText(), QString::fromUtf8("— A"));
    EXPECT_EQ(node.defaultContent(), QString::fromUtf8("标注内容"));
    EXPECT_TRUE(node.arrow()->GetVertexArray().empty());

    node.attach(viewer.get());
    EXPECT_TRUE(node.markInFront());
    EXPECT_EQ(node.label()->GetText(), QString::fromUtf8("— A"));
    const std::vector<CVec3f> &arrow = node.arrow()->GetVertexArray();
    ASSERT_EQ(arrow.size(), 6u);
    // Arrowhead 1.9 x 5 pixels long with its notch at 0.8 of that.
    expectPoint(arrow[0], {0, 0, 0}, 1e-4f, "tip");
    // The tip is at the origin, so a vertex's length is its distance from the tip: 1.9 x 5 = 9.5
    // for the outer corner and 9.5 x 0.8 = 7.6 for the notch.
    EXPECT_NEAR(arrow[1].Length(), 9.5f, 1e-3f);
    EXPECT_NEAR(arrow[2].Length(), 7.6f, 1e-3f);

    // From behind the label point lies left of the arrow point.
    lookFromFront(false);
    EXPECT_FALSE(node.markInFront());
    EXPECT_EQ(node.label()->GetText(), QString::fromUtf8("A —"));
    const int behind = node.label()->GetAlignment();
    lookFromFront(true);
    EXPECT_TRUE(node.markInFront());
    EXPECT_EQ(node.label()->GetText(), QString::fromUtf8("— A"));
    EXPECT_NE(node.label()->GetAlignment(), behind);
}

TEST_F(DimensionTest, AttachedNodeLeavesTheSceneWhenDeleted)
{
    vgx::CGroupNode *root = viewer->Scene()->GetRootNode();
    // Counted first because the scene may already have children. Attaching adds two, and deleting
    // the node must take both away again.
    const int before = root->NumChildren();
    auto node = std::make_unique<DistDimensionNode>(AniKindDistanceDim);
    node->buildDistance({0, 0, 0}, {1000, 0, 0}, {0, 0, 500}, vgx::CColor::Red, 18, 1);
    node->attach(viewer.get());
    EXPECT_EQ(root->NumChildren(), before + 2);
    EXPECT_EQ(node->rootGroup().get(), root);
    EXPECT_EQ(node->visualNode()->GetTempNodeType(), 1);
    EXPECT_EQ(node->label()->GetTempNodeType(), 1);
    node.reset();
    EXPECT_EQ(root->NumChildren(), before);
    // The camera no longer tells a deleted node.
    viewer->GetCamera()->LookAt({0, -500, 0}, {0, 0, 0}, {0, 0, 1});
}

TEST_F(DimensionTest, LabelFollowsTheViewHeight)
{
    DistDimensionNode node(AniKindDistanceDim);
    node.buildDistance({0, 0, 0}, {1000, 0, 0}, {0, 0, 500}, vgx::CColor::Red, 18, 1);
    EXPECT_FLOAT_EQ(node.label()->GetSize(), 18.0f);
    // Set before attaching, so the label takes the new height up at that point. A height of 1332
    // doubles the size of 18 to 36.
    doc->setViewHeight(1332);
    node.attach(viewer.get());
    EXPECT_FLOAT_EQ(node.label()->GetSize(), 36.0f);
}

TEST_F(DimensionTest, OpacityBlendsLinesAndRecoloursTheLabelWithTheBuiltColour)
{
    DistDimensionNode node(AniKindDistanceDim);
    node.buildDistance({0, 0, 0}, {1000, 0, 0}, {0, 0, 500}, vgx::CColor(10, 20, 30, 255), 18, 1);
    // The later colour reaches lines and ticks only. The label keeps the 10, 20, 30 it was built
    // with and takes just its alpha from the opacity.
    node.setColor(vgx::CColor::Yellow);
    node.setOpacity(128);
    // This pointer is read again after the second setOpacity, so the node must change its state
    // set in place rather than swap it for another.
    const vgx::CStateSet *lines = node.lines()->GetStateSet();
    EXPECT_EQ(lines->GetDiffuse(), vgx::CColor(255, 255, 0, 128));
    EXPECT_EQ(node.ticks()->GetStateSet()->GetDiffuse(), vgx::CColor(255, 255, 0, 128));
    EXPECT_EQ(lines->GetSceneBlending(), vgx::BLEND_ALPHA);
    // A see-through line that wrote depth would hide what is drawn behind it later.
    EXPECT_FALSE(lines->IsDepthWriteEnabled());
    EXPECT_EQ(node.label()->GetColor(), vgx::CColor(10, 20, 30, 128));
    node.setOpacity(255);
    EXPECT_EQ(lines->GetSceneBlending(), vgx::BLEND_OPAQUE);
    EXPECT_TRUE(lines->IsDepthWriteEnabled());
}

TEST_F(DimensionTest, MarkersDrawTheirShapes)
{
    vgx::CRefPtr<CCylinderNode> line(new CCylinderNode);
    // The 100 runs up along z, from 3 to 103. The 5 does not show in the two points.
    line->setVerticalLine({1, 2, 3}, 5, 100);
    expectSegments(line->renderable(), {{1, 2, 3}, {1, 2, 103}}, "vertical line");
    EXPECT_EQ(line->renderable()->GetStateSet()->GetLineStipplePattern(), 0x3F3F);
    EXPECT_TRUE(line->IsAuxiliary());

    vgx::CRefPtr<CSphereNode> ball(new CSphereNode);
    ball->setSphere({10, 0, 0}, 2);
    const std::vector<CVec3f> &v = ball->renderable()->GetVertexArray();
    ASSERT_FALSE(v.empty());
    // A multiple of three, as whole triangles need. The loop then finds each vertex 2 from the
    // centre, so the centre is already part of the vertices.
    EXPECT_EQ(v.size() % 3, 0u);
    for (const CVec3f &p : v)
        EXPECT_NEAR((p - CVec3f(10, 0, 0)).Length(), 2.0f, 1e-3f);
    EXPECT_EQ(ball->renderable()->GetStateSet()->GetDiffuse(), vgx::CColor::Purple);
}

// --- the dimension action ---------------------------------------------------

AniActionDim *newDim(int kind, uint32_t start, uint32_t end, std::vector<CVec3f> points, const QString &content = {})
{
    // The constructor takes no kind, so it is set here, before the action reaches a document. The
    // tests pass the raw pointer to addAction and do not delete it themselves.
    auto *a = new AniActionDim(start, end, content, points);
    a->setAniType(kind);
    return a;
}

TEST_F(DimensionTest, FactoryDimensionDrawsNothing)
{
    AniAction *made = createAniAction(AniKindDistanceDim, 0, 0, {});
    auto *dim = dynamic_cast<AniActionDim *>(made);
    ASSERT_NE(dim, nullptr);
    EXPECT_TRUE(dim->points().empty());
    EXPECT_EQ(dim->content(), QString());
    EXPECT_EQ(dim->fontSize(), 18);
    EXPECT_EQ(dim->effectTime(), 1000);
    EXPECT_EQ(dim->color(), vgx::CColor(63, 63, 63, 255));
    EXPECT_EQ(dim->twinkleColor(), vgx::CColor::Yellow);
    // The end key holds a time but no look of its own; the settings live in the first key.
    EXPECT_TRUE(dim->lastKeyFrame().data.isNull());
    // Adding an action without points must still produce a node, one that has no lines.
    doc->addAction(dim);
    ASSERT_NE(dim->dimensionNode(), nullptr);
    EXPECT_TRUE(dim->dimensionNode()->lines()->GetVertexArray().empty());
}

TEST_F(DimensionTest, FadeLengthFollowsTheSpan)
{
    struct Case
    {
        uint32_t end;
        int effectTime;
        uint32_t t;
        float opacity;
    };
    // Start at 1000. Under 2000 ms the fades take a tenth of the span; a
    // span shorter than two fades follows the key-frame ratio.
    const Case cases[] = {
        {2500, 1000, 1000, 0.0f}, {2500, 1000, 1075, 0.5f}, {2500, 1000, 1150, 1.0f},
        {2500, 1000, 2000, 1.0f}, {2500, 1000, 2425, 0.5f}, {2500, 1000, 2500, 0.0f},
        {4000, 2000, 1000, 0.0f}, {4000, 2000, 2500, 0.5f}, {4000, 2000, 3700, 0.9f},
        {4000, 1000, 1500, 0.5f}, {4000, 1000, 2500, 1.0f}, {4000, 1000, 3500, 0.5f},
    };
    for (const Case &c : cases) {
        AniActionDim *dim = newDim(AniKindDistanceDim, 1000, c.end, {{0, 0, 0}, {1000, 0, 0}, {0, 0, 500}});
        doc->addAction(dim);
        dim->setFadeInOut(true);
        dim->setEffectTime(c.effectTime);
        doc->applyAt(c.t);
        const float ratio = float(c.t - 1000) / float(c.end - 1000);
        bool blink = false;
        EXPECT_NEAR(dim->opacityAt(c.t, ratio, blink), c.opacity, 1e-4f) << c.end << " at " << c.t;
        const vgx::CStateSet *lines = dim->dimensionNode()->lines()->GetStateSet();
        // The alpha is cut, not rounded: 0.5 x 255 = 127.5 gives 127.
        EXPECT_EQ(lines->GetDiffuse().a, int(c.opacity * 255.0f)) << c.end << " at " << c.t;
        // Removed so that the next case starts without this action; dim is not used afterwards.
        doc->removeAction(dim->id());
    }
}

TEST_F(DimensionTest, ZeroFadeLengthShowsFully)
{
    // A span under 10 ms gives fades of length 0: no fade rather than 0/0.
    AniActionDim *dim = newDim(AniKindDistanceDim, 1000, 1005, {{0, 0, 0}, {1000, 0, 0}, {0, 0, 500}});
    doc->addAction(dim);
    dim->setFadeInOut(true);
    // Both ends of the span are included, since there the elapsed or remaining time is 0 and a
    // fade of length 0 would divide zero by zero.
    for (uint32_t t : {1000u, 1002u, 1005u}) {
        bool blink = false;
        EXPECT_EQ(dim->opacityAt(t, float(t - 1000) / 5.0f, blink), 1.0f) << t;
    }
}

TEST_F(DimensionTest, TwinkleBlinksOnTheDocumentClock)
{
    AniActionDim *dim = newDim(AniKindDistanceDim, 0, 10000, {{0, 0, 0}, {1000, 0, 0}, {0, 0, 500}});
    doc->addAction(dim);
    dim->setTwinkle(true);
    dim->setColor(vgx::CColor::Blue);
    // The colour changes every 500 ms, and the cases sit on both sides of the steps: 2499 is still
    // yellow, 2500 already blue, and 3000 yellow again. The label does not blink and stays blue
    // throughout.
    const struct
    {
        uint32_t t;
        vgx::CColor shown;
    } cases[] = {{2100, vgx::CColor::Yellow}, {2499, vgx::CColor::Yellow}, {2500, vgx::CColor::Blue},
                 {2999, vgx::CColor::Blue}, {3000, vgx::CColor::Yellow}};
    for (const auto &c : cases) {
        doc->applyAt(c.t);
        EXPECT_EQ(dim->dimensionNode()->lines()->GetStateSet()->GetDiffuse(), c.shown) << c.t;
        EXPECT_EQ(dim->dimensionNode()->label()->GetColor(), vgx::CColor::Blue) << c.t;
    }
}

TEST_F(DimensionTest, ActionShowsItsNodeOnlyWithinItsSpan)
{
    AniActionDim *dim = newDim(AniKindDistanceDim, 1000, 3000, {{0, 0, 0}, {1000, 0, 0}, {0, 0, 500}});
    doc->addAction(dim);
    doc->applyAt(500);
    DistDimensionNode *node = dim->dimensionNode();
    ASSERT_NE(node, nullptr);
    EXPECT_FALSE(node->rootGroup()) << "not attached before its first frame";
    doc->applyAt(2000);
    // Fetched again after applyAt, so the test does not depend on the node being the same object
    // as before.
    node = dim->dimensionNode();
    EXPECT_EQ(node->rootGroup().get(), viewer->Scene()->GetRootNode());
    EXPECT_TRUE(node->visualNode()->IsVisible());
    // Past the end the node is hidden; the visibility of lines and label is checked separately, as
    // they are two scene nodes.
    doc->applyAt(3500);
    EXPECT_FALSE(node->visualNode()->IsVisible());
    EXPECT_FALSE(node->label()->IsVisible());
}

TEST_F(DimensionTest, SettersRecordOnlyChangesAndRebuild)
{
    AniActionDim *dim = newDim(AniKindTextDim, 0, 2000, {{0, 0, 0}, {100, 0, 100}, {0, 0, 0}}, "note");
    doc->addAction(dim);
    const int steps = doc->undoStepCount();
    // Keeping the address lets the test see a rebuild: equal values must leave both the undo count
    // and this very node as they are.
    DistDimensionNode *before = dim->dimensionNode();
    dim->setFontSize(18);
    dim->setContent(QStringLiteral("note"));
    dim->setPoints(dim->points());
    EXPECT_EQ(doc->undoStepCount(), steps) << "equal values change nothing";
    EXPECT_EQ(dim->dimensionNode(), before);

    // Empty content is a real change and costs one undo step. The node then reports empty content
    // but still offers its default text, and undo brings "note" back to the node.
    dim->setContent(QString());
    EXPECT_EQ(doc->undoStepCount(), steps + 1);
    EXPECT_EQ(dim->dimensionNode()->content(), QString());
    EXPECT_EQ(dim->dimensionNode()->defaultContent(), QString::fromUtf8("标注内容"));
    doc->undo();
    EXPECT_EQ(static_cast<AniActionDim *>(doc->action(dim->id()))->dimensionNode()->content(), QStringLiteral("note"));
}

TEST_F(DimensionTest, EmptyContentBringsBackTheMeasuredLength)
{
    AniActionDim *dim = newDim(AniKindDistanceDim, 0, 2000, {{0, 0, 0}, {1000, 0, 0}, {0, 0, 500}}, "wall");
    doc->addAction(dim);
    EXPECT_EQ(labelText(*dim->dimensionNode()), "wall");
    // Given content replaces the measured text. Clearing it must bring the measurement back, not
    // leave an empty label.
    dim->setContent(QString());
    EXPECT_EQ(labelText(*dim->dimensionNode()), "1000mm");
}

TEST_F(DimensionTest, MovingTheEndKeyChangesOnlyTheSpan)
{
    AniActionDim *dim = newDim(AniKindAngleDim, 0, 2000, {{1000, 0, 0}, {0, 0, 0}, {0, 0, 1000}});
    doc->addAction(dim);
    // A copy by value, so the comparison after the move is against the data as it was.
    const Json::Value look = dim->firstKeyFrame().data;
    dim->moveKeyFrame(2000, 6000, true);
    EXPECT_EQ(dim->endTime(), 6000u);
    EXPECT_TRUE(dim->lastKeyFrame().data.isNull());
    EXPECT_EQ(dim->firstKeyFrame().data, look);
}

TEST_F(DimensionTest, MalformedStoredKeysReadAsDefaults)
{
    AniActionDim *dim = newDim(AniKindDistanceDim, 0, 2000, {});
    // This is a copy too; the edits reach the action only through updateKeyFrame. Each value gets
    // a type its getter does not expect, and JsonCpp throws when asked to turn such values into
    // numbers, so the getters must check the type first.
    KeyFrame first = dim->firstKeyFrame();
    first.data["fontSize"] = "big";
    first.data["color"] = Json::Value(Json::arrayValue);
    first.data["ptList"] = Json::Value("x");
    first.data["effectTime"] = Json::Value(Json::objectValue);
    dim->updateKeyFrame(first.time, first, false);
    // A malformed size reads as 0, not as the 18 a new action starts with.
    EXPECT_EQ(dim->fontSize(), 0);
    EXPECT_EQ(dim->effectTime(), 0);
    EXPECT_EQ(dim->color(), vgx::CColor());
    EXPECT_TRUE(dim->points().empty());
    doc->addAction(dim);
    // Nothing is expected of the picture here; drawing in the middle of the span only has to get
    // through without throwing.
    doc->applyAt(1000);
}

} // namespace
