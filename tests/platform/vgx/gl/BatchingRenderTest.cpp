// Batches of elements shown through copies of a shared model (each element
// a group of its own over references to the model's meshes, as the element
// viewports show a building): the copies are batched like the meshes
// themselves, and a day's new colours (colour materials, not only another
// diffuse) batch the recoloured elements anew and leave the batches of the
// others as they are; see-through elements stay out of the batches (they
// are drawn after the rest, far ones first). Judged by the renderer's
// counters, not by pixels.
#include "FrameHelpers.h"
#include "GeneratedBuilding.h"

#include <vgx/CCamera.h>
#include <vgx/CGLRenderer.h>
#include <vgx/CRenderEngine.h>
#include <vgx/CScene.h>
#include <vgx/CStateSet.h>
#include <vgx/CViewport.h>

#include <gtest/gtest.h>

#include <QOffscreenSurface>
#include <QOpenGLContext>

#include <vector>

using namespace vgx;

namespace {

constexpr int kW = 320, kH = 240;

class Batching : public ::testing::Test {
protected:
    void SetUp() override {
        InitRenderEngine();
        ASSERT_TRUE(makeOffscreenContext(surface, context));
        ASSERT_TRUE(renderer.Initialize());
        testsupport::BuildingLayout layout;
        layout.baysX = 6;
        layout.baysY = 4;
        layout.elements = 1200;
        const std::vector<testsupport::BuildingElement> built = testsupport::generateBuilding(*model, layout);
        // Each element a group over a copy of its node drawing the model's
        // renderables.
        for (const testsupport::BuildingElement &e : built) {
            auto *copy = new CVisualNode;
            if (const CMatrix4f *m = e.node->GetTransform()) copy->SetTransform(*m);
            for (int i = 0; i < e.node->GetRenderableCount(); ++i)
                copy->AddRenderable(new CRefRenderable(e.node->GetRenderable(i)));
            auto *element = new CGroupNode;
            element->AddChild(copy);
            scene->GetRootNode()->AddChild(element);
            elements.push_back(element);
        }
        vp->SetViewAxesVisible(false);
        vp->SetSize(kW, kH);
        CCamera *cam = vp->GetCamera();
        const CBox3f box = scene->GetSafeBoundingBox();
        cam->LookAt(box.Center() + CVec3f(-40, -60, 50), box.Center(), {0, 0, 1});
        cam->SetNearFar(1, 1000);
        // Everything drawn: the counters then count every element.
        renderer.SetCullingEnabled(false);
    }
    void TearDown() override {
        renderer.ReleaseResources();
        context.doneCurrent();
    }
    const CRenderStats &draw() {
        renderer.Render(scene.get(), vp.get());
        return renderer.Stats();
    }
    // A colour material as a schedule's styles give them.
    static CRefPtr<CStateSet> colourMaterial(const CColor &c) {
        CRefPtr<CStateSet> s(new CStateSet);
        s->SetMaterial(c);
        s->SetSpecular(CColor(100, 100, 100, 255));
        s->SetShininess(20);
        s->SetFaceMode(FACE_BOTH);
        return s;
    }

    QOffscreenSurface surface;
    QOpenGLContext context;
    CGLRenderer renderer;
    CRefPtr<CScene> model = new CScene, scene = new CScene;
    CRefPtr<CViewport> vp = new CViewport;
    std::vector<CGroupNode *> elements;
};

} // namespace

TEST_F(Batching, CopiesOfASharedModelAreBatchedLikeItsMeshes)
{
    const CRenderStats first = draw();
    EXPECT_GT(first.built, 0);
    const CRenderStats s = draw();
    EXPECT_EQ(s.items, 0);
    EXPECT_EQ(s.detached, 0);
    EXPECT_EQ(s.batchedItems, int(elements.size()));
    EXPECT_EQ(s.built, 0);
    EXPECT_EQ(s.released, 0);
    EXPECT_LT(s.drawCalls, 40);
}

TEST_F(Batching, ADaysNewColoursLeaveTheBatchesOfUnchangedElementsAlone)
{
    draw();
    const CRenderStats before = draw();
    ASSERT_EQ(before.batchedItems, int(elements.size()));
    // Days of a play: each a tenth of the elements takes a colour of its
    // task (every tenth from the day on), the day before's keep theirs.
    const CColor colours[] = {CColor(220, 60, 40), CColor(40, 180, 60), CColor(60, 80, 220)};
    for (int day = 0; day < 3; ++day) {
        SCOPED_TRACE(day);
        const CRefPtr<CStateSet> material = colourMaterial(colours[day]);
        int changed = 0;
        for (size_t i = size_t(day); i < elements.size(); i += 10) {
            elements[i]->SetNodeStateSet(material.get());
            ++changed;
        }
        const CRenderStats s = draw();
        EXPECT_EQ(s.detached, changed);
        EXPECT_EQ(s.released, 0);
        EXPECT_GT(s.built, 0);
        EXPECT_EQ(s.items, 0);
        EXPECT_EQ(s.batchedItems, int(elements.size()));
        // The next frame draws everything from the batches it has.
        const CRenderStats next = draw();
        EXPECT_EQ(next.detached, 0);
        EXPECT_EQ(next.built, 0);
        EXPECT_EQ(next.batchedItems, int(elements.size()));
    }
}

TEST_F(Batching, ABatchLeftByMostOfItsMembersIsMadeAnew)
{
    draw();
    draw();
    // Every element the same new colour: no batch keeps half its members.
    const CRefPtr<CStateSet> material = colourMaterial(CColor(200, 200, 60));
    for (CGroupNode *e : elements) e->SetNodeStateSet(material.get());
    const CRenderStats s = draw();
    EXPECT_GT(s.released, 0);
    EXPECT_EQ(s.batchedItems, int(elements.size()));
    const CRenderStats next = draw();
    EXPECT_EQ(next.detached, 0);
    EXPECT_EQ(next.items, 0);
    EXPECT_EQ(next.batchedItems, int(elements.size()));
}

TEST_F(Batching, SeeThroughElementsAreDrawnOnTheirOwn)
{
    draw();
    draw();
    CRefPtr<CStateSet> glass = colourMaterial(CColor(90, 140, 170, 120));
    glass->SetSceneBlending(BLEND_ALPHA);
    glass->SetDepthWriteEnabled(false);
    int seeThrough = 0;
    for (size_t i = 0; i < elements.size(); i += 3) {
        elements[i]->SetNodeStateSet(glass.get());
        ++seeThrough;
    }
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        const CRenderStats s = draw();
        EXPECT_EQ(s.items, seeThrough);
        EXPECT_EQ(s.batchedItems, int(elements.size()) - seeThrough);
    }
}
