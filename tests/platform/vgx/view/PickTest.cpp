// Picking: order by distance, filters, custom hit tests, screen-aligned
// markers and rectangles.
#include "../gl/FrameHelpers.h"

#include <vgx/CGroupNode.h>
#include <vgx/CRefPtr.h>
#include <vgx/CScenePicker.h>
#include <vgx/CScene.h>
#include <vgx/CViewer.h>
#include <vgx/CViewport.h>
#include <vgx/CWorldPos2DNodeBase.h>

#include <gtest/gtest.h>

#include <functional>

using namespace vgx;

namespace {

// Returning true drops the node from the pick, false lets it through.
struct SkipNegativeOrTemp : CVisualNodeFilter {
    bool Filter(CVisualNode *n) const override {
        return n->GetID() < 0 || n->GetTempNodeType() == CVisualNode::TEMP_AUXILIARY;
    }
};

// A gizmo-like node: invisible pick volume, result at distance 0.
struct Handle : CVisualNode {
    // Reports a hit without testing the ray at all. Distance 0 sorts it ahead of real geometry,
    // and the ray's start serves as the hit point.
    bool HitTestEX(const CRay3f &ray, std::vector<RaySceneQueryResult> &results, float, float,
                   CRenderableFilter *) override {
        RaySceneQueryResult r;
        r.node = this;
        r.nodeId = GetID();
        r.point = ray.Start();
        r.distance = 0;
        results.push_back(r);
        return true;
    }
    // Reaches 50 units each way from the origin, so the ray through the middle of the view crosses
    // it.
    CBox3f GetBoundingBox() override { return CBox3f({-50, -50, -50}, {50, 50, 50}); }
};

// Shared setup: a 200 by 100 view from y = -20 along +y with z up, so a smaller y is nearer. Pixel
// (100, 50) looks almost exactly along the y axis. The near plane lies at y = -20 + 1 = -19 and
// the far plane at y = -20 + 200 = 180.
class Picking : public ::testing::Test {
protected:
    void SetUp() override {
        viewer.ActiveViewport()->SetSize(200, 100);
        viewer.GetCamera()->LookAt({0, -20, 0}, {0, 0, 0}, {0, 0, 1});
        viewer.GetCamera()->SetNearFar(1, 200);
    }
    // a and b are the lower and upper corners. The node joins the scene at once; the plain pointer
    // returned serves for comparing hits and for later edits.
    CVisualNode *box(const CVec3f &a, const CVec3f &b, int id) {
        auto *n = new CVisualNode;
        n->AddRenderable(boxRenderable(a, b));
        n->SetID(id);
        viewer.Scene()->GetRootNode()->AddChild(n);
        return n;
    }
    CVec3f centre() const { return {99.5f, 49.5f, 0}; }
    CViewer viewer;
};

} // namespace

TEST_F(Picking, NearestFirstWithPointsAndNormals)
{
    // The far box is added first, so the expected order can't come from the order of insertion.
    CVisualNode *farBox = box({-1, 4, -1}, {1, 6, 1}, 2);
    CVisualNode *nearBox = box({-1, -1, -1}, {1, 1, 1}, 1);
    const auto hits = viewer.PickObjectEX(100, 50, true, 1, nullptr, 1, nullptr);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].node, nearBox);
    EXPECT_EQ(hits[1].node, farBox);
    // The ray enters the near box through its front face at y = -1, whose normal points back to
    // the camera along -y.
    EXPECT_NEAR(hits[0].point.y, -1, 1e-3);
    EXPECT_NEAR(hits[0].normal.y, -1, 1e-3);
    EXPECT_LT(hits[0].distance, hits[1].distance);

    CVec3f p;
    EXPECT_EQ(viewer.PickObject(100, 50, &p), nearBox);
    EXPECT_NEAR(p.y, -1, 1e-3);
    // A pixel near the corner of the view misses both boxes, and a miss gives null.
    EXPECT_EQ(viewer.PickObject(2, 2, &p), nullptr);

    // Hidden nodes are never hit.
    nearBox->SetVisible(false);
    EXPECT_EQ(viewer.PickObject(100, 50, &p), farBox);
}

TEST_F(Picking, FiltersSkipNegativeIdsAndTemporaryNodes)
{
    CRefPtr<CVisualNodeFilter> filter = new SkipNegativeOrTemp;
    // Three boxes stand one behind the other: the negative id at y = -1, the temporary node at y =
    // 2 and the element at y = 5. The filter must see past the two nearer ones, not just reject
    // the first hit.
    box({-1, -1, -1}, {1, 1, 1}, -99);
    CVisualNode *temp = box({-1, 2, -1}, {1, 3, 1}, 5);
    temp->SetTempNodeType(CVisualNode::TEMP_AUXILIARY);
    CVisualNode *element = box({-1, 5, -1}, {1, 6, 1}, 6);
    EXPECT_EQ(viewer.PickObject(100, 50, nullptr, filter.get()), element);
    EXPECT_EQ(viewer.PickObjectEX(100, 50, true, 1, filter.get(), 1, nullptr).size(), 1u);
    EXPECT_EQ(viewer.PickObjectEX(100, 50, true, 1, nullptr, 1, nullptr).size(), 3u);
}

TEST_F(Picking, CustomHitTestWinsWithDistanceZero)
{
    box({-1, -1, -1}, {1, 1, 1}, 1);
    auto *handle = new Handle;
    // A negative id alone does not hide a node: with no filter passed it is still hit.
    handle->SetID(-1);
    viewer.Scene()->GetRootNode()->AddChild(handle);
    // The box's front face is about 19 units from the camera, so the handle's distance of 0 puts
    // it first although it was added last.
    const auto hits = viewer.PickObjectEX(100, 50, true, 1, nullptr, 1, nullptr);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].node, handle);
    EXPECT_EQ(viewer.PickObject(100, 50), handle);
}

TEST_F(Picking, AllHitsOrOnePerNode)
{
    // Two renderables of one node along the ray.
    CVisualNode *n = box({-1, -1, -1}, {1, 1, 1}, 1);
    n->AddRenderable(boxRenderable({-1, 3, -1}, {1, 4, 1}));
    // The fourth argument decides: 1 keeps one hit per node, 0 returns the hits on both
    // renderables.
    EXPECT_EQ(viewer.PickObjectEX(100, 50, true, 1, nullptr, 1, nullptr).size(), 1u);
    EXPECT_EQ(viewer.PickObjectEX(100, 50, true, 0, nullptr, 1, nullptr).size(), 2u);
}

TEST_F(Picking, ScreenAlignedMarkersAreHitInPixels)
{
    // Two triangles form a square in pixels, x from -16 to 16 and y from 0 to 32, placed at the
    // world point (5, 0, 0).
    const std::vector<CVec3f> quad = {{-16, 0, 0}, {16, 0, 0}, {16, 32, 0}, {-16, 0, 0}, {16, 32, 0}, {-16, 32, 0}};
    CRefPtr<CVectorGraphics2D> marker = new CVectorGraphics2D(quad, {}, {5, 0, 0});
    viewer.Scene()->GetRootNode()->AddChild(marker.get());
    const CVec3f s = viewer.WorldToScreen({5, 0, 0});
    // Standing on its anchor: hit above it, not below.
    auto hits = viewer.PickObjectEX(int(s.x), int(s.y) - 10, true, 0, nullptr, 1, nullptr);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].node, marker.get());
    // Screen y grows downwards, so 10 pixels less lands inside the 32 pixel height, while 10 more
    // falls below the anchor.
    EXPECT_TRUE(viewer.PickObjectEX(int(s.x), int(s.y) + 10, true, 0, nullptr, 1, nullptr).empty());
    // 30 pixels to the side is past the half width of 16.
    EXPECT_TRUE(viewer.PickObjectEX(int(s.x) + 30, int(s.y) - 10, true, 0, nullptr, 1, nullptr).empty());
}

TEST_F(Picking, RectangleTakesNodesWhollyInside)
{
    CVisualNode *a = box({-1, -1, -1}, {1, 1, 1}, 1);
    CVisualNode *b = box({6, -1, -1}, {8, 1, 1}, 2);
    std::vector<CSceneNode *> out;
    // Higher z means smaller screen y, so lo is the upper left corner and hi the lower right. The
    // margin of 1.5 allows for perspective: the front face at y = -1 appears 20 / 19 = 1.05 units
    // wide to each side when measured at y = 0.
    const CVec3f lo = viewer.WorldToScreen({-1.5f, 0, 1.5f}), hi = viewer.WorldToScreen({1.5f, 0, -1.5f});
    EXPECT_EQ(viewer.PickObject(int(lo.x), int(lo.y), int(hi.x), int(hi.y), out), 1);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], a);
    // Dragged the other way round: the same.
    out.clear();
    EXPECT_EQ(viewer.PickObject(int(hi.x), int(hi.y), int(lo.x), int(lo.y), out), 1);
    // Crossing b only partly: not taken.
    out.clear();
    // x = 7 is the middle of b, which spans 6 to 8, so the rectangle cuts b in half while holding
    // all of a.
    const CVec3f mid = viewer.WorldToScreen({7, 0, 0});
    EXPECT_EQ(viewer.PickObject(int(lo.x), 0, int(mid.x), 99, out), 1);
    EXPECT_EQ(out[0], a);
    (void)b;
}

TEST_F(Picking, MovedNodesArePickedWhereTheyAre)
{
    // Picking before the move matters: the picks after it must not answer from the old position.
    CVisualNode *n = box({-1, -1, -1}, {1, 1, 1}, 1);
    EXPECT_EQ(viewer.PickObject(100, 50), n);
    // The box now spans x from 5 to 7, which clears the middle of the view.
    n->SetTransform(CMatrix4f::Translation({6, 0, 0}));
    EXPECT_EQ(viewer.PickObject(100, 50), nullptr);
    const CVec3f s = viewer.WorldToScreen({6, 0, 0});
    EXPECT_EQ(viewer.PickObject(int(s.x), int(s.y)), n);
}

TEST_F(Picking, OnlyWhatLiesBetweenTheNearAndFarPlanesIsHit)
{
    // An element, a placed copy of a shared group and a node without a box,
    // each in turn just beyond the far plane (y = 180) and then inside it.
    CRefPtr<CGroupNode> model = new CGroupNode;
    auto *part = new CVisualNode;
    part->AddRenderable(boxRenderable({-1, -1, -1}, {1, 1, 1}));
    model->AddChild(part);
    // Returns a default box, so the far plane has to be respected without help from the node's
    // bounds.
    struct Unbounded : CVisualNode {
        CBox3f GetBoundingBox() override { return {}; }
    };
    CVisualNode *element = box({-1, -1, -1}, {1, 1, 1}, 1);
    auto *copy = new CRefGroupNode(model.get());
    viewer.Scene()->GetRootNode()->AddChild(copy);
    auto *custom = new Unbounded;
    custom->AddRenderable(boxRenderable({-1, -1, -1}, {1, 1, 1}));
    viewer.Scene()->GetRootNode()->AddChild(custom);

    const struct {
        const char *label;
        CSceneNode *node;
    } cases[] = {{"element", element}, {"placed copy", copy}, {"node without a box", custom}};
    for (const auto &c : cases) {
        // Shows one case at a time; otherwise the others, still near the origin or inside the
        // range, would add hits of their own.
        for (const auto &other : cases)
            other.node->SetVisible(other.node == c.node);
        // At 190 the box spans y from 189 to 191, wholly beyond the far plane at 180. At 150 its
        // front face is at 149, the hit point expected below.
        c.node->SetTransform(CMatrix4f::Translation({0, 190, 0}));
        EXPECT_TRUE(viewer.PickObjectEX(100, 50, true, 1, nullptr, 1, nullptr).empty()) << c.label;
        c.node->SetTransform(CMatrix4f::Translation({0, 150, 0}));
        const auto hits = viewer.PickObjectEX(100, 50, true, 1, nullptr, 1, nullptr);
        ASSERT_EQ(hits.size(), 1u) << c.label;
        EXPECT_NEAR(hits[0].point.y, 149, 1e-2) << c.label;
    }
}

// A picker kept across edits answers as one built afresh: moves redo the
// boxes of its tree in place, far moves and hidden nodes build it anew.
TEST(PickAfterEdits, KeptPickerAnswersAsAFreshOne)
{
    CRefPtr<CScene> scene = new CScene;
    std::vector<CGroupNode *> rows;
    std::vector<CVisualNode *> boxes;
    // A 16 by 16 grid with a pitch of 3 and boxes 2 wide. Ids equal the index in boxes: row 1,
    // column 1 is 17 and covers x and y from 3 to 5.
    for (int r = 0; r < 16; ++r) {
        auto *row = new CGroupNode;
        scene->GetRootNode()->AddChild(row);
        rows.push_back(row);
        for (int c = 0; c < 16; ++c) {
            auto *n = new CVisualNode;
            n->AddRenderable(boxRenderable({c * 3.f, r * 3.f, 0}, {c * 3.f + 2, r * 3.f + 2, 2}));
            n->SetID(r * 16 + c);
            row->AddChild(n);
            boxes.push_back(n);
        }
    }
    // Rays straight down through every cell and the gaps between them.
    auto nearest = [&](CScenePicker &picker) {
        std::vector<int> ids;
        // Each axis takes 32 steps from 0.5 to 47, which makes 1024 rays. A miss is recorded as
        // -1, so gaps are compared as well as hits.
        for (float y = 0.5f; y < 48; y += 1.5f)
            for (float x = 0.5f; x < 48; x += 1.5f) {
                const auto hits = picker.Pick(scene.get(), CRay3f({x, y, 50}, {x, y, -50}), nullptr, nullptr, {},
                                              true, true);
                ids.push_back(hits.empty() ? -1 : hits[0].nodeId);
            }
        return ids;
    };
    // The edits build on one another. The first puts box 17 over box 18's cell and one unit
    // higher, so that it becomes the nearest hit there. rebuilds = false demands that no rebuild
    // happens; true merely allows one and is not checked.
    const struct {
        const char *label;
        std::function<void()> edit;
        bool rebuilds;
    } edits[] = {
        {"one box onto its neighbour's cell", [&] { boxes[17]->SetTransform(CMatrix4f::Translation({3, 0, 1})); },
         false},
        {"a row moved by its group", [&] { rows[5]->SetTransform(CMatrix4f::Translation({1.5f, 1.5f, 0})); }, false},
        {"the moved box back", [&] { boxes[17]->SetTransform(CMatrix4f()); }, false},
        {"every box to another cell", [&] {
             // 37 is prime to 256: a permutation of the cells.
             for (size_t i = 0; i < boxes.size(); ++i) {
                 const size_t to = (i * 37 + 11) % boxes.size();
                 // Turns the target cell into an offset from the box's own cell. For i = 1 the
                 // target is 48, column 0 of row 3, so dx = -1 and dy = 3, a move of (-3, 9).
                 const float dx = float(to % 16) - float(i % 16), dy = float(to / 16) - float(i / 16);
                 boxes[i]->SetTransform(CMatrix4f::Translation({dx * 3, dy * 3, 0}));
             }
         }, true},
        {"a box hidden", [&] { boxes[40]->SetVisible(false); }, true},
        {"a box left without renderables", [&] { boxes[41]->RemoveAllRenderables(); }, true},
    };
    CScenePicker kept;
    // Makes the kept picker build its tree before the first edit; otherwise that first build would
    // be counted against the first row.
    nearest(kept);
    for (const auto &e : edits) {
        const uint64_t builds = kept.Builds();
        e.edit();
        // A new picker for each row has no earlier state, so its answers are the reference for the
        // kept one.
        CScenePicker fresh;
        EXPECT_EQ(nearest(kept), nearest(fresh)) << e.label;
        if (!e.rebuilds) {
            EXPECT_EQ(kept.Builds(), builds) << e.label;
        }
    }
}
