// Node tree: ownership, transforms, visibility, boxes and ray hits.
#include <vgx/CGroupNode.h>
#include <vgx/CNodeVisitor.h>
#include <vgx/CPrimitiveRenderable.h>
#include <vgx/CScene.h>
#include <vgx/CVisualNode.h>
#include <vgx/SceneStamp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "UnitCube.h"

using namespace vgx;

namespace {

// Checks the scene tree: who owns a node, how transforms, visibility and flags reach boxes and ray
// hits, and what change stamps report. Several tests run a list of steps against a plain model,
// such as a vector or a box measured afresh, and compare after each step, so a step relies on the
// state left by those before it. Nodes are reference counted and a parent holds a reference to its
// child; a raw pointer in a test is good only while some parent or CRefPtr keeps the node alive.
CPrimitiveRenderable *cube()
{
    return unitCube();
}

// Returns a node that nobody owns yet, so the caller has to add it to a group or put it in a
// CRefPtr. Without a matrix the node has no transform at all, which is not the same as an
// identity.
CVisualNode *cubeNode(const CMatrix4f *m = nullptr)
{
    auto *n = new CVisualNode;
    n->AddRenderable(cube());
    if (m) n->SetTransform(*m);
    return n;
}

// Reports its own deletion through the pointer it was given, so the bool must outlive the node.
struct Probe : CVisualNode {
    explicit Probe(bool *dead) : m_dead(dead) {}
    ~Probe() override { *m_dead = true; }
    bool *m_dead;
};

// The model box walked afresh over every node, as zoom-all measures it.
struct FreshModelBox : CNodeVisitor {
    CBox3f box;
    void apply(CVisualNode &v) override
    {
        // Helpers stay out of the model box, whether marked by a flag, by the temporary type or by
        // a negative ID such as a gizmo's.
        if (v.IsAuxiliary() || v.GetTempNodeType() == CVisualNode::TEMP_AUXILIARY || v.GetID() < 0) return;
        box.AddBox(v.GetBoundingBox());
    }
    void apply(CGroupNode &g) override
    {
        // An auxiliary group isn't entered, so everything below it is left out too, whatever the
        // flags of its children.
        if (!g.IsAuxiliary()) traverse(g);
    }
    void apply(CRefGroupNode &g) override
    {
        // A placed copy is measured as a whole through its own box, which carries its transform;
        // the shared content below it is not walked.
        if (!g.IsAuxiliary()) box.AddBox(g.GetBoundingBox());
    }
};

// Compares bytes instead of values, so even 0 against -0 counts as a difference and no rounding is
// forgiven.
bool sameBits(const CBox3f &a, const CBox3f &b)
{
    return std::memcmp(&a.Min(), &b.Min(), sizeof(CVec3f)) == 0 && std::memcmp(&a.Max(), &b.Max(), sizeof(CVec3f)) == 0;
}

} // namespace

TEST(SceneTree, GroupsOwnChildrenAndMoveThemBetweenParents)
{
    CRefPtr<CScene> scene = new CScene;
    CGroupNode *root = scene->GetRootNode();
    CRefPtr<CGroupNode> a = new CGroupNode, b = new CGroupNode;
    root->AddChild(a.get());
    root->AddChild(b.get());
    bool dead = false;
    // No CRefPtr holds the probe, so the groups' references alone decide how long it lives.
    auto *child = new Probe(&dead);
    ASSERT_TRUE(a->AddChild(child));
    EXPECT_EQ(child->Scene(), scene.get());
    // The group a holds the only reference, so the move must not let go of the child before b has
    // taken it.
    ASSERT_TRUE(b->AddChild(child)); // moves
    EXPECT_EQ(a->NumChildren(), 0);
    EXPECT_EQ(child->GetParent(), b.get());
    // No cycles, no null, no self.
    EXPECT_FALSE(a->AddChild(a.get()));
    // root is the parent of a, so accepting it as a child would close a ring.
    EXPECT_FALSE(a->AddChild(root));
    EXPECT_FALSE(a->AddChild(nullptr));
    // Detaching drops the group's reference: the last one deletes.
    child->SetParent(nullptr);
    EXPECT_TRUE(dead);

    // A group that dies leaves its surviving children without a parent.
    CRefPtr<CVisualNode> kept = new CVisualNode;
    {
        // The inner block ends the group's life while kept still has a reference of its own, so
        // the child survives and must not point at a deleted parent.
        CRefPtr<CGroupNode> g = new CGroupNode;
        g->AddChild(kept.get());
    }
    EXPECT_EQ(kept->GetParent(), nullptr);
    EXPECT_EQ(kept->Scene(), nullptr);
}

// Flags and renderables past the first ones a node keeps in itself: a
// sequence of adds and removes against a plain model after every step.
TEST(SceneTree, FlagsAndRenderablesMatchAPlainListAfterEveryStep)
{
    CRefPtr<CVisualNode> node = new CVisualNode;
    const std::vector<int> seen = {0, 1, 5, 7, 128, -3};
    std::vector<int> flags;
    struct Step {
        bool add;
        int flag;
    };
    // The list covers the awkward cases: 1 is added twice and then removed once, after which it
    // must be gone; 7 is removed before it was ever added; and the last step removes 1 again when
    // no flag is left.
    const std::vector<Step> steps = {{true, 0},   {true, 1},   {true, 128},  {true, 5},   {true, 1},   {false, 1},
                                     {false, 7},  {true, 7},   {false, 0},   {false, 128}, {true, 1},  {true, -3},
                                     {false, 5},  {false, 7},  {false, 1},   {false, -3}, {false, 1}};
    for (size_t i = 0; i < steps.size(); ++i) {
        const auto [add, flag] = steps[i];
        if (add) {
            node->AddFlag(flag);
            if (std::find(flags.begin(), flags.end(), flag) == flags.end()) flags.push_back(flag);
        } else {
            node->RemoveFlag(flag);
            flags.erase(std::remove(flags.begin(), flags.end(), flag), flags.end());
        }
        for (int f : seen)
            EXPECT_EQ(node->HasFlag(f), std::find(flags.begin(), flags.end(), f) != flags.end())
                << "step " << i << ", flag " << f;
        // Having any flag at all makes a node auxiliary, even the flag with number 0, as the very
        // first step shows.
        EXPECT_EQ(node->IsAuxiliary(), !flags.empty()) << "step " << i;
    }

    std::vector<CRefPtr<CRenderable>> made;
    for (int i = 0; i < 4; ++i) made.emplace_back(cube());
    std::vector<CRenderable *> drawn;
    auto check = [&](const char *what) {
        // ASSERT leaves only this lambda, not the test, but it does keep the loop below from
        // comparing lists of different lengths.
        ASSERT_EQ(node->GetRenderableCount(), int(drawn.size())) << what;
        for (size_t i = 0; i < drawn.size(); ++i) EXPECT_EQ(node->GetRenderable(int(i)), drawn[i]) << what << " " << i;
        EXPECT_EQ(node->GetRenderable(int(drawn.size())), nullptr) << what;
        // made holds one reference to each renderable and the node one for each time it is listed,
        // so a renderable added twice must count 3.
        for (const auto &r : made)
            EXPECT_EQ(r->RefCount(), 1 + int(std::count(drawn.begin(), drawn.end(), r.get()))) << what;
    };
    // A null renderable is ignored: the count after the four real ones is still 4.
    node->AddRenderable(nullptr);
    for (const auto &r : made) {
        node->AddRenderable(r.get());
        drawn.push_back(r.get());
    }
    check("four added");
    struct Removal {
        const char *what;
        int index;
    };
    // An index refers to the list as it stands at that step, and -1 asks for made[0], which is
    // already gone. Numbering the four 0 to 3, the list goes 1 2 3, then 1 3, stays so for the
    // absent one, then 3, then empty.
    for (const Removal &r : {Removal{"the first", 0}, Removal{"a middle one", 1}, Removal{"an absent one", -1},
                             Removal{"the first again", 0}, Removal{"the last one", 0}}) {
        CRenderable *gone = r.index < 0 ? made[0].get() : drawn[size_t(r.index)];
        node->RemoveRenderable(gone);
        if (r.index >= 0) drawn.erase(drawn.begin() + r.index);
        check(r.what);
    }
    node->AddRenderable(made[2].get());
    node->AddRenderable(made[2].get());
    node->AddRenderable(made[1].get());
    drawn = {made[2].get(), made[2].get(), made[1].get()};
    check("one added twice");
    // Only the first of the two equal entries goes, leaving made[2] and then made[1] in that
    // order.
    node->RemoveRenderable(made[2].get());
    drawn.erase(drawn.begin());
    check("the first of two equal ones");
    node->RemoveAllRenderables();
    drawn.clear();
    check("all removed");
}

// Children past the first ones a group keeps in itself: adds, moves and
// removes on both sides of that boundary against a plain list.
TEST(SceneTree, ChildrenMatchAPlainListAfterEveryStep)
{
    // Both groups live through the whole test, so a node that leaves group for other keeps a
    // parent until it is detached.
    CRefPtr<CGroupNode> group = new CGroupNode, other = new CGroupNode;
    std::vector<CRefPtr<CSceneNode>> made;
    for (int i = 0; i < 7; ++i) made.emplace_back(new CVisualNode);
    std::vector<CSceneNode *> held;
    auto check = [&](const std::string &what) {
        ASSERT_EQ(group->NumChildren(), int(held.size())) << what;
        for (size_t i = 0; i < held.size(); ++i) {
            EXPECT_EQ(group->GetChild(int(i)), held[i]) << what << " " << i;
            EXPECT_EQ(group->IndexOf(held[i]), int(i)) << what << " " << i;
            EXPECT_EQ(held[i]->GetParent(), group.get()) << what << " " << i;
        }
        EXPECT_EQ(group->GetChild(int(held.size())), nullptr) << what;
        for (const auto &n : made) {
            const bool in = std::find(held.begin(), held.end(), n.get()) != held.end();
            // One reference belongs to made and one to the parent, so a node outside the group
            // must be back to 1.
            EXPECT_EQ(n->RefCount(), in ? 2 : 1) << what;
            if (!in) {
                EXPECT_NE(n->GetParent(), group.get()) << what;
            }
        }
    };
    for (int i = 0; i < 7; ++i) {
        group->AddChild(made[size_t(i)].get());
        held.push_back(made[size_t(i)].get());
        check("added " + std::to_string(i));
    }
    struct Step {
        const char *what;
        int index;      // removed at; -1 moves made[moved] to the other group
        size_t moved;
    };
    // Starting from 0 to 6, the removals leave 1 2 3 4 5 6, then 1 2 3 5 6, then 1 2 3 5; moving
    // node 2 away leaves 1 3 5, and the last two steps leave 1 3 and finally 3.
    for (const Step &st : {Step{"the first", 0, 0}, Step{"the last held inline", 3, 0}, Step{"one held apart", 4, 0},
                           Step{"moved away from inside", -1, 2}, Step{"the last", 2, 0}, Step{"the first again", 0, 0}}) {
        if (st.index >= 0) {
            CSceneNode *gone = held[size_t(st.index)];
            EXPECT_TRUE(group->RemoveChild(st.index));
            EXPECT_EQ(gone->GetParent(), nullptr) << st.what;
            held.erase(held.begin() + st.index);
        } else {
            // Adding to the other group has to take the node out of this one, without a
            // RemoveChild.
            other->AddChild(made[st.moved].get());
            held.erase(std::find(held.begin(), held.end(), made[st.moved].get()));
            // Detaching drops the reference of the other group, which brings the count back to the
            // 1 that check expects.
            made[st.moved]->SetParent(nullptr);
        }
        check(st.what);
    }
    // Node 3 is still in the group, so refilling gives the order 3 0 2 4 5 6 and crosses the
    // boundary again from below.
    for (int i : {0, 2, 4, 5, 6}) {
        if (std::find(held.begin(), held.end(), made[size_t(i)].get()) != held.end()) continue;
        group->AddChild(made[size_t(i)].get());
        held.push_back(made[size_t(i)].get());
    }
    check("filled again");
    group->Clear();
    held.clear();
    check("cleared");
}

// A visual or group may make its renderables or children when they are
// first asked for: every reader and every change sees them as if made at
// once, in the order of the calls.
TEST(SceneTree, DeferredRenderablesAndChildrenAreMadeBeforeAnyUse)
{
    // Keeps renderables in a waiting list and hands them over when the base class asks, counting
    // how often that happens. The count lets the test tell a real making from a dropped one.
    struct LateVisual : CVisualNode {
        int made = 0;
        std::vector<CRefPtr<CRenderable>> pending;
        void defer(CRenderable *r)
        {
            if (!HasDeferredRenderables()) pending.clear(); // dropped by RemoveAllRenderables
            // Must come before the new entry is stored: if something is still waiting, this call
            // makes it first, and an entry stored earlier would be made along with it.
            DeferRenderables();
            pending.emplace_back(r);
        }
        void MakeDeferredRenderables() override
        {
            ++made;
            // Fills the list directly, because AddRenderable is itself a use that sets off the
            // making.
            for (auto &r : pending) m_renderables.emplace_back(r.get());
            pending.clear();
        }
    };
    struct LateGroup : CGroupNode {
        int made = 0;
        std::vector<CRefPtr<CSceneNode>> pending;
        void defer(CSceneNode *n)
        {
            if (!HasDeferredChildren()) pending.clear(); // dropped by Clear
            DeferChildren();
            pending.emplace_back(n);
        }
        // Children go in through AddChild so that they get their parent. The group must no longer
        // count as deferred by then, or that call would ask for the making again.
        void MakeDeferredChildren() override
        {
            ++made;
            for (auto &n : pending) AddChild(n.get());
            pending.clear();
        }
    };
    CRefPtr<CRenderable> a = cube(), b = cube(), c = cube();

    CRefPtr<LateVisual> v = new LateVisual;
    const uint64_t before = SceneStamp::Structure();
    v->defer(a.get());
    // The structure stamp has to move as soon as work is deferred, since anyone relying on the old
    // stamp would otherwise never come to ask for it.
    EXPECT_GT(SceneStamp::Structure(), before);
    EXPECT_TRUE(v->HasDeferredRenderables());
    // Adding sets off the making, so a takes place 0 and b place 1, as if a had been added at
    // once.
    v->AddRenderable(b.get()); // after the deferred one
    EXPECT_FALSE(v->HasDeferredRenderables());
    v->defer(c.get());
    v->defer(cube()); // the earlier one is made first
    // One making came from AddRenderable and one from the second defer, which first makes c. The
    // last cube is still waiting until the count is asked for.
    EXPECT_EQ(v->made, 2);
    ASSERT_EQ(v->GetRenderableCount(), 4);
    EXPECT_EQ(v->GetRenderable(0), a.get());
    EXPECT_EQ(v->GetRenderable(1), b.get());
    EXPECT_EQ(v->GetRenderable(2), c.get());
    EXPECT_EQ(v->made, 3);
    v->defer(cube());
    // The waiting cube is thrown away without being made, so made stays at 3. The list in
    // LateVisual still holds it, which is why the next defer clears that list.
    v->RemoveAllRenderables(); // drops what was not made
    EXPECT_EQ(v->GetRenderableCount(), 0);
    EXPECT_EQ(v->made, 3);
    v->defer(a.get());
    // Asking for the box is a use as well; without the making there would be nothing to measure
    // and the box would be invalid.
    EXPECT_TRUE(v->GetLocalBoundingBox().IsValid());

    CRefPtr<CGroupNode> root = new CGroupNode;
    CRefPtr<LateGroup> g = new LateGroup;
    root->AddChild(g.get());
    CRefPtr<CVisualNode> first = cubeNode(), second = cubeNode(), third = cubeNode();
    g->defer(first.get());
    EXPECT_TRUE(g->HasDeferredChildren());
    // Until it is made, a deferred child isn't linked to the group in either direction.
    EXPECT_EQ(first->GetParent(), nullptr);
    g->AddChild(second.get());
    ASSERT_EQ(g->NumChildren(), 2);
    EXPECT_EQ(g->GetChild(0), first.get());
    EXPECT_EQ(first->GetParent(), g.get());
    g->defer(third.get());
    // Asking for an index makes the child first, so it is found at place 2, behind first and
    // second.
    EXPECT_EQ(g->IndexOf(third.get()), 2);
    g->defer(cubeNode());
    g->Clear(); // drops what was not made
    EXPECT_EQ(g->NumChildren(), 0);
    // AddChild and IndexOf caused the two makings; Clear caused none.
    EXPECT_EQ(g->made, 2);

    // The box, hits and a walk from above make them too.
    for (int k = 0; k < 3; ++k) {
        // The group is empty after Clear and gains one node in each round, so there must be k + 1
        // children at the end of it. The question goes to root, which has to reach the waiting
        // child through the group.
        g->defer(cubeNode());
        switch (k) {
        case 0: EXPECT_TRUE(root->GetBoundingBox().IsValid()); break;
        case 1: {
            std::vector<RaySceneQueryResult> hits;
            EXPECT_TRUE(root->HitTestEX(CRay3f(CVec3f(0.5f, 0.5f, 5), CVec3f(0.5f, 0.5f, -5)), hits, 0, 0, nullptr));
            break;
        }
        case 2: {
            struct Count : CNodeVisitor {
                int visuals = 0;
                void apply(CVisualNode &) override { ++visuals; }
            } count;
            count.visit(root.get());
            // Two visuals come from the earlier rounds and the third is the one still waiting when
            // the walk starts.
            EXPECT_EQ(count.visuals, 3);
            break;
        }
        }
        EXPECT_FALSE(g->HasDeferredChildren()) << k;
        EXPECT_EQ(g->NumChildren(), k + 1);
    }
}

TEST(SceneTree, TransformsNoneIdentityAndAbsolute)
{
    CRefPtr<CGroupNode> g = new CGroupNode;
    CRefPtr<CVisualNode> v = new CVisualNode;
    g->AddChild(v.get());
    EXPECT_EQ(v->GetTransform(), nullptr);
    EXPECT_EQ(v->GetAbsoluteTransform(), nullptr);
    v->SetTransform(CMatrix4f());
    ASSERT_NE(v->GetTransform(), nullptr); // identity is not "none"
    EXPECT_TRUE(v->GetTransform()->IsIdentity());

    v->SetTransform(CMatrix4f::Rotation(1.5707963f, {0, 0, 1}));
    g->SetTransform(CMatrix4f::Translation({10, 0, 0}));
    // Own transform first, then the parent's.
    const CVec3f p = v->GetAbsoluteTransform()->TransformPoint({1, 0, 0});
    // The quarter turn takes (1, 0, 0) to (0, 1, 0) and the parent's shift then gives (10, 1, 0).
    // In the other order the result would be (0, 11, 0).
    EXPECT_NEAR(p.x, 10, 1e-5);
    EXPECT_NEAR(p.y, 1, 1e-5);

    // A pointer read before the clear stays valid and reads the identity.
    const CMatrix4f *kept = v->GetTransform();
    v->ClearTransform();
    EXPECT_EQ(v->GetTransform(), nullptr);
    EXPECT_TRUE(kept->IsIdentity());
    ASSERT_NE(v->GetAbsoluteTransform(), nullptr); // the parent still has one
    EXPECT_EQ(v->GetAbsoluteTransform()->GetTranslation(), CVec3f(10, 0, 0));

    // Matrices with NaN are refused and the old one stays.
    CMatrix4f bad;
    // One bad element is enough for the whole matrix to be refused.
    bad[13] = std::nanf("");
    g->SetTransform(bad);
    EXPECT_EQ(g->GetTransform()->GetTranslation(), CVec3f(10, 0, 0));
}

TEST(SceneTree, BoundingBoxesFollowVisibilityAndTransforms)
{
    CRefPtr<CScene> scene = new CScene;
    const CMatrix4f far = CMatrix4f::Translation({10, 0, 0});
    CVisualNode *a = cubeNode();
    CVisualNode *b = cubeNode(&far);
    CVisualNode *aux = cubeNode();
    aux->SetTransform(CMatrix4f::Translation({-100, 0, 0}));
    aux->AddFlag(128);
    CRefPtr<CGroupNode> group = new CGroupNode;
    scene->GetRootNode()->AddChild(group.get());
    group->AddChild(a);
    group->AddChild(b);
    group->AddChild(aux);

    // A node's box already includes its own transform, so the cube from 0 to 1 is found from 10 to
    // 11.
    EXPECT_EQ(b->GetBoundingBox().Min(), CVec3f(10, 0, 0));
    EXPECT_EQ(scene->GetSafeBoundingBox().Max(), CVec3f(11, 1, 1));
    EXPECT_EQ(scene->GetSafeBoundingBox().Min(), CVec3f(0, 0, 0));
    EXPECT_EQ(group->GetBoundingBox().Min().x, -100); // flags only matter for the safe box

    b->SetVisible(false);
    // With b hidden only a and the auxiliary cube count, so the right side falls back from 11 to
    // 1. The box that includes invisible nodes keeps 11.
    EXPECT_EQ(group->GetBoundingBox().Max().x, 1);
    EXPECT_EQ(group->GetAllBoundingBoxWithInvisible().Max().x, 11);
    EXPECT_FALSE(b->GetBoundingBox().IsValid());
    group->SetVisible(false);
    // Hiding the group doesn't touch the child's own switch, so showing the group again brings
    // back just the children that were visible before.
    EXPECT_FALSE(a->IsEffectivelyVisible());
    EXPECT_TRUE(a->IsVisible());
    EXPECT_FALSE(scene->GetSafeBoundingBox().IsValid());
    // The work area must stay usable even when nothing is visible and the safe box is invalid.
    EXPECT_TRUE(scene->GetWorkArea().IsValid());
}

TEST(SceneTree, RefGroupDrawsTheSourceAtItsOwnPlace)
{
    CRefPtr<CGroupNode> model = new CGroupNode;
    model->AddChild(cubeNode());
    CRefPtr<CRefGroupNode> copy = new CRefGroupNode(model.get());
    copy->SetTransform(CMatrix4f::Translation({0, 5, 0}));
    EXPECT_EQ(copy->GetBoundingBox().Min(), CVec3f(0, 5, 0));
    std::vector<RaySceneQueryResult> hits;
    ASSERT_TRUE(copy->HitTestEX(CRay3f({0.5f, 5.5f, 10}, {0.5f, 5.5f, 0}), hits, 0, 0, nullptr));
    // The ray comes down from z = 10 onto the top of the shifted cube at z = 1, which makes the
    // distance 9. The point is given where the copy stands, at y = 5.5, not at 0.5 as in the
    // source.
    EXPECT_NEAR(hits[0].point.z, 1, 1e-5);
    EXPECT_NEAR(hits[0].point.y, 5.5, 1e-5);
    EXPECT_NEAR(hits[0].distance, 9, 1e-5);
}

TEST(SceneTree, RayHitsGivePointNormalAndDistance)
{
    // Scaling comes first: z from 0 to 1 becomes 0 to 2 and is then lifted to 3 to 5. The other
    // order would scale the shift too and give 6 to 8.
    const CMatrix4f m = CMatrix4f::Scaling({2, 2, 2}) * CMatrix4f::Translation({0, 0, 3});
    CRefPtr<CVisualNode> n = cubeNode(&m); // occupies z 3..5
    n->SetID(7);
    std::vector<RaySceneQueryResult> hits;
    ASSERT_TRUE(n->HitTestEX(CRay3f({1, 1, 10}, {1, 1, 0}), hits, 0, 0, nullptr));
    ASSERT_EQ(hits.size(), 1u); // nearest per renderable
    EXPECT_NEAR(hits[0].point.z, 5, 1e-5);
    // Measured in the outer space, from 10 down to 5. In the node's own scaled space the same
    // stretch would be only 2.5 long.
    EXPECT_NEAR(hits[0].distance, 5, 1e-5);
    EXPECT_NEAR(hits[0].normal.z, 1, 1e-5);
    EXPECT_EQ(hits[0].node, n.get());
    EXPECT_EQ(hits[0].nodeId, 7);

    hits.clear();
    // The scaled cube reaches only to 2 in x and y, so a ray at 3, 3 passes beside it.
    EXPECT_FALSE(n->HitTestEX(CRay3f({3, 3, 10}, {3, 3, 0}), hits, 0, 0, nullptr));

    struct SkipAll : CRenderableFilter {
        // Returning true leaves the renderable out, so the ray that hit before finds nothing.
        bool Filter(CRenderable *) const override { return true; }
    };
    CRefPtr<CRenderableFilter> skip = new SkipAll;
    EXPECT_FALSE(n->HitTestEX(CRay3f({1, 1, 10}, {1, 1, 0}), hits, 0, 0, skip.get()));
}

TEST(SceneTree, LinesAreHitWithinTolerance)
{
    CRefPtr<CVisualNode> n = new CVisualNode;
    auto *line = new CPrimitiveRenderable;
    line->SetVertexArray({{0, 0, 0}, {10, 0, 0}});
    line->SetPrimitiveType(PRIM_LINES);
    n->AddRenderable(line);
    const struct {
        float y, tol;
        // The ray passes the line at a distance of y: 0.05 is within 0.1 and 0.2 is not. With zero
        // tolerance a ray that meets the line exactly still hits.
        bool hit;
    } cases[] = {{0.05f, 0.1f, true}, {0.2f, 0.1f, false}, {0.0f, 0.0f, true}};
    for (const auto &c : cases) {
        std::vector<RaySceneQueryResult> hits;
        EXPECT_EQ(n->HitTestEX(CRay3f({5, c.y, 10}, {5, c.y, 0}), hits, c.tol, 0, nullptr), c.hit) << c.y;
        if (c.hit) {
            EXPECT_NEAR(hits[0].point.x, 5, 1e-4);
        }
    }
}

TEST(SceneTree, ChangesBumpTheStamp)
{
    CRefPtr<CVisualNode> n = cubeNode();
    const uint64_t s0 = SceneStamp::Current();
    n->SetTransform(CMatrix4f::Translation({1, 2, 3}));
    EXPECT_GT(SceneStamp::Current(), s0);
    // Read only after the move, so the rise checked below is due to the change of visibility
    // alone.
    const uint64_t st = SceneStamp::Structure();
    n->SetVisible(false);
    EXPECT_GT(SceneStamp::Structure(), st);
}

// The scene keeps the model box of groups between calls; after any change
// it must still be the box a fresh walk finds, to the bit.
TEST(SceneTree, TheKeptModelBoxFollowsEveryChange)
{
    CRefPtr<CScene> scene = new CScene;
    CGroupNode *root = scene->GetRootNode();
    CRefPtr<CPrimitiveRenderable> shared = cube();
    auto leaf = [&](const CVec3f &at) {
        auto *n = new CVisualNode;
        // Every leaf draws the one shared shape through a reference, so a single change to that
        // shape must reach the boxes of all of them.
        n->AddRenderable(new CRefRenderable(shared.get()));
        n->SetTransform(CMatrix4f::Translation(at));
        return n;
    };
    auto *floors = new CGroupNode;
    root->AddChild(floors);
    std::vector<CGroupNode *> elements;
    for (int i = 0; i < 6; ++i) {
        auto *element = new CGroupNode;
        // The turns give coordinates that don't come out even, so a box put together in a
        // different way could differ in its last bits.
        const CMatrix4f turn = CMatrix4f::Rotation(0.3f * float(i), CVec3f(0.2f, 1, 0.1f).Normalized());
        element->SetTransform(turn);
        element->AddChild(leaf({float(i) * 1.7f, float(i % 3) * -2.1f, 0.37f * float(i)}));
        floors->AddChild(element);
        elements.push_back(element);
    }
    // The nodes the changes are made on lie out at the box's edges, so
    // that a kept box missing a change shows.
    auto *far = new CGroupNode;
    CVisualNode *probe = leaf({50, 60, 70});
    far->AddChild(probe);
    floors->AddChild(far);
    CRefPtr<CGroupNode> model = new CGroupNode;
    CVisualNode *modelPart = cubeNode();
    // The model hangs outside the scene and shows up only through the copy, so changes to it have
    // to find their way to the kept box without passing through the scene's own tree.
    model->AddChild(modelPart);
    auto *copy = new CRefGroupNode(model.get());
    copy->SetTransform(CMatrix4f::Translation({-4, 0.5f, 2}));
    auto *placed = new CGroupNode;
    placed->AddChild(copy);
    root->AddChild(placed);
    CVisualNode *loose = leaf({0.25f, 9, -30});
    root->AddChild(loose);

    // The changes pile up on one scene, so their order matters. Removing far drops the last
    // reference to it and its probe, so later steps must not touch either of them. The first two
    // entries change nothing: one fills the kept box and the other asks for it again.
    const struct {
        const char *change;
        std::function<void()> apply;
    } steps[] = {
        {"first", [] {}},
        {"asked again", [] {}},
        {"an element hidden", [&] { far->SetVisible(false); }},
        {"a leaf hidden", [&] { far->SetVisible(true); probe->SetVisible(false); }},
        {"shown again", [&] { probe->SetVisible(true); }},
        {"the floor group hidden", [&] { floors->SetVisible(false); }},
        {"the floor group shown", [&] { floors->SetVisible(true); }},
        {"a flag on an element", [&] { far->AddFlag(1); }},
        {"the flag taken off", [&] { far->RemoveFlag(1); }},
        {"a gizmo id", [&] { probe->SetID(-2); }},
        {"an ordinary id", [&] { probe->SetID(3); }},
        {"a temporary leaf", [&] { probe->SetTempNodeType(CVisualNode::TEMP_AUXILIARY); }},
        {"an ordinary leaf", [&] { probe->SetTempNodeType(CVisualNode::TEMP_NONE); }},
        {"an element moved", [&] { far->SetTransform(CMatrix4f::Translation({30, -1, 0})); }},
        {"the floor group turned",
         [&] { floors->SetTransform(CMatrix4f::Rotation(0.7f, CVec3f(1, 0.5f, 0).Normalized())); }},
        {"its transform cleared", [&] { floors->ClearTransform(); }},
        {"the shared shape changed", [&] { shared->SetVertexArray({{0, 0, 0}, {2, 3, 4}}); }},
        {"an element added", [&] { floors->AddChild(leaf({-20, 0, 0})); }},
        {"an element removed", [&] { floors->RemoveChild(far); }},
        {"a part of the copied model hidden", [&] { modelPart->SetVisible(false); }},
        {"the loose leaf and the copy alone", [&] { floors->SetVisible(false); }},
        {"a part added to the copied model", [&] { model->AddChild(cubeNode()); }},
        {"looks only", [&] {
             // A state set and a priority affect drawing and not size, so the box must come out
             // the same as before.
             elements[2]->GetOrCreateNodeStateSet();
             elements[3]->SetPriority(4);
         }},
        {"the loose leaf hidden", [&] { loose->SetVisible(false); }},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.change);
        step.apply();
        // Made anew for each step, because its box only ever grows and would carry over what an
        // earlier step has hidden or moved.
        FreshModelBox fresh;
        fresh.visit(root);
        // The walk above doesn't go through the scene's kept box, so the two results are found
        // independently of each other.
        const CBox3f kept = scene->GetSafeBoundingBox();
        EXPECT_TRUE(sameBits(kept, fresh.box)) << kept.Min().x << " " << kept.Max().x << " / " << fresh.box.Min().x
                                               << " " << fresh.box.Max().x;
    }
}
