/*
 * Checks how the document turns a model tree into a list of scene nodes and keeps its actions
 * linked when the model changes. The helpers build small trees of groups and box meshes, which the
 * tests hand to buildSceneNodes together with a separate target group. A node's position in the
 * returned list is also its object id. Tests that look nodes up pass that list to rebuildNodeMap
 * first, and the last test replaces the whole model through setModel.
 */
#include "AnimationTestSupport.h"

#include <AniActionFactory.h>
#include <AniActionFollow.h>
#include <AniActionKinds.h>
#include <Animations.h>
#include <GroupNodeAni.h>
#include <VisualNodeAni.h>

#include <vgx/CGroupNode.h>

namespace {

// The normals and texture coordinates have eight entries each, one per box corner, so a test can
// see whether the per-vertex arrays survive a merge. The six indices make two triangles, not a
// closed box.
vgx::CRefPtr<VisualNodeAni> mesh(const QString &name, const vgx::CVec3f &lo, const vgx::CVec3f &hi)
{
    vgx::CRefPtr<VisualNodeAni> node(new VisualNodeAni);
    node->name = name;
    vgx::CRefPtr<vgx::CPrimitiveRenderable> r(new vgx::CPrimitiveRenderable(7, 1, false));
    r->SetVertexArray(boxPoints(lo, hi), true);
    r->SetIndexArray({0, 1, 2, 1, 3, 2}, true);
    r->SetNormalArray(std::vector<vgx::CVec3f>(8, vgx::CVec3f(0, 0, 1)));
    r->SetTextureArray(0, std::vector<vgx::CVec2f>(8, vgx::CVec2f(0.5f, 0.5f)));
    // Each mesh has a state set of its own; the lookup test counts three of them for the merged
    // E1.
    vgx::CRefPtr<vgx::CStateSet> s(new vgx::CStateSet);
    r->SetStateSet(s.get());
    node->AddRenderable(r.get());
    return node;
}

vgx::CRefPtr<GroupNodeAni> group(const QString &name)
{
    vgx::CRefPtr<GroupNodeAni> g(new GroupNodeAni);
    g->name = name;
    return g;
}

// Root > E1 {a, b, c}, E2 {d}; E1's meshes are named after themselves.
vgx::CRefPtr<GroupNodeAni> twoElementModel(float size = 1)
{
    auto root = group("");
    auto e1 = group("E1");
    auto e2 = group("E2");
    e1->AddChild(mesh("a", {0, 0, 0}, {size, size, size}).get());
    e1->AddChild(mesh("b", {1, 0, 0}, {2, 1, 1}).get());
    e1->AddChild(mesh("c", {2, 0, 0}, {3, 1, 1}).get());
    e2->AddChild(mesh("d", {0, 5, 0}, {1, 6, 1}).get());
    root->AddChild(e1.get());
    root->AddChild(e2.get());
    return root;
}

// Gives "?" for a null node or one of another type, so a wrong node shows up as a failed
// comparison of names instead of a crash.
QString nameOf(const AniNodePtr &n)
{
    auto *v = dynamic_cast<VisualNodeAni *>(n.get());
    return v ? v->name : QString("?");
}

} // namespace

class SceneBindingTest : public DocumentTest
{
protected:
    void TearDown() override
    {
        // By-part mode is switched off here because one test turns it on, and the others expect
        // merging.
        doc->setByPart(false);
        DocumentTest::TearDown();
    }
};

TEST_F(SceneBindingTest, MeshesOfOneElementMergeIntoOneNode)
{
    auto root = twoElementModel();
    vgx::CRefPtr<vgx::CGroupNode> target(new vgx::CGroupNode);
    const auto nodes = doc->buildSceneNodes(root.get(), target.get());
    // Four meshes give two nodes: a, b and c merge under the name of their element, while d is
    // alone in E2 and keeps its own name.
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nameOf(nodes[0]), QString("E1"));
    EXPECT_EQ(nameOf(nodes[1]), QString("d"));
    for (size_t i = 0; i < nodes.size(); ++i)
        EXPECT_EQ(aniObjectId(nodes[i].get()), i);
    auto *merged = dynamic_cast<vgx::CVisualNode *>(nodes[0].get());
    // Merging gathers the renderables side by side and does not join their vertex arrays, so there
    // is one per source mesh. Index 1 is the one from b, whose first corner is (1, 0, 0).
    ASSERT_EQ(merged->GetRenderableCount(), 3);
    auto *copy = static_cast<vgx::CPrimitiveRenderable *>(merged->GetRenderable(1));
    EXPECT_EQ(copy->GetVertexArray()[0], vgx::CVec3f(1, 0, 0));
    EXPECT_EQ(copy->GetIndexArray().size(), 6u);
    EXPECT_EQ(copy->GetNormalArray().size(), 8u);
    EXPECT_EQ(copy->GetTextureArray(0).size(), 8u);
    EXPECT_EQ(target->NumChildren(), 2);
    // Root still holds both element groups: E1 is emptied, not removed.
    EXPECT_EQ(root->NumChildren(), 2);
    EXPECT_EQ(static_cast<vgx::CGroupNode *>(root->GetChild(0))->NumChildren(), 0) << "meshes leave the model tree";

    EXPECT_TRUE(doc->buildSceneNodes(nullptr, target.get()).empty());
}

TEST_F(SceneBindingTest, ByPartKeepsEveryMeshOnItsOwn)
{
    doc->setByPart(true);
    auto root = twoElementModel();
    vgx::CRefPtr<vgx::CGroupNode> target(new vgx::CGroupNode);
    const auto nodes = doc->buildSceneNodes(root.get(), target.get());
    // The same tree gives two nodes when merged; here each mesh has its own node and id, so d
    // moves from index 1 to index 3.
    ASSERT_EQ(nodes.size(), 4u);
    for (size_t i = 0; i < nodes.size(); ++i)
        EXPECT_EQ(aniObjectId(nodes[i].get()), i);
    EXPECT_EQ(nameOf(nodes[0]), QString("a"));
    EXPECT_EQ(nameOf(nodes[3]), QString("d"));
}

TEST_F(SceneBindingTest, WorldTransformsAreBakedIntoTheVertices)
{
    auto root = group("");
    auto moved = group("E");
    // The group carries the translation and the mesh has none, so the bake has to take in the
    // transforms of the parents.
    moved->SetTransform(vgx::CMatrix4f::Translation({10, 0, 0}));
    auto m = mesh("m", {0, 0, 0}, {1, 1, 1});
    auto *r = static_cast<vgx::CPrimitiveRenderable *>(m->GetRenderable(0));
    r->SetNormalArray({vgx::CVec3f(0, 0, 1), vgx::CVec3f(0, 1, 0)});
    moved->AddChild(m.get());
    root->AddChild(moved.get());
    vgx::CRefPtr<vgx::CGroupNode> target(new vgx::CGroupNode);
    const auto nodes = doc->buildSceneNodes(root.get(), target.get());
    ASSERT_EQ(nodes.size(), 1u);
    // A lone mesh is passed on as the same node, not as a copy, which is why r can be used below
    // to look at the result.
    EXPECT_EQ(nodes[0].get(), m.get());
    ASSERT_NE(m->GetTransform(), nullptr);
    // Once the vertices hold the translation the node must be left with identity; otherwise the
    // corner at x = 0 would be baked to 10 and then drawn at 20.
    EXPECT_TRUE(m->GetTransform()->IsIdentity());
    EXPECT_EQ(r->GetVertexArray()[0], vgx::CVec3f(10, 0, 0));
    EXPECT_EQ(r->GetVertexArray()[7], vgx::CVec3f(11, 1, 1));
    // A normal is a direction, so the translation must not touch it. Treated as a point, (0, 1, 0)
    // would have become (10, 1, 0).
    EXPECT_EQ(r->GetNormalArray()[1], vgx::CVec3f(0, 1, 0));
}

// Arrays that other meshes share stay as they are for them when one mesh
// is baked or merged.
TEST_F(SceneBindingTest, SharedMeshDataStaysWithItsOtherHolders)
{
    auto root = group("");
    auto moved = group("M");
    moved->SetTransform(vgx::CMatrix4f::Translation({10, 0, 0}));
    auto baked = mesh("baked", {0, 0, 0}, {1, 1, 1});
    auto still = mesh("still", {0, 0, 0}, {1, 1, 1});
    auto *bakedMesh = static_cast<vgx::CPrimitiveRenderable *>(baked->GetRenderable(0));
    auto *stillMesh = static_cast<vgx::CPrimitiveRenderable *>(still->GetRenderable(0));
    // Both renderables now use the same vertex and index buffers, so baking the translation in
    // place for one would move the other as well.
    stillMesh->SetVertexIndexBufferData(bakedMesh->GetVertexBufferData(), bakedMesh->GetIndexBufferData());
    moved->AddChild(baked.get());
    root->AddChild(moved.get());
    root->AddChild(still.get());
    // One renderable in two elements: a merged one and one on its own.
    auto e = group("E");
    auto first = mesh("first", {0, 0, 0}, {1, 1, 1});
    auto shared = vgx::CRefPtr<VisualNodeAni>(new VisualNodeAni);
    shared->name = "shared";
    auto alone = vgx::CRefPtr<VisualNodeAni>(new VisualNodeAni);
    alone->name = "alone";
    // The mesh node is a temporary that goes at the end of this statement; the reference held by
    // both keeps its renderable alive.
    vgx::CRefPtr<vgx::CRenderable> both = mesh("x", {0, 0, 0}, {1, 1, 1})->GetRenderable(0);
    shared->AddRenderable(both.get());
    alone->AddRenderable(both.get());
    e->AddChild(first.get());
    e->AddChild(shared.get());
    root->AddChild(e.get());
    root->AddChild(alone.get());

    vgx::CRefPtr<vgx::CGroupNode> target(new vgx::CGroupNode);
    const auto nodes = doc->buildSceneNodes(root.get(), target.get());
    ASSERT_EQ(nodes.size(), 4u);
    EXPECT_EQ(nameOf(nodes[0]), QString("E"));
    EXPECT_EQ(bakedMesh->GetVertexArray()[0], vgx::CVec3f(10, 0, 0));
    EXPECT_EQ(stillMesh->GetVertexArray()[0], vgx::CVec3f(0, 0, 0)) << "the unmoved mesh keeps its vertices";

    auto *merged = static_cast<vgx::CVisualNode *>(nodes[0].get());
    ASSERT_EQ(merged->GetRenderableCount(), 2);
    ASSERT_EQ(alone->GetRenderableCount(), 1);
    vgx::CRefPtr<vgx::CStateSet> lit(new vgx::CStateSet);
    // Index 1 is the renderable that came from the node named shared. If the merge had taken it
    // over without copying, the new state set would also appear on alone.
    merged->GetRenderable(1)->SetStateSet(lit.get());
    EXPECT_NE(alone->GetRenderable(0)->GetStateSet(), lit.get()) << "a look given to the merged element stays there";
}

TEST_F(SceneBindingTest, NodeMapsAndKeyLookups)
{
    auto root = twoElementModel();
    vgx::CRefPtr<vgx::CGroupNode> target(new vgx::CGroupNode);
    const auto nodes = doc->buildSceneNodes(root.get(), target.get());
    doc->rebuildNodeMap(nodes);
    EXPECT_EQ(doc->nodeById(0), nodes[0].get());
    EXPECT_EQ(doc->nodeByKey("E1"), nodes[0].get());
    EXPECT_EQ(doc->nodeByKey("d"), nodes[1].get());
    // E2 has a single mesh, so its node goes by the key "d" and the element name finds nothing.
    EXPECT_EQ(doc->nodeByKey("E2"), nullptr);
    EXPECT_EQ(doc->nodeById(9), nullptr);
    EXPECT_EQ(doc->originalStateSets(nodes[0].get()).size(), 3u);
}

TEST_F(SceneBindingTest, SetModelRelinksActionsByKeyText)
{
    vgx::CRefPtr<vgx::CGroupNode> target(new vgx::CGroupNode);
    auto nodes = doc->buildSceneNodes(twoElementModel().get(), target.get());
    Animations::instance()->registerNodes(nodes);
    doc->rebuildNodeMap(nodes);

    auto *plain = new ProbeAction;
    plain->setName("plain");
    plain->setRelatedNodes({nodes[0], nodes[1]});
    doc->addAction(plain, true);
    auto *follow = new AniActionFollow;
    follow->setName("follow");
    follow->setTargetNodeId(1);
    follow->setRelatedNodes({nodes[0]});
    doc->addAction(follow, true);
    auto *untargeted = new AniActionFollow;
    untargeted->setName("untargeted");
    // The node for d is listed first, so once it is dropped the remaining E1 has to move up to
    // index 0.
    untargeted->setRelatedNodes({nodes[1], nodes[0]});
    doc->addAction(untargeted, true);
    const OrientedBox oldBox = doc->originalNodeBox(0);
    ASSERT_TRUE(oldBox.isValid());

    // The edited model: E1 grew, "d" (element of E2) is gone, "x" is new
    // and comes first in key order.
    auto edited = group("");
    auto e1 = group("E1");
    e1->AddChild(mesh("a", {0, 0, 0}, {4, 4, 4}).get());
    e1->AddChild(mesh("b", {1, 0, 0}, {2, 1, 1}).get());
    edited->AddChild(mesh("x", {9, 9, 9}, {10, 10, 10}).get());
    edited->AddChild(e1.get());
    vgx::CRefPtr<vgx::CGroupNode> target2(new vgx::CGroupNode);
    // Cleared here so that the changes counted at the end come from setModel alone and not from
    // adding the actions.
    observer.events.clear();
    doc->setModel(edited.get(), target2.get());

    AniNodeList related = doc->action(plain->id())->relatedNodes();
    ASSERT_EQ(related.size(), 1u);
    EXPECT_EQ(nameOf(related[0]), QString("E1"));
    EXPECT_EQ(aniObjectId(related[0].get()), 0u);
    EXPECT_EQ(follow->targetNodeId(), -1) << "its target element is gone";
    ASSERT_EQ(untargeted->relatedNodes().size(), 1u);
    EXPECT_EQ(untargeted->relatedNodes()[0].get(), related[0].get()) << "re-linked too";
    EXPECT_FALSE(doc->canUndo());
    // x is the first child of the root, yet its id is 1 and E1 has 0, so ids do not follow the
    // order of the children.
    EXPECT_EQ(doc->nodeByKey("x"), doc->nodeById(1));
    const OrientedBox newBox = doc->originalNodeBox(0);
    // Compares the sum of width and depth: the old E1 spans 3 by 1, which is 4, and the new one 4
    // by 4, which is 8.
    EXPECT_GT(newBox.maximum.x - newBox.minimum.x + newBox.maximum.y - newBox.minimum.y,
              oldBox.maximum.x - oldBox.minimum.x + oldBox.maximum.y - oldBox.minimum.y)
        << "boxes come from the new geometry";
    int changed = 0;
    for (const std::string &e : observer.events)
        changed += e.rfind("changed:", 0) == 0;
    // At least one change is announced for each of the three actions, as each lost a node or had
    // one replaced.
    EXPECT_GE(changed, 3);
}
