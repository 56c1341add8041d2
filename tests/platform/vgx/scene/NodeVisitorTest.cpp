// Node visitor: dispatch by node kind, the fallbacks between kinds, hidden
// nodes, stopping, and the rule for placed copies of shared groups.
#include <vgx/CGroupNode.h>
#include <vgx/CNodeVisitor.h>
#include <vgx/CPrimitiveRenderable.h>
#include <vgx/CScene.h>
#include <vgx/CVisualNode.h>
#include <vgx/CWorldPos2DNodeBase.h>

#include <gtest/gtest.h>

#include "UnitCube.h"

#include <string>
#include <vector>

using namespace vgx;

namespace {

// Names ride in the tag's user value as an index into this list.
std::vector<std::string> &names()
{
    static std::vector<std::string> list{""};
    return list;
}

template <class N> N *named(N *n, const char *name)
{
    names().push_back(name);
    n->Tag().SetPointer(intptr_t(names().size() - 1));
    return n;
}

std::string nameOf(CSceneNode &n)
{
    return names()[size_t(n.Tag().GetPointer())];
}

// Records "kind:name" for every apply() it sees; which kinds it overrides
// is chosen per case.
struct Recorder : CNodeVisitor {
    enum Overrides { SCENE = 1, VISUAL = 2, REF_VISUAL = 4, GROUP = 8, REF_GROUP = 16 };
    Recorder(int overrides, Nodes nodes = VISIBLE_NODES) : CNodeVisitor(nodes), m_overrides(overrides) {}

    void apply(CSceneNode &n) override
    {
        if (m_overrides & SCENE) seen.push_back("scene:" + nameOf(n));
    }
    void apply(CVisualNode &n) override
    {
        if (m_overrides & VISUAL) seen.push_back("visual:" + nameOf(n));
        else CNodeVisitor::apply(n);
    }
    void apply(CRefVisualNode &n) override
    {
        if (m_overrides & REF_VISUAL) seen.push_back("refvisual:" + nameOf(n));
        else CNodeVisitor::apply(n);
    }
    void apply(CGroupNode &n) override
    {
        if (m_overrides & GROUP) {
            seen.push_back("group:" + nameOf(n));
            traverse(n);
        } else {
            CNodeVisitor::apply(n);
        }
    }
    void apply(CRefGroupNode &n) override
    {
        if (m_overrides & REF_GROUP) {
            seen.push_back("copy:" + nameOf(n));
            traverse(n);
        } else {
            CNodeVisitor::apply(n);
        }
    }

    std::vector<std::string> seen;
    int m_overrides;
};

// root
//   a          visual
//   g          group
//     b        visual
//     hidden   visual (hidden)
//   ref        visual drawing a's renderables
//   copy       placed copy of model (+ an own child "orphan")
//   label      screen-aligned text
// model (outside the scene): m1 visual
struct Fixture {
    CRefPtr<CScene> scene = new CScene;
    CRefPtr<CGroupNode> model = named(new CGroupNode, "model");
    CRefPtr<CRefGroupNode> copy;

    Fixture()
    {
        CGroupNode *root = named(scene->GetRootNode(), "root");
        auto *a = named(new CVisualNode, "a");
        a->AddRenderable(unitCube());
        root->AddChild(a);
        auto *g = named(new CGroupNode, "g");
        root->AddChild(g);
        g->AddChild(named(new CVisualNode, "b"));
        auto *hidden = named(new CVisualNode, "hidden");
        hidden->SetVisible(false);
        g->AddChild(hidden);
        root->AddChild(named(new CRefVisualNode(a), "ref"));
        auto *m1 = named(new CVisualNode, "m1");
        m1->AddRenderable(unitCube());
        model->AddChild(m1);
        copy = named(new CRefGroupNode(model.get()), "copy");
        copy->AddChild(named(new CVisualNode, "orphan"));
        root->AddChild(copy.get());
        root->AddChild(named(new CVectorText2D({0, 0, 0}, {0, 0, 0}, QStringLiteral("t")), "label"));
    }
};

} // namespace

TEST(NodeVisitor, DispatchesByKindAndFallsBackToTheBaseKind)
{
    using R = Recorder;
    struct Case {
        const char *what;
        int overrides;
        CNodeVisitor::Nodes nodes;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"every kind", R::SCENE | R::VISUAL | R::REF_VISUAL | R::GROUP | R::REF_GROUP, CNodeVisitor::VISIBLE_NODES,
         {"group:root", "visual:a", "group:g", "visual:b", "refvisual:ref", "copy:copy", "visual:m1", "visual:label"}},
        // Scene fallback only: the copy is a leaf and still seen as a node.
        {"scene only", R::SCENE, CNodeVisitor::VISIBLE_NODES,
         {"scene:root", "scene:a", "scene:g", "scene:b", "scene:ref", "scene:copy", "scene:label"}},
        // A CRefVisualNode falls back to the visual apply.
        {"visual only", R::VISUAL, CNodeVisitor::VISIBLE_NODES, {"visual:a", "visual:b", "visual:ref", "visual:label"}},
        {"hidden too", R::VISUAL | R::REF_GROUP, CNodeVisitor::ALL_NODES,
         {"visual:a", "visual:b", "visual:hidden", "visual:ref", "copy:copy", "visual:m1", "visual:label"}},
        {"groups only", R::GROUP, CNodeVisitor::VISIBLE_NODES, {"group:root", "group:g"}},
    };
    for (const Case &c : cases) {
        Fixture f;
        Recorder r(c.overrides, c.nodes);
        r.visit(f.scene->GetRootNode());
        EXPECT_EQ(r.seen, c.expected) << c.what;
    }
}

TEST(NodeVisitor, PlacedCopyShowsItsSourceNotItsOwnChildren)
{
    Fixture f;
    // Through the copy: the source's children, never the copy's own list.
    Recorder through(Recorder::VISUAL | Recorder::REF_GROUP, CNodeVisitor::ALL_NODES);
    through.visit(f.copy.get());
    EXPECT_EQ(through.seen, (std::vector<std::string>{"copy:copy", "visual:m1"}));

    // By default the copy is a leaf: nothing of the source is reached.
    Recorder plain(Recorder::VISUAL, CNodeVisitor::ALL_NODES);
    plain.visit(f.copy.get());
    EXPECT_TRUE(plain.seen.empty());

    // A copy without a source has nothing to show.
    CRefPtr<CRefGroupNode> empty = new CRefGroupNode(nullptr);
    empty->AddChild(named(new CVisualNode, "own"));
    Recorder none(Recorder::VISUAL | Recorder::REF_GROUP, CNodeVisitor::ALL_NODES);
    none.visit(empty.get());
    EXPECT_EQ(none.seen, (std::vector<std::string>{"copy:"}));
}

TEST(NodeVisitor, NullAndHiddenStartsAndStopping)
{
    Recorder onNull(Recorder::SCENE);
    onNull.visit(nullptr);
    EXPECT_TRUE(onNull.seen.empty());

    Fixture f;
    f.scene->GetRootNode()->SetVisible(false);
    Recorder hiddenRoot(Recorder::SCENE);
    hiddenRoot.visit(f.scene->GetRootNode());
    EXPECT_TRUE(hiddenRoot.seen.empty());
    f.scene->GetRootNode()->SetVisible(true);

    // Stopping inside a subtree ends the whole walk, the parents' loops too.
    struct StopAtB : CNodeVisitor {
        std::vector<std::string> seen;
        void apply(CVisualNode &n) override
        {
            seen.push_back(nameOf(n));
            if (nameOf(n) == "b") stop();
        }
    } walk;
    walk.visit(f.scene->GetRootNode());
    EXPECT_EQ(walk.seen, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(walk.stopped());
    walk.visit(f.scene->GetRootNode());
    EXPECT_EQ(walk.seen.size(), 2u);
}

// The walks built on the visitor keep to the rule: placed copies are
// measured in their own frame, and their shared content is not changed.
TEST(NodeVisitor, SceneBoundsCountPlacedCopiesInTheirFrame)
{
    CRefPtr<CScene> scene = new CScene;
    CRefPtr<CGroupNode> model = new CGroupNode;
    auto *part = new CVisualNode;
    part->AddRenderable(unitCube());
    model->AddChild(part);
    auto *copy = new CRefGroupNode(model.get());
    copy->SetTransform(CMatrix4f::Translation({10, 0, 0}));
    scene->GetRootNode()->AddChild(copy);
    // An auxiliary copy and a gizmo part stay out of the bounds.
    auto *aux = new CRefGroupNode(model.get());
    aux->SetTransform(CMatrix4f::Translation({-50, 0, 0}));
    aux->AddFlag(1);
    scene->GetRootNode()->AddChild(aux);
    auto *gizmo = new CVisualNode;
    gizmo->AddRenderable(unitCube());
    gizmo->SetID(-3);
    gizmo->SetTransform(CMatrix4f::Translation({0, 40, 0}));
    scene->GetRootNode()->AddChild(gizmo);

    const CBox3f box = scene->GetSafeBoundingBox();
    ASSERT_TRUE(box.IsValid());
    EXPECT_EQ(box.Min(), CVec3f(10, 0, 0));
    EXPECT_EQ(box.Max(), CVec3f(11, 1, 1));
}
