/*
 * Checks the action kinds that change how an element looks: colour, fade, twinkle and grow.
 * Results are read at two places. After collect() the element's NodeMaterial record holds what the
 * actions asked for, and a missing record means that none of them gave it anything; after
 * applyAt() the renderable's state set holds what was written, as diffuse colour, blending or clip
 * planes. Boxes are added and bound before actions are given to them, and their object ids follow
 * the order of adding.
 */
#include "KindTestSupport.h"

#include <AniActionClip.h>
#include <AniActionColor.h>
#include <AniActionFactory.h>
#include <AniActionFadeInOut.h>
#include <AniActionKinds.h>
#include <AniActionTwinkle.h>

#include <cmath>

using vgx::CColor;
using vgx::CVec3f;

namespace {

class MaterialActionTest : public SceneTest
{
protected:
    vgx::CStateSet *shownSet(const AniNodePtr &n) const
    {
        return dynamic_cast<vgx::CVisualNode *>(n.get())->GetRenderable(0)->GetStateSet();
    }
};

TEST_F(MaterialActionTest, NewActionsCarryTheirStartValues)
{
    const AniNodePtr n = addBox({0, 0, 0}, {1, 1, 1});
    bindScene();
    // The hold flags say whether the action still shows outside its span: a fade does at both
    // ends, grow only before its start, colour and twinkle at neither.
    const struct { int kind; bool holdBefore, holdAfter; } cases[] = {
        {AniKindColor, false, false}, {AniKindFadeIn, true, true}, {AniKindFadeOut, true, true},
        {AniKindTwinkle, false, false}, {AniKindGrow, true, false},
    };
    for (const auto &c : cases) {
        std::unique_ptr<AniAction> a(createAniAction(c.kind, 100, 0, {n}));
        ASSERT_NE(a, nullptr) << c.kind;
        EXPECT_EQ(a->aniType(), c.kind);
        EXPECT_EQ(a->startTime(), 100u);
        // Created at 100, the action ends at 2100: a new one spans 2000.
        EXPECT_EQ(a->endTime(), 2100u);
        EXPECT_EQ(a->holdBeforeFirst(), c.holdBefore) << c.kind;
        EXPECT_EQ(a->holdAfterLast(), c.holdAfter) << c.kind;
    }
    std::unique_ptr<AniAction> colour(createAniAction(AniKindColor, 0, 0, {n}));
    EXPECT_EQ(static_cast<AniActionColor *>(colour.get())->colors(), std::make_pair(CColor::Yellow, CColor::Yellow));
    std::unique_ptr<AniAction> in(createAniAction(AniKindFadeIn, 0, 0, {n}));
    EXPECT_EQ(static_cast<AniActionFadeInOut *>(in.get())->transparencies(), std::make_pair(0, 255));
    std::unique_ptr<AniAction> out(createAniAction(AniKindFadeOut, 0, 0, {n}));
    EXPECT_EQ(static_cast<AniActionFadeInOut *>(out.get())->transparencies(), std::make_pair(255, 0));
    std::unique_ptr<AniAction> twinkle(createAniAction(AniKindTwinkle, 0, 0, {n}));
    EXPECT_EQ(static_cast<AniActionTwinkle *>(twinkle.get())->times(), 2);
    EXPECT_TRUE(twinkle->lastKeyFrame().data.isNull());
    std::unique_ptr<AniAction> grow(createAniAction(AniKindGrow, 0, 0, {n}));
    auto *clip = static_cast<AniActionClip *>(grow.get());
    expectPoint(clip->direction(), {0, 0, 1}, 0, "grow direction");
    EXPECT_TRUE(clip->isGrow());
    EXPECT_EQ(clip->startPos(), 0);
}

TEST_F(MaterialActionTest, ColourMixesByteByByteWithinItsSpan)
{
    const AniNodePtr n = addBox({0, 0, 0}, {1, 1, 1});
    bindScene();
    auto *a = add(new AniActionColor(AniKindColor, 1000, 3000), {n});
    a->setColors(CColor(0, 0, 0, 255), CColor(255, 255, 255, 255));
    // Both ends belong to the span, and one step outside it there is no record. Halfway, 255 * 0.5
    // = 127.5 is cut to 127, not rounded up.
    const struct { uint32_t t; bool shown; CColor c; } cases[] = {
        {999, false, {}}, {1000, true, {0, 0, 0, 255}}, {2000, true, {127, 127, 127, 255}},
        {3000, true, {255, 255, 255, 255}}, {3001, false, {}},
    };
    for (const auto &c : cases) {
        collect(c.t);
        const NodeMaterial *m = material(0);
        ASSERT_EQ(m != nullptr, c.shown) << c.t;
        if (m) {
            EXPECT_EQ(m->color, c.c) << c.t;
            EXPECT_EQ(m->claimTime, 3000) << c.t;
        }
    }
}

// Ratios of 2 and 1e30 both give the end colour exactly, and -1 the start. A NaN, which is neither
// below 0 nor above 1, must come out as the start too.
TEST(ColourMix, RatiosPastAnEndHoldThatEnd)
{
    const CColor from(0, 10, 255, 255), to(255, 0, 0, 128);
    const struct { float x; CColor c; } cases[] = {
        {-1.f, from}, {0.f, from}, {1.f, to}, {2.f, to}, {1e30f, to}, {std::nanf(""), from},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AniActionColor::mix(from, to, c.x), c.c) << c.x;
}

TEST_F(MaterialActionTest, ColoursOnOneElementMultiply)
{
    const AniNodePtr n = addBox({0, 0, 0}, {1, 1, 1});
    bindScene();
    auto *red = add(new AniActionColor(AniKindColor, 0, 1000), {n});
    red->setColors(CColor(255, 0, 0, 255), CColor(255, 0, 0, 255));
    auto *grey = add(new AniActionColor(AniKindColor, 0, 5000), {n});
    grey->setColors(CColor(128, 128, 128, 255), CColor(128, 128, 128, 255));
    collect(500);
    ASSERT_NE(material(0), nullptr);
    // Channels multiply as fractions of 255: red is 255 * 128 / 255 = 128, green and blue stay 0.
    EXPECT_EQ(material(0)->color, CColor(128, 0, 0, 255));
    EXPECT_EQ(material(0)->claimTime, 1000) << "the first colour claims the record";
    Animations::instance()->apply(500);
    EXPECT_EQ(shownSet(n)->GetDiffuse(), CColor(128, 0, 0, 255));
}

TEST_F(MaterialActionTest, ColourSettersMakeOneUndoStep)
{
    const AniNodePtr n = addBox({0, 0, 0}, {1, 1, 1});
    bindScene();
    auto *a = add(new AniActionColor(AniKindColor, 0, 1000), {n});
    const int steps = doc->undoStepCount();
    a->setColors(CColor::Red, CColor::Blue);
    // Two key frames change, yet the setter makes one step. Merging must be closed again
    // afterwards, or later edits could join that step.
    EXPECT_EQ(doc->undoStepCount(), steps + 1);
    EXPECT_FALSE(doc->isUndoMerging());
    a->setColors(CColor::Red, CColor::Green); // start unchanged: one step for the end
    EXPECT_EQ(doc->undoStepCount(), steps + 2);
    doc->undo();
    EXPECT_EQ(static_cast<AniActionColor *>(doc->action(a->id()))->colors(), std::make_pair(CColor::Red, CColor::Blue));
}

// A fade over [0, end] with the value given to fadeNode directly.
struct FadeCall
{
    uint32_t end;
    int value;
};

TEST_F(MaterialActionTest, FadesOnOneElementFollowTheirPrecedence)
{
    const AniNodePtr n = addBox({0, 0, 0}, {1, 1, 1});
    bindScene();
    // 0 and 255 are the extremes, values between them are partial. 100 + 200 = 300 gives 45, which
    // is 300 - 255 and not the 44 of an overflowing byte. An extreme over a partial leaves the
    // value but takes the claim, 1000 becoming 2000; a partial over an extreme replaces the value
    // and leaves the claim. Between two extremes the end times decide, and the winner's end is the
    // claim.
    const struct { const char *name; uint32_t now; std::vector<FadeCall> calls; int transparency; int claim; } cases[] = {
        {"first claims", 500, {{1000, 120}}, 120, 1000},
        {"partials add", 500, {{1000, 100}, {2000, 50}}, 150, 1000},
        {"partials wrap past 255", 500, {{1000, 100}, {2000, 200}}, 45, 1000},
        {"extreme keeps a partial", 500, {{1000, 100}, {2000, 255}}, 100, 2000},
        {"partial replaces an extreme", 500, {{1000, 0}, {2000, 80}}, 80, 1000},
        {"both ended: later end wins", 3000, {{1000, 0}, {2000, 255}}, 255, 2000},
        {"both ended: earlier end loses", 3000, {{2000, 0}, {1000, 255}}, 0, 2000},
        {"both ended: a tie keeps the first", 3000, {{2000, 0}, {2000, 255}}, 0, 2000},
        {"both running: earlier end wins", 500, {{2000, 255}, {1000, 0}}, 0, 1000},
        {"both running: later end loses", 500, {{1000, 255}, {2000, 0}}, 255, 1000},
        {"both running: a tie goes to the later", 500, {{1000, 255}, {1000, 0}}, 0, 1000},
        {"one ended, one running: nothing", 1500, {{1000, 255}, {2000, 0}}, 255, 1000},
    };
    for (const auto &c : cases) {
        // fadeNode is given no time, so the document is played to now first; that decides which
        // fades count as ended. The reset then lets each case start without a record.
        doc->applyAt(c.now);
        Animations::instance()->reset();
        std::vector<std::unique_ptr<AniActionFadeIn>> fades;
        for (const FadeCall &call : c.calls) {
            fades.emplace_back(new AniActionFadeIn(AniKindFadeIn, 0, call.end));
            AniActionFadeInOut::fadeNode(*fades.back(), n.get(), call.value);
        }
        const NodeMaterial *m = material(0);
        ASSERT_NE(m, nullptr) << c.name;
        EXPECT_EQ(m->transparency, c.transparency) << c.name;
        EXPECT_EQ(m->claimTime, c.claim) << c.name;
    }
}

TEST_F(MaterialActionTest, FadeHoldsItsEndsAndShowsAsBlending)
{
    const AniNodePtr n = addBox({0, 0, 0}, {1, 1, 1});
    bindScene();
    add(new AniActionFadeIn(AniKindFadeIn, 1000, 3000), {n});
    // Times outside the span show the end values: 0 at time 0, 255 at 8000. Halfway, 127.5 is cut
    // to 127.
    const struct { uint32_t t; int transparency; } cases[] = {{0, 0}, {2000, 127}, {3000, 255}, {8000, 255}};
    for (const auto &c : cases) {
        collect(c.t);
        ASSERT_NE(material(0), nullptr);
        EXPECT_EQ(material(0)->transparency, c.transparency) << c.t;
    }
    doc->applyAt(2000);
    // The record's transparency is used as alpha, so 0 is invisible and 255 opaque.
    EXPECT_EQ(shownSet(n)->GetDiffuse().a, 127);
    EXPECT_EQ(shownSet(n)->GetSceneBlending(), 0);
    EXPECT_FALSE(shownSet(n)->IsDepthWriteEnabled());
    doc->applyAt(8000); // already opaque: the original set stays
    EXPECT_EQ(shownSet(n)->GetDiffuse(), CColor(200, 200, 200, 255));
}

TEST_F(MaterialActionTest, FadeSettersMergeAndPreview)
{
    const AniNodePtr n = addBox({0, 0, 0}, {1, 1, 1});
    bindScene();
    auto *a = add(new AniActionFadeOut(AniKindFadeOut, 0, 1000), {n});
    const int steps = doc->undoStepCount();
    a->setTransparencies(200, 20, true);
    EXPECT_EQ(doc->undoStepCount(), steps);
    EXPECT_EQ(a->transparencies(), std::make_pair(255, 0));
    a->setTransparencies(200, 20);
    EXPECT_EQ(doc->undoStepCount(), steps + 1);
    EXPECT_EQ(a->transparencies(), std::make_pair(200, 20));
}

TEST_F(MaterialActionTest, TwinkleShowsInTheFirstHalfOfEachPeriod)
{
    // The period is the span divided by the times: 2000 / 2 = 1000, on from 0 to 499 and off from
    // 500 to 999.
    const struct { uint32_t t, start, end; int times; bool on; } cases[] = {
        {0, 0, 2000, 2, true}, {499, 0, 2000, 2, true}, {500, 0, 2000, 2, false}, {999, 0, 2000, 2, false},
        {1000, 0, 2000, 2, true}, {1700, 0, 2000, 2, false},
        // The phase follows the absolute time, not the start of the action.
        {1300, 1000, 3000, 2, true}, {1600, 1000, 3000, 2, false},
        {100, 0, 2000, 0, false}, {0, 0, 10, 20, false}, {5, 0, 1, 1, true},
    };
    // A count of 0, or 20 periods in a span of 10, gives off. Time 5 with an end of 1 is still on:
    // isOn answers for the phase and does not refuse times past the end.
    for (const auto &c : cases)
        EXPECT_EQ(AniActionTwinkle::isOn(c.t, c.start, c.end, c.times), c.on)
            << c.t << " in [" << c.start << ", " << c.end << "] x" << c.times;
}

TEST_F(MaterialActionTest, StaggeredColourAndTwinkleGoNodeByNode)
{
    const AniNodePtr a = addBox({0, 0, 0}, {1, 1, 1});
    const AniNodePtr b = addBox({10, 0, 0}, {11, 1, 1});
    const AniNodePtr c = addBox({20, 0, 0}, {21, 1, 1});
    bindScene();
    auto *colour = add(new AniActionColor(AniKindColor, 0, 3000), {a, b, c});
    colour->setColors(CColor(0, 0, 0, 255), CColor(200, 100, 50, 255));
    colour->setVecOrder({2});
    colour->setOrderType(1);
    ASSERT_EQ(colour->cycle(), 1000);
    // The three elements have turns of 1000 each. At 1500 the first turn is over, the second is
    // half done and the third has not begun. Colour gives all three a record, holding the start or
    // end colour outside an element's own turn.
    collect(1500);
    EXPECT_EQ(material(0)->color, CColor(200, 100, 50, 255));
    EXPECT_EQ(material(1)->color, CColor(100, 50, 25, 255));
    EXPECT_EQ(material(2)->color, CColor(0, 0, 0, 255));
    doc->removeAction(colour->id());

    auto *twinkle = add(new AniActionTwinkle(AniKindTwinkle, 0, 3000), {a, b, c});
    twinkle->setTimes(30); // a period of 100 ms
    twinkle->setVecOrder({2});
    twinkle->setOrderType(1);
    // In the second element's turn, 1520 is 20 into a period of 100, within the first 50, while
    // 1570 is 70 into it. Unlike with colour, the elements out of turn get no record.
    collect(1520);
    EXPECT_EQ(material(0), nullptr);
    ASSERT_NE(material(1), nullptr);
    EXPECT_EQ(material(1)->color, CColor::Yellow);
    EXPECT_EQ(material(2), nullptr);
    collect(1570);
    EXPECT_EQ(material(1), nullptr);
}

TEST_F(MaterialActionTest, GrowHandsOneEntryPerNodeAndAction)
{
    const AniNodePtr low = addBox({0, 0, 0}, {10, 10, 10});
    const AniNodePtr high = addBox({20, 0, 0}, {30, 10, 100});
    bindScene();
    auto *grow = add(new AniActionClip(AniKindGrow, 1000, 3000), {low, high});
    collect(2000);
    for (uint32_t id : {0u, 1u}) {
        const NodeMaterial *m = material(id);
        ASSERT_NE(m, nullptr) << id;
        ASSERT_EQ(m->growBoxes.size(), 1u);
        EXPECT_FLOAT_EQ(m->growRatios[0], 0.5f);
        expectPoint(m->growDirections[0], {0, 0, 1}, 0, "direction");
        EXPECT_TRUE(m->growKeyFrame.isGrow());
    }
    // One box over the whole group: both nodes share it.
    const OrientedBox &box0 = material(0)->growBoxes[0], &box1 = material(1)->growBoxes[0];
    expectPoint(box0.center(), box1.center(), 0, "group box");
    // Each element alone is 10 wide in x, but together they reach from 0 to 30, so a width above
    // 20 can only be that of the shared box.
    EXPECT_GT(box0.maximum.x - box0.minimum.x, 20.0f);
    // Before the span it holds ratio 0; after it, nothing.
    collect(0);
    EXPECT_FLOAT_EQ(material(0)->growRatios[0], 0.0f);
    collect(3500);
    EXPECT_EQ(material(0), nullptr);

    // A second grow action adds a second entry; its key frame decides.
    auto *second = add(new AniActionClip(AniKindGrow, 0, 4000), {low});
    second->setStartPos(10);
    second->setGrow(false);
    collect(2000);
    ASSERT_EQ(material(0)->growBoxes.size(), 2u);
    EXPECT_FALSE(material(0)->growKeyFrame.isGrow());
    EXPECT_EQ(material(0)->growKeyFrame.startPos(), 10);
    (void)grow;
}

TEST_F(MaterialActionTest, StaggeredGrowCutsEachNodeInItsBox)
{
    const AniNodePtr a = addBox({0, 0, 0}, {1, 1, 1});
    const AniNodePtr b = addBox({10, 0, 0}, {11, 1, 2});
    const AniNodePtr c = addBox({20, 0, 0}, {21, 1, 3});
    vgx::CRefPtr<vgx::CVisualNode> bare(new vgx::CVisualNode);
    // addBox would give it geometry, so this element is made by hand. Its id must equal its index,
    // and centres needs an entry to stay in step with nodes.
    bare->Tag().SetObjID(3);
    nodes.emplace_back(bare.get());
    centres.push_back({0, 0, 0});
    bindScene();
    // The bare element (centre at the origin) goes first.
    auto *grow = add(new AniActionClip(AniKindGrow, 0, 4000), {a, b, c, nodes.back()});
    grow->setVecOrder({2});
    grow->setOrderType(1);
    ASSERT_EQ(grow->cycle(), 1000);
    // Four elements in 4000 give turns of 1000. At 2250 the bare element and a are done, b is 250
    // into its turn, ratio 0.25, and c still waits at 0.
    collect(2250);
    const float ratios[] = {1.0f, 0.25f, 0.0f};
    for (uint32_t id = 0; id < 3; ++id) {
        ASSERT_NE(material(id), nullptr);
        EXPECT_FLOAT_EQ(material(id)->growRatios[0], ratios[id]) << id;
        // The heights are 1, 2 and 3, so the own boxes have centres at 0.5, 1 and 1.5; a box over
        // the group would give 1.5 for all.
        EXPECT_NEAR(material(id)->growBoxes[0].center().z, (id + 1) * 0.5f, 1e-4f) << "own box " << id;
    }
    EXPECT_EQ(material(3), nullptr) << "an element without geometry is never cut";
}

TEST_F(MaterialActionTest, GrowPlaneSweepsTheBoundsWithAMargin)
{
    const AniNodePtr n = addBox({0, 0, 0}, {10, 10, 100});
    bindScene();
    auto *grow = add(new AniActionClip(AniKindGrow, 1000, 3000), {n});
    // The element is 100 high and the plane runs from -25 to 125, a sweep of 150 with 25 beyond
    // either end, so the element is wholly cut at the start and wholly shown at the end. Halfway
    // that is -25 + 75 = 50. A startPos of 10 shifts the plane by 15, a tenth of the sweep.
    const struct { uint32_t t; int startPos; double planeZ; } cases[] = {
        {0, 0, -25}, {1000, 0, -25}, {2000, 0, 50}, {3000, 0, 125}, {2000, 10, 50 + 15},
    };
    for (const auto &c : cases) {
        grow->setStartPos(c.startPos);
        doc->applyAt(c.t);
        const auto &planes = shownSet(n)->GetClipPlanes();
        ASSERT_EQ(planes.size(), 1u) << c.t;
        const vgx::CPlaneCoef &p = planes.begin()->second;
        // Growing keeps what lies below the plane: the normal points down.
        EXPECT_NEAR(p.c, -1.0, 1e-6) << c.t;
        // With a level plane c * z + d = 0, the height is d / -c.
        EXPECT_NEAR(p.d / -p.c, c.planeZ, 1e-3) << c.t << " startPos " << c.startPos;
        EXPECT_TRUE(shownSet(n)->IsClipPlaneFillFace());
    }
    doc->applyAt(3500); // after the span the element is whole again
    EXPECT_TRUE(shownSet(n)->GetClipPlanes().empty());
}

} // namespace

// The document's nodes are bound anew under the same ids (a model reloaded):
// the colours of the next frames go to the new nodes, not the old ones.
TEST_F(MaterialActionTest, ColourGoesToTheNodesBoundLast)
{
    const AniNodePtr first = addBox({0, 0, 0}, {1, 1, 1});
    bindScene();
    auto *a = add(new AniActionColor(AniKindColor, 0, 1000), {first});
    a->setColors(CColor(255, 0, 0, 255), CColor(255, 0, 0, 255));
    doc->applyAt(500);
    vgx::CStateSet *const before = shownSet(first);
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->GetDiffuse(), CColor(255, 0, 0, 255));

    // addBox takes the id from the size of nodes, so emptying it gives the new element id 0 again
    // while first is still alive.
    nodes.clear();
    const AniNodePtr second = addBox({0, 0, 0}, {1, 1, 1});
    ASSERT_EQ(second->Tag().GetObjID(), first->Tag().GetObjID());
    bindScene();
    a->setRelatedNodes({second});
    doc->applyAt(600);
    ASSERT_NE(shownSet(second), nullptr);
    EXPECT_EQ(shownSet(second)->GetDiffuse(), CColor(255, 0, 0, 255));
}
