// The compositor gives the scene back: a frame drawn after reset matches
// the frame drawn before the first applied time.
#include "AnimationTestSupport.h"
#include "PictureMatch.h"
#include <AniActionKinds.h>

#include <Animations.h>

#include <vgx/CCamera.h>
#include <vgx/CGroupNode.h>
#include <vgx/CImage.h>
#include <vgx/CRenderEngine.h>
#include <vgx/CScene.h>
#include <vgx/CViewer.h>

namespace {

// Stand-ins for the element kinds, handing the compositor what they do.
class MoveProbe : public AniAction
{
public:
    MoveProbe() : AniAction(AniKindMove) {}
    bool applyFrame(uint32_t, float ratio, int, int) override
    {
        // The shift grows with the ratio: at 0.5 it is (1, 0, 0.5). It is handed over under the
        // element's id and the node itself is not touched here, so putting the node back is the
        // compositor's work.
        for (const AniNodePtr &n : m_vecRelationNode)
            Animations::instance()->composeTransform(aniObjectId(n.get()),
                                                     vgx::CMatrix4f::Translation({ratio * 2, 0, ratio}));
        return true;
    }
    AniAction *clone() const override { return new MoveProbe(*this); }
};

class ColourProbe : public AniAction
{
public:
    ColourProbe() : AniAction(AniKindColor) {}
    bool applyFrame(uint32_t, float, int, int) override
    {
        for (const AniNodePtr &n : m_vecRelationNode) {
            NodeMaterial &m = Animations::instance()->nodeMaterial(n.get());
            m.hasColor = true;
            m.color = vgx::CColor(250, 30, 30, 255);
            m.hasTransparency = true;
            m.transparency = 120;
        }
        return true;
    }
    AniAction *clone() const override { return new ColourProbe(*this); }
};

class GrowProbe : public AniAction
{
public:
    GrowProbe() : AniAction(AniKindGrow) {}
    bool applyFrame(uint32_t, float ratio, int, int) override
    {
        // growBoxes, growDirections and growRatios get one entry each per call, so the same index
        // belongs to the same cut; a push to one of them alone would put them out of step.
        for (const AniNodePtr &n : m_vecRelationNode) {
            NodeMaterial &m = Animations::instance()->nodeMaterial(n.get());
            m.growKeyFrame = firstKeyFrame();
            m.growBoxes.push_back(animatedNodeBox(n));
            m.growDirections.emplace_back(0, 0, 1);
            m.growRatios.push_back(ratio);
        }
        return true;
    }
    AniAction *clone() const override { return new GrowProbe(*this); }
};

// Builds a probe spanning 0 to 1000 with two key frames of empty data, so an applied time of 500
// lies halfway. The caller gets a bare pointer and must hand it on, here to addAction.
template <class Kind>
Kind *spanning(const AniNodeList &nodes)
{
    auto *a = new Kind;
    a->setKeyFrame(KeyFrame(0, Json::Value(Json::objectValue)));
    a->setKeyFrame(KeyFrame(1000, Json::Value(Json::objectValue)));
    a->setRelatedNodes(nodes);
    return a;
}

} // namespace

class FrameRestoreTest : public DocumentTest
{
};

// Takes three pictures of the same view: before any applied time, at 500, and after reset. The
// middle one must differ, or the equality of the outer two would prove nothing.
TEST_F(FrameRestoreTest, ResetDrawsTheSceneAsBeforeTheFirstFrame)
{
    vgx::InitRenderEngine();
    vgx::CViewer viewer;
    viewer.Options().SetViewAxesEnabled(false);
    viewer.SetBackgroundColor(vgx::CColor(20, 20, 40));
    viewer.GetCamera()->LookAt({3, -12, 6}, {1.5f, 0, 0.5f}, {0, 0, 1});
    viewer.GetCamera()->SetNearFar(1, 100);

    vgx::CRefPtr<vgx::CGroupNode> model(new vgx::CGroupNode);
    AniNodeList nodes;
    for (uint32_t i = 0; i < 3; ++i) {
        auto node = makeMeshNode(i, {});
        auto *r = static_cast<vgx::CPrimitiveRenderable *>(node->GetRenderable(0));
        // Unit boxes 1.5 apart: x runs 0 to 1, 1.5 to 2.5 and 3 to 4.
        const float x = float(i) * 1.5f;
        const auto box = boxPoints({x, 0, 0}, {x + 1, 1, 1});
        // Twelve triangles over the corners.
        r->SetVertexArray(box, true);
        r->SetIndexArray({0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                          2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3},
                         true);
        // Only the third element has a transform of its own. MoveProbe moves it as well as the
        // first, so reset meets an element with a rest transform and one without.
        if (i == 2)
            node->SetTransform(vgx::CMatrix4f::Translation({0, 0, 0.5f}));
        model->AddChild(node.get());
        nodes.push_back(node);
    }
    viewer.Scene()->GetRootNode()->AddChild(model.get());
    Animations::instance()->registerNodes(nodes);
    doc->rebuildNodeMap(nodes);

    vgx::CRefPtr<vgx::CImage> before(viewer.CreateOffscreenImage(200, 150));
    ASSERT_TRUE(before);

    // The pairs overlap so that each element takes two kinds of change: move and grow on the
    // first, colour and grow on the second, move and colour on the third.
    doc->addAction(spanning<MoveProbe>({nodes[0], nodes[2]}), false);
    doc->addAction(spanning<ColourProbe>({nodes[1], nodes[2]}), false);
    doc->addAction(spanning<GrowProbe>({nodes[0], nodes[1]}), false);
    doc->applyAt(500);
    vgx::CRefPtr<vgx::CImage> animated(viewer.CreateOffscreenImage(200, 150));
    ASSERT_TRUE(animated);
    // Frames are matched with each channel within 2 units, no pixel further.
    EXPECT_FALSE(testsupport::picturesMatch(animated->ToQImage(), before->ToQImage(), 2, 0)) << "the frame shows the actions";

    // A second time is applied so that reset follows more than one frame.
    doc->applyAt(900);
    Animations::instance()->reset();
    vgx::CRefPtr<vgx::CImage> after(viewer.CreateOffscreenImage(200, 150));
    ASSERT_TRUE(after);
    ASSERT_EQ(after->Size(), before->Size());
    EXPECT_TRUE(testsupport::picturesMatch(after->ToQImage(), before->ToQImage(), 2, 0));
    // Compares pointers: the renderable must hold the original state set itself again, not a copy
    // that looks the same.
    for (const AniNodePtr &n : nodes) {
        auto *v = static_cast<vgx::CVisualNode *>(n.get());
        EXPECT_EQ(v->GetRenderable(0)->GetStateSet(), doc->originalStateSets(v)[0].get());
    }
    EXPECT_EQ(*nodes[2]->GetTransform(), vgx::CMatrix4f::Translation({0, 0, 0.5f}));

    doc->clear();
    viewer.Scene()->GetRootNode()->RemoveChild(model.get());
}
