/*
 * Checks how the compositor builds a frame: transforms and materials are gathered per object id,
 * apply() writes them to the registered nodes, and reset() empties the tables and brings the nodes
 * back to rest. A test usually calls reset(), fills in entries, calls apply() and then looks at
 * the nodes. The compositor is a singleton that outlives a test, so the fixture registers two
 * nodes and cleans up after itself. The last test takes FrameTable alone, the table keyed by id
 * that can hand a value from one frame to the next.
 */
#include "AnimationTestSupport.h"

#include <Animations.h>
#include <MaterialLibrary.h>

#include <vgx/CGroupNode.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

vgx::CMatrix4f T(float x, float y, float z)
{
    return vgx::CMatrix4f::Translation({x, y, z});
}

bool near(const vgx::CMatrix4f &a, const vgx::CMatrix4f &b)
{
    // Compares element by element with an absolute tolerance, because products with a rotation do
    // not come out exact.
    for (int i = 0; i < 16; ++i)
        if (std::fabs(a.m[i] - b.m[i]) > 1e-4f)
            return false;
    return true;
}

} // namespace

// Object 0 rests at x = 1 and object 1 at the origin, so a frame that forgot the rest transform
// would show on a.
class CompositorTest : public DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        a = makeMeshNode(0, boxPoints({0, 0, 0}, {1, 1, 1}));
        b = makeMeshNode(1, boxPoints({0, 0, 0}, {1, 1, 1}));
        // Set before the nodes are handed to the compositor and the document, so that this is the
        // transform they know as the rest.
        a->SetTransform(T(1, 0, 0)); // rest transform of a
        nodes = {a.get(), b.get()};
        comp->registerNodes(nodes);
        doc->rebuildNodeMap(nodes);
        comp->reset();
    }
    void TearDown() override
    {
        comp->reset();
        // Follow links outlive a reset(), so they are cleared on their own; otherwise they would
        // move nodes in the next test.
        comp->followLinks().clear();
        DocumentTest::TearDown();
    }
    Animations *comp = Animations::instance();
    vgx::CRefPtr<vgx::CVisualNode> a, b;
    AniNodeList nodes;
};

TEST_F(CompositorTest, TransformsComposeOnTheRestTransform)
{
    // An empty frame still gives b a transform, the identity, although none was ever set on it.
    comp->apply(0);
    EXPECT_EQ(*a->GetTransform(), T(1, 0, 0));
    ASSERT_NE(b->GetTransform(), nullptr);
    EXPECT_TRUE(b->GetTransform()->IsIdentity()) << "a frame without transforms leaves the nodes at rest";

    const vgx::CMatrix4f A = vgx::CMatrix4f::Rotation(0.5f, {0, 0, 1});
    const vgx::CMatrix4f B = T(0, 2, 0);
    // A later transform is multiplied on the right, giving rest * A * B. A is a rotation, so the
    // other order would put the node elsewhere and fail the comparison.
    comp->composeTransform(0, A);
    comp->composeTransform(0, B);
    comp->composeTransform(5, B); // not registered: no effect
    EXPECT_TRUE(near(comp->frameTransform(0), A * B));
    EXPECT_TRUE(comp->frameTransform(7).IsIdentity());
    comp->apply(0);
    EXPECT_TRUE(near(*a->GetTransform(), T(1, 0, 0) * A * B));
    ASSERT_NE(b->GetTransform(), nullptr);
    EXPECT_TRUE(b->GetTransform()->IsIdentity());

    comp->reset();
    EXPECT_EQ(*a->GetTransform(), T(1, 0, 0));
    EXPECT_TRUE(comp->frameTransforms().empty());
}

TEST_F(CompositorTest, FollowerMovesWithItsTargetInsideTheSpan)
{
    FollowLink link;
    link.startTime = 1000;
    link.endTime = 2000;
    link.targetAtStart = T(10, 0, 0);
    link.targetAtEnd = T(30, 0, 0);
    // The first key is the target's id and the second the follower's: b follows a.
    comp->followLinks()[0][1] = link;

    struct Case
    {
        uint32_t t;
        float targetX;
        float followerX;
    };
    // b rests at the origin, so its x is the shift itself. At 1500 that is 20 - 10 = 10. At 2500
    // the target's present 99 no longer counts and the shift is 30 - 10 = 20.
    const Case cases[] = {
        {500, 15, 0},   // before the span: not moved
        {1500, 20, 10}, // target now x inverse(target at start)
        {2500, 99, 20}, // after the span: the offset of the span end
    };
    for (const Case &c : cases) {
        comp->reset();
        comp->composeTransform(0, T(c.targetX, 0, 0));
        comp->apply(c.t);
        ASSERT_NE(b->GetTransform(), nullptr);
        EXPECT_NEAR(b->GetTransform()->GetTranslation().x, c.followerX, 1e-4) << c.t;
    }
    // No transform of the target in the frame: the follower stays.
    comp->reset();
    // The time lies inside the span, but the target has no entry in this frame. The follower keeps
    // its own y = 3 and gets no shift from the link.
    comp->composeTransform(1, T(0, 3, 0));
    comp->apply(1500);
    EXPECT_NEAR(b->GetTransform()->GetTranslation().y, 3, 1e-5);
    EXPECT_NEAR(b->GetTransform()->GetTranslation().x, 0, 1e-5);
}

TEST_F(CompositorTest, ColourAndTransparencyGiveTheSharedColourMaterial)
{
    vgx::CStateSet *original = a->GetRenderable(0)->GetStateSet();
    NodeMaterial &m = comp->nodeMaterial(a.get());
    m.hasColor = true;
    m.color = vgx::CColor(128, 0, 0, 255);
    // With both values set, the transparency takes the place of the colour's alpha: 255 becomes
    // 128.
    m.hasTransparency = true;
    m.transparency = 128;
    comp->apply(0);
    // Compares pointers: the library hands out one material per colour, so elements of equal
    // colour share it.
    EXPECT_EQ(a->GetRenderable(0)->GetStateSet(), MaterialLibrary::instance()->GetColorMaterial(vgx::CColor(128, 0, 0, 128)));
    // apply() uses up the material entries. Transforms stay until reset(), so a second apply()
    // without one still moves the nodes but has no materials left to work from.
    EXPECT_TRUE(comp->nodeMaterials().empty());
    comp->reset();
    EXPECT_EQ(a->GetRenderable(0)->GetStateSet(), original);
}

TEST_F(CompositorTest, TransparencyWithoutColour)
{
    struct Case
    {
        uint8_t originalAlpha;
        int transparency;
        bool replaced;
        int blending;
        bool depthWrite;
    };
    // A transparency equal to the own alpha leaves the own set in place, and the last two columns
    // are then not checked. At 255 the copy writes depth; at 60 it blends differently and does
    // not.
    const Case cases[] = {
        {128, 128, false, -1, false},
        {100, 255, true, 5, true},
        {255, 60, true, 0, false},
    };
    for (const Case &c : cases) {
        // The reset comes before the new set is assigned, because it puts the element's earlier
        // set back on the renderable.
        comp->reset();
        vgx::CRefPtr<vgx::CStateSet> set(new vgx::CStateSet);
        set->SetDiffuse(vgx::CColor(10, 20, 30, c.originalAlpha));
        b->GetRenderable(0)->SetStateSet(set.get());
        // Makes the document learn its originals anew, so that the set just assigned counts as the
        // element's own and is the one a reset restores.
        doc->clear();
        doc->rebuildNodeMap(nodes);
        NodeMaterial &m = comp->nodeMaterial(b.get());
        m.hasTransparency = true;
        m.transparency = c.transparency;
        comp->apply(0);
        vgx::CStateSet *now = b->GetRenderable(0)->GetStateSet();
        EXPECT_EQ(now != set.get(), c.replaced) << c.transparency;
        if (c.replaced) {
            EXPECT_EQ(now->GetDiffuse(), vgx::CColor(10, 20, 30, uint8_t(c.transparency)));
            EXPECT_EQ(now->GetSceneBlending(), c.blending);
            EXPECT_EQ(now->IsDepthWriteEnabled(), c.depthWrite);
            if (c.blending == 0) {
                EXPECT_TRUE(now->IsDepthTestEnabled());
            }
        }
        comp->reset();
        EXPECT_EQ(b->GetRenderable(0)->GetStateSet(), set.get());
    }
}

TEST_F(CompositorTest, GrowEntriesAddClipPlanes)
{
    // The plane goes through P with normal n, so d = -(n . P). With startPos 0, P.z = C - S / 2 +
    // ratio * S: ratio 0 gives 0.5 - 25.5 = -25 and d = 25; ratio 1 gives 26 and d = -26. With
    // isGrow the normal is (0, 0, -1), so P.z = -25 gives d = -25.
    struct Case
    {
        float ratio;
        int startPos;
        bool isGrow;
        double expectedD; // plane (0, 0, +-1, d)
        double nz;
    };
    // World bounds z 0..1: C = 0.5, E = 1, S = 51.
    const Case cases[] = {
        {0.0f, 0, false, 25.0, 1},   // P.z = -25
        {1.0f, 0, false, -26.0, 1},  // P.z = 26
        {0.5f, 1, false, -1.01, 1},  // P.z = 0.5 + 0.51
        {0.0f, 0, true, -25.0, -1},  // normal flipped
    };
    for (const Case &c : cases) {
        comp->reset();
        doc->clear();
        doc->rebuildNodeMap(nodes);
        OrientedBox box;
        for (const vgx::CVec3f &p : boxPoints({0, 0, 0}, {1, 1, 1}))
            OrientedBox::extend(box, p);
        NodeMaterial &m = comp->nodeMaterial(b.get());
        Json::Value d(Json::objectValue);
        d["startPos"] = c.startPos;
        d["isGrow"] = c.isGrow;
        m.growKeyFrame = KeyFrame(0, d);
        // Boxes, directions and ratios run in parallel: index k in the three lists describes clip
        // plane k. Two equal entries give planes 0 and 1.
        m.growBoxes = {box, box};
        m.growDirections = {vgx::CVec3f(0, 0, 1), vgx::CVec3f(0, 0, 1)};
        m.growRatios = {c.ratio, c.ratio};
        comp->apply(0);
        vgx::CStateSet *s = b->GetRenderable(0)->GetStateSet();
        const auto &planes = s->GetClipPlanes();
        ASSERT_EQ(planes.size(), 2u);
        EXPECT_TRUE(planes.count(0) && planes.count(1));
        EXPECT_DOUBLE_EQ(planes.at(0).c, c.nz);
        EXPECT_NEAR(planes.at(0).d, c.expectedD, 1e-5) << c.ratio << " " << c.startPos;
        EXPECT_TRUE(s->IsClipPlaneFillFace());
        EXPECT_EQ(s->GetFaceMode(), 2);
        ASSERT_NE(s->GetShaderProgram(), nullptr);
    }
}

TEST_F(CompositorTest, FramesInARowFollowTheElementsOwnSet)
{
    // Each frame derives the shown set from the element's own one: a new
    // ratio, another plane count, an edit of the own set and the other
    // blending branch all show in the very next frame.
    vgx::CRefPtr<vgx::CStateSet> own(new vgx::CStateSet);
    // Alpha 200 matches none of the transparencies below, so every row has to show a derived set
    // rather than the own one.
    own->SetDiffuse(vgx::CColor(10, 20, 30, 200));
    b->GetRenderable(0)->SetStateSet(own.get());
    doc->clear();
    doc->rebuildNodeMap(nodes);
    OrientedBox box;
    for (const vgx::CVec3f &p : boxPoints({0, 0, 0}, {1, 1, 1}))
        OrientedBox::extend(box, p);
    Json::Value d(Json::objectValue);
    d["startPos"] = 0;
    d["isGrow"] = false;
    struct Case
    {
        size_t planes;
        float ratio;
        uint8_t red;
        int transparency;
    };
    // Neighbouring rows differ in few values, so a derived set reused by mistake shows up: ratio
    // and transparency change first, then the plane count with the ratio, then only the red of the
    // own set.
    const Case cases[] = {
        {2, 0.0f, 10, 100}, {2, 1.0f, 10, 150}, {1, 0.5f, 10, 150}, {1, 0.5f, 90, 150},
        {0, 0.0f, 90, 100}, {0, 0.0f, 90, 255}, {0, 0.0f, 90, 60},
    };
    for (const Case &c : cases) {
        comp->reset();
        // The own set is edited in place with no rebuildNodeMap() after it, so the next frame has
        // to notice the change from the set itself.
        if (own->GetDiffuse().r != c.red)
            own->SetDiffuse(vgx::CColor(c.red, 20, 30, 200));
        NodeMaterial &m = comp->nodeMaterial(b.get());
        m.hasTransparency = true;
        m.transparency = c.transparency;
        if (c.planes)
            m.growKeyFrame = KeyFrame(0, d);
        for (size_t k = 0; k < c.planes; ++k) {
            m.growBoxes.push_back(box);
            m.growDirections.emplace_back(0, 0, 1);
            m.growRatios.push_back(c.ratio);
        }
        comp->apply(0);
        const vgx::CStateSet *shown = b->GetRenderable(0)->GetStateSet();
        ASSERT_NE(shown, own.get());
        EXPECT_EQ(shown->GetDiffuse(), vgx::CColor(c.red, 20, 30, uint8_t(c.transparency))) << c.transparency;
        EXPECT_EQ(shown->IsDepthWriteEnabled(), c.transparency == 255);
        // Below 255 the derived set states the depth test explicitly; at 255 it leaves that
        // attribute unset.
        EXPECT_EQ(shown->IsSet(vgx::CStateSet::ATTR_DEPTH_TEST), c.transparency != 255);
        ASSERT_EQ(shown->GetClipPlanes().size(), c.planes);
        if (c.planes) {
            // The grow formula for these bounds, with d = -P.z: ratio 0.5 puts the plane at z =
            // 0.5, so d = 25 - 25.5 = -0.5.
            EXPECT_NEAR(shown->GetClipPlanes().at(0).d, 25.0 - 51.0 * c.ratio, 1e-5) << c.ratio;
        }
        EXPECT_EQ(own->GetDiffuse().a, 200) << "the element's own set is never edited";
        EXPECT_TRUE(own->GetClipPlanes().empty());
    }
    comp->reset();
    EXPECT_EQ(b->GetRenderable(0)->GetStateSet(), own.get());
}

TEST_F(CompositorTest, FramesTakeTheirEntriesInAnyIdOrder)
{
    // Each frame takes the entries of the last one again, in whatever order
    // its elements come, and shows only its own values; an element left out
    // stands at rest with its own set.
    const vgx::CStateSet *own[] = {a->GetRenderable(0)->GetStateSet(), b->GetRenderable(0)->GetStateSet()};
    const vgx::CMatrix4f rest[] = {T(1, 0, 0), vgx::CMatrix4f()};
    vgx::CVisualNode *const both[] = {a.get(), b.get()};
    struct Frame
    {
        std::vector<int> order; // indices into both
        float x;
        bool colourFirst;
    };
    // The third frame leaves a out between frames that move it, so a must return to rest and not
    // keep x = 3 from the frame before.
    const Frame frames[] = {
        {{1, 0}, 2, true}, {{0, 1}, 3, false}, {{1}, 4, true}, {{0, 1}, 5, true}, {{1, 0}, 6, false},
    };
    for (const Frame &f : frames) {
        SCOPED_TRACE(f.x);
        comp->reset();
        for (int k : f.order) {
            const uint32_t id = aniObjectId(both[k]);
            // Two entries for one id, so the second has to join the first: together they give T(0,
            // x, x). Had the first started from last frame's value, the sum would be too large.
            comp->composeTransform(id, T(0, f.x, 0));
            comp->composeTransform(id, T(0, 0, f.x));
            // Without colourFirst the first element is moved but asks for no material. In the
            // second frame that is a, which was red 20 in the first and must now show its own set.
            if (k == f.order.front() && !f.colourFirst)
                continue;
            NodeMaterial &m = comp->nodeMaterial(both[k]);
            m.hasColor = true;
            // The red differs from frame to frame (x = 2 gives 20, x = 3 gives 30), so a colour
            // left over from an earlier frame cannot pass.
            m.color = vgx::CColor(uint8_t(f.x * 10), 0, 0, 255);
        }
        comp->apply(0);
        for (int k = 0; k < 2; ++k) {
            const auto at = std::find(f.order.begin(), f.order.end(), k);
            const bool moved = at != f.order.end();
            // An element is coloured if it is in the frame and was not the one skipped above.
            const bool coloured = moved && (at != f.order.begin() || f.colourFirst);
            ASSERT_NE(both[k]->GetTransform(), nullptr);
            EXPECT_TRUE(near(*both[k]->GetTransform(), moved ? rest[k] * T(0, f.x, f.x) : rest[k])) << k;
            const vgx::CStateSet *shown = both[k]->GetRenderable(0)->GetStateSet();
            if (coloured)
                EXPECT_EQ(shown, MaterialLibrary::instance()->GetColorMaterial(vgx::CColor(uint8_t(f.x * 10), 0, 0, 255)))
                    << k;
            else
                EXPECT_EQ(shown, own[k]) << k;
        }
    }
    comp->reset();
    for (int k = 0; k < 2; ++k) {
        EXPECT_TRUE(near(*both[k]->GetTransform(), rest[k]));
        EXPECT_EQ(both[k]->GetRenderable(0)->GetStateSet(), own[k]);
    }
}

TEST_F(CompositorTest, TheTablesHoldTheCurrentFrameOnly)
{
    // Entries of the frame before, kept for the same elements to take again,
    // are never seen: not in the tables, their look-ups or a snapshot.
    struct Frame
    {
        std::vector<uint32_t> moved, coloured;
    };
    // Ids drop out and come back, separately for transforms and materials. The third frame has a
    // transform but no material, the fourth the reverse, and the last has neither, so leftovers in
    // one table cannot hide behind the other.
    const Frame frames[] = {{{0, 1}, {0, 1}}, {{1}, {1}}, {{0}, {}}, {{}, {0}}, {{1, 0}, {1, 0}}, {{}, {}}};
    for (const Frame &f : frames) {
        comp->reset();
        for (uint32_t id : f.moved)
            comp->composeTransform(id, T(float(id) + 1, 0, 0));
        for (uint32_t id : f.coloured)
            comp->nodeMaterial(id == 0 ? a.get() : b.get()).hasColor = true;
        // Taken before apply(), which would empty the material table. The caller owns the
        // snapshot.
        std::unique_ptr<Animations> snap(comp->snapshot());
        for (uint32_t id : {0u, 1u}) {
            const bool moved = std::count(f.moved.begin(), f.moved.end(), id) != 0;
            EXPECT_EQ(comp->findFrameTransform(id) != nullptr, moved) << id;
            EXPECT_EQ(comp->frameTransform(id), moved ? T(float(id) + 1, 0, 0) : vgx::CMatrix4f()) << id;
        }
        EXPECT_EQ(comp->frameTransforms().size(), f.moved.size());
        EXPECT_EQ(comp->nodeMaterials().size(), f.coloured.size());
        // The tables are emptied first, so the counts below come from the snapshot alone; an
        // earlier frame's entry carried along in it would make them too high.
        comp->reset();
        comp->restoreSnapshot(*snap);
        EXPECT_EQ(comp->frameTransforms().size(), f.moved.size());
        EXPECT_EQ(comp->nodeMaterials().size(), f.coloured.size());
        for (const auto &entry : comp->nodeMaterials())
            EXPECT_TRUE(entry.second.hasColor) << entry.first;
        comp->apply(0);
        EXPECT_TRUE(comp->nodeMaterials().empty());
    }
    comp->reset();
    EXPECT_TRUE(comp->frameTransforms().empty());
}

TEST_F(CompositorTest, EveryNodeComesBackToRestWhoeverMovedIt)
{
    // A frame writes and a reset puts back only what may have changed: a
    // node moved from outside (between frames or inside one) and a frame
    // written on top of another without a reset still end at the rest.
    const vgx::CMatrix4f rest[] = {T(1, 0, 0), vgx::CMatrix4f()};
    vgx::CVisualNode *const both[] = {a.get(), b.get()};
    // NudgeB writes to the node directly, so the compositor is not told of it.
    enum Step { Reset, MoveA, Apply, NudgeB };
    struct Sequence
    {
        const char *name;
        std::vector<Step> steps;
        // False only where no apply() or reset() follows the nudge; there b still stands at z = 7
        // when the steps end.
        bool bAtRestAfterApply;
    };
    const Sequence sequences[] = {
        {"frames in a row", {Reset, MoveA, Apply, Reset, MoveA, Apply}, true},
        {"nudged between frames", {Reset, MoveA, Apply, NudgeB, Reset, MoveA, Apply}, true},
        {"nudged inside a frame", {Reset, MoveA, NudgeB, Apply}, true},
        {"nudged after the reset of an empty frame", {Reset, Apply, NudgeB, Reset, MoveA, Apply}, true},
        {"a frame on a frame", {Reset, MoveA, Apply, Apply, Apply}, true},
        {"nudged after the last frame", {Reset, MoveA, Apply, NudgeB}, false},
    };
    for (const Sequence &q : sequences) {
        SCOPED_TRACE(q.name);
        comp->reset();
        for (Step step : q.steps) {
            switch (step) {
            case Reset: comp->reset(); break;
            case MoveA: comp->composeTransform(0, T(0, 3, 0)); break;
            case Apply: comp->apply(0); break;
            case NudgeB: b->SetTransform(T(0, 0, 7)); break;
            }
        }
        // Also holds after three apply() calls in a row: each starts from the rest transform, so y
        // is 3 and not 9.
        EXPECT_TRUE(near(*a->GetTransform(), rest[0] * T(0, 3, 0)));
        EXPECT_EQ(near(*b->GetTransform(), rest[1]), q.bAtRestAfterApply);
        // b has no entry in any of these frames, yet this reset has to undo the nudge that the
        // last sequence leaves behind.
        comp->reset();
        for (int k = 0; k < 2; ++k)
            EXPECT_TRUE(near(*both[k]->GetTransform(), rest[k])) << k;
    }
}

TEST_F(CompositorTest, SnapshotPutsTheTablesBack)
{
    comp->composeTransform(0, T(1, 2, 3));
    comp->nodeMaterial(a.get()).hasColor = true;
    std::unique_ptr<Animations> snap(comp->snapshot());
    // A different frame is built and applied in between. Restoring must replace the tables, not
    // add to them: id 1 is gone and id 0 is back.
    comp->reset();
    comp->composeTransform(1, T(4, 5, 6));
    comp->apply(0);
    comp->restoreSnapshot(*snap);
    EXPECT_EQ(comp->frameTransforms().size(), 1u);
    EXPECT_EQ(comp->frameTransform(0), T(1, 2, 3));
    ASSERT_EQ(comp->nodeMaterials().size(), 1u);
    EXPECT_TRUE(comp->nodeMaterials().begin()->second.hasColor);
    EXPECT_EQ(comp->registeredNodes().size() >= 2, true);
}

TEST_F(CompositorTest, TextureOwnership)
{
    // With no claim made yet, nothing covers the texture.
    EXPECT_FALSE(comp->textureCovered(0, 0, 100, 50));
    comp->claimTexture(a.get(), 1000, 2000);
    struct Case
    {
        uint32_t start, end, t;
        bool covered;
    };
    // The owner runs from 1000 to 2000. At 1600 a span ending at 1800 is covered, as the owner
    // outlasts it, but one ending at 2500 is not. Outside its own span an action is covered while
    // the owner runs: at 1900 but not at 2100.
    const Case cases[] = {
        {1000, 2000, 5000, true}, // the owner itself
        {1500, 1800, 1600, true}, // inside its own span, owner ends later
        {1500, 2500, 1600, false},
        {3000, 4000, 1900, true}, // outside its own span: owner still running
        {3000, 4000, 2100, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(comp->textureCovered(0, c.start, c.end, c.t), c.covered) << c.start << "-" << c.end << "@" << c.t;
    // A new claim for the same node replaces the old one. The owner now ends at 10, so at 1900 it
    // no longer covers anything.
    comp->claimTexture(a.get(), 0, 10);
    EXPECT_FALSE(comp->textureCovered(0, 3000, 4000, 1900));
}

// The frame table: ids taken in any order are walked in id order; an id's
// value stays in place from frame to frame (kept, or new after a drop);
// ids beyond the flat list behave the same.
TEST(FrameTableTest, EntriesKeepTheirPlaceAndWalkInIdOrder)
{
    struct Case
    {
        const char *name;
        std::vector<uint32_t> first, second; // ids taken in two frames
    };
    const uint32_t far = 5000000;
    const std::vector<Case> cases = {
        {"in order", {1, 2, 3, 700}, {1, 2, 3, 700}},
        {"reversed", {700, 3, 2, 1}, {3, 1}},
        {"mixed and far", {far + 2, 4, far, 0, 9}, {9, far, 5, far + 1}},
        {"many", {}, {}},
    };
    // Copied by value, because the last row gets its ids filled in here.
    for (Case c : cases) {
        if (c.first.empty()) // more ids than one chunk of slots, taken backwards
            for (uint32_t id = 2000; id-- > 0;)
                (id % 3 ? c.first : c.second).push_back(id * 7);
        FrameTable<int> table;
        std::vector<const int *> places;
        // Starts as true, so the first take() has to write false itself.
        bool kept = true;
        for (uint32_t id : c.first) {
            int &v = table.take(id, kept);
            EXPECT_FALSE(kept) << c.name << " " << id;
            EXPECT_EQ(v, 0) << c.name;
            // One more than the id, so that even id 0 stores something other than the 0 of a new
            // value.
            v = int(id) + 1;
            places.push_back(&v);
        }
        // The addresses were noted while more ids were still being added. They must hold
        // afterwards, since callers keep references while the table grows.
        for (size_t i = 0; i < c.first.size(); ++i) {
            EXPECT_EQ(table.findLive(c.first[i]), places[i]) << c.name << ": values stay in place";
            EXPECT_EQ(*places[i], int(c.first[i]) + 1) << c.name;
        }
        std::vector<uint32_t> sorted = c.first;
        std::sort(sorted.begin(), sorted.end());
        std::vector<uint32_t> walked;
        for (const auto &e : table) {
            walked.push_back(e.first);
            EXPECT_EQ(e.second, int(e.first) + 1) << c.name;
        }
        EXPECT_EQ(walked, sorted) << c.name;

        // Ends the frame: look-ups find nothing any more, but the values stay behind for a later
        // take() of the same id.
        table.clear();
        EXPECT_TRUE(table.empty()) << c.name;
        for (uint32_t id : c.first)
            EXPECT_EQ(table.findLive(id), nullptr) << c.name << ": an earlier frame's is not current";
        // Forgets the value held for one id, so that taking it again starts from 0 like an id
        // never seen.
        if (!c.first.empty())
            table.dropEarlier(c.first.front());
        for (uint32_t id : c.second) {
            // An id is kept if the first frame had it and it was not dropped. In the first row 1
            // was dropped and comes back as 0, while 2 comes back as 3.
            const bool held = std::find(c.first.begin(), c.first.end(), id) != c.first.end() && id != c.first.front();
            const int v = table.take(id, kept);
            EXPECT_EQ(kept, held) << c.name << " " << id;
            EXPECT_EQ(v, held ? int(id) + 1 : 0) << c.name << " " << id;
        }
        sorted = c.second;
        std::sort(sorted.begin(), sorted.end());
        // In the reversed row this holds 1 and 3 only, although 2 and 700 still have values from
        // the first frame.
        const std::map<uint32_t, int> current = table.current();
        walked.clear();
        for (const auto &e : current)
            walked.push_back(e.first);
        EXPECT_EQ(walked, sorted) << c.name << ": only this frame's entries";
    }
}
