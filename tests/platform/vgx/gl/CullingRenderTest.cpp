// Culling of nodes out of the view and of nodes under a pixel across: a
// generated building drawn with and without it gives the same picture
// within a few pixels, still and moving, and elements moved into the view
// from outside it are drawn there.
#include "FrameHelpers.h"
#include "GeneratedBuilding.h"

#include <vgx/CCamera.h>
#include <vgx/CGLRenderer.h>
#include <vgx/CImage.h>
#include <vgx/CRenderEngine.h>
#include <vgx/CScene.h>
#include <vgx/CViewport.h>

#include <gtest/gtest.h>

#include <QOffscreenSurface>
#include <QOpenGLContext>

#include <algorithm>
#include <cmath>

#include "TestPaths.h"

using namespace vgx;

namespace {

constexpr int kW = 320, kH = 240;

class Culling : public ::testing::Test {
protected:
    void SetUp() override {
        InitRenderEngine();
        ASSERT_TRUE(makeOffscreenContext(surface, context));
        ASSERT_TRUE(renderer.Initialize());
        testsupport::BuildingLayout layout;
        layout.baysX = 6;
        layout.baysY = 4;
        layout.elements = 1200; // four storeys, the top one part built
        elements = testsupport::generateBuilding(*scene, layout);
        vp->SetViewAxesVisible(false);
        vp->SetBackgroundColor(CColor(20, 30, 40));
        vp->SetSize(kW, kH);
        box = scene->GetSafeBoundingBox();
    }
    void TearDown() override {
        renderer.ReleaseResources();
        context.doneCurrent();
    }
    CRefPtr<CImage> frame(bool culling) {
        renderer.SetCullingEnabled(culling);
        return CRefPtr<CImage>(renderer.RenderToImage(scene.get(), vp.get(), kW, kH));
    }
    // Pixels that differ in some channel by more than a shading step.
    static int differing(const CImage &a, const CImage &b) {
        int n = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if (!near(framePixel(a, x, y), framePixel(b, x, y), 24)) ++n;
        return n;
    }
    // Pixel of a world point, y from the top (-1 when behind the eye).
    QPoint pixelOf(const CVec3f &p) const {
        const CCamera *cam = vp->GetCamera();
        const CMatrix4f m = cam->GetViewMatrix() * cam->GetProjectionMatrix();
        const float x = p.x * m(0, 0) + p.y * m(1, 0) + p.z * m(2, 0) + m(3, 0);
        const float y = p.x * m(0, 1) + p.y * m(1, 1) + p.z * m(2, 1) + m(3, 1);
        const float w = p.x * m(0, 3) + p.y * m(1, 3) + p.z * m(2, 3) + m(3, 3);
        if (w <= 0) return {-1, -1};
        return {int((x / w + 1) * 0.5f * kW), int((1 - y / w) * 0.5f * kH)};
    }
    bool inFrame(const QPoint &p) const { return p.x() >= 0 && p.y() >= 0 && p.x() < kW && p.y() < kH; }
    void keep(const CImage &img, const std::string &name) {
        img.ToQImage().save(testsupport::artifactPath(name.c_str()));
    }
    // Every element a little up or down, as a play moves them.
    void lift(int step) {
        for (size_t i = 0; i < elements.size(); ++i) {
            const float dz = 0.3f * std::sin(float(step) + float(i) * 0.7f);
            elements[i].node->SetTransform(elements[i].place * CMatrix4f::Translation({0, 0, dz}));
        }
    }

    QOffscreenSurface surface;
    QOpenGLContext context;
    CGLRenderer renderer;
    CRefPtr<CScene> scene = new CScene;
    CRefPtr<CViewport> vp = new CViewport;
    std::vector<testsupport::BuildingElement> elements;
    CBox3f box;
};

struct View {
    const char *name;
    CVec3f eye, target; // from the building's lowest corner
    float zoomOut;      // 0: eye and target as given; else zoom to all, this far
};

const View kViews[] = {
    // The fittings are under a pixel across, the rest is drawn.
    {"far", {-60, -90, 70}, {18, 12, 7}, 6},
    // Most of the building is out of the frame.
    {"close", {-4, -6, 5}, {12, 8, 4}, 0},
    {"inside", {7, 5, 5}, {30, 20, 4}, 0},
};

} // namespace

TEST_F(Culling, ABuildingLooksTheSameWithAndWithoutCullingStillAndMoving)
{
    for (const View &v : kViews) {
        SCOPED_TRACE(v.name);
        CCamera *cam = vp->GetCamera();
        cam->LookAt(box.m_min + v.eye, box.m_min + v.target, {0, 0, 1});
        if (v.zoomOut > 0) {
            CCameraHelper::ZoomToBox(cam, box);
            const CVec3f c = box.Center(), eye = cam->Position();
            cam->LookAt(c + (eye - c) * v.zoomOut, c, {0, 0, 1});
            cam->SetNearFar(1, 2000);
        } else {
            cam->SetNearFar(0.3f, 500);
        }
        for (int step = 0; step < 3; ++step) {
            SCOPED_TRACE(step);
            if (step > 0) lift(step); // out-of-view members keep old vertices until seen
            // Culled first: the moved members out of sight wait, and the
            // frame without culling must find them where they were moved.
            CRefPtr<CImage> culled = frame(true);
            const int culledCount = renderer.Stats().culled;
            CRefPtr<CImage> all = frame(false);
            ASSERT_TRUE(all && culled);
            EXPECT_GT(culledCount, 100);
            EXPECT_EQ(renderer.Stats().culled, 0);
            if (step == 0) {
                keep(*all, std::string("vgx-culling-") + v.name + "-all.png");
                keep(*culled, std::string("vgx-culling-") + v.name + "-culled.png");
            }
            // Dropped fittings may each take a pixel with them.
            EXPECT_LE(differing(*all, *culled), kW * kH / 500) << culledCount << " culled";
            CRefPtr<CImage> again = frame(true);
            EXPECT_EQ(differing(*culled, *again), 0);
        }
    }
}

TEST_F(Culling, ElementsMovedIntoTheViewFromOutsideItAreDrawn)
{
    using Kind = testsupport::BuildingElement::Kind;
    const struct {
        Kind kind;
        float distance; // in front of the eye
    } kCases[] = {{Kind::Beam, 4}, {Kind::Column, 3}, {Kind::Lamp, 1.5f}, {Kind::Sprinkler, 0.6f}, {Kind::Wall, 6}};
    CCamera *cam = vp->GetCamera();
    // Looking out of the building's corner, away from it.
    const CVec3f eye = box.m_min + CVec3f(-2, -2, 3);
    const CVec3f dir = CVec3f(-1, -1, 0).Normalized();
    cam->LookAt(eye, eye + dir, {0, 0, 1});
    cam->SetNearFar(0.1f, 500);
    for (bool package : {true, false}) {
        renderer.SetBatchingEnabled(true);
        for (int i = 0; i < 2; ++i) frame(true); // batches built, out of the view
        const CRefPtr<CImage> before = frame(true);
        EXPECT_GE(renderer.Stats().culled, int(elements.size()) - 1);
        renderer.SetBatchingEnabled(package);
        for (const auto &c : kCases) {
            SCOPED_TRACE(::testing::Message() << "kind " << int(c.kind) << (package ? " package on" : " package off"));
            auto e = std::find_if(elements.begin(), elements.end(), [&](const auto &x) { return x.kind == c.kind; });
            ASSERT_NE(e, elements.end());
            const CBox3f own = e->node->GetBoundingBox();
            const CVec3f to = eye + dir * c.distance;
            e->node->SetTransform(e->place * CMatrix4f::Translation(to - own.Center()));
            const CRefPtr<CImage> shown = frame(true);
            ASSERT_TRUE(inFrame(pixelOf(to)));
            EXPECT_GT(differing(*shown, *before), 100); // a wall's middle is its window
            const CRefPtr<CImage> all = frame(false);
            EXPECT_LE(differing(*shown, *all), kW * kH / 500);
            // Out of the view again.
            e->node->SetTransform(e->place);
            const CRefPtr<CImage> gone = frame(true);
            EXPECT_LE(differing(*gone, *before), 0);
        }
    }
}

// A renderer that drew every step of moves and turns draws what a new one
// draws of the last step: moved members' vertices and, once they turn,
// their normals follow, in sight or out of it.
TEST_F(Culling, FramesAfterMovesAndTurnsMatchANewRenderersFrame)
{
    CCamera *cam = vp->GetCamera();
    cam->LookAt(box.m_min + CVec3f(-4, -6, 5), box.m_min + CVec3f(12, 8, 4), {0, 0, 1});
    cam->SetNearFar(0.3f, 500);
    frame(true); // batches built
    for (int step = 1; step <= 3; ++step) {
        SCOPED_TRACE(step);
        for (size_t i = 0; i < elements.size(); ++i) {
            const CBox3f own = elements[i].node->GetLocalBoundingBox();
            const CVec3f c = own.Center();
            // Moves at every step; a third of them also turn from step 2 on.
            CMatrix4f m = elements[i].place * CMatrix4f::Translation({0, 0, 0.2f * float(step)});
            if (step >= 2 && i % 3 == 0)
                m = CMatrix4f::Rotation(0.4f * float(step), {0, 0, 1}, c) * m;
            elements[i].node->SetTransform(m);
        }
        const CRefPtr<CImage> drawn = frame(true);
        CGLRenderer fresh;
        ASSERT_TRUE(fresh.Initialize());
        CRefPtr<CImage>(fresh.RenderToImage(scene.get(), vp.get(), kW, kH)); // builds its batches
        const CRefPtr<CImage> reference(fresh.RenderToImage(scene.get(), vp.get(), kW, kH));
        fresh.ReleaseResources();
        ASSERT_TRUE(drawn && reference);
        EXPECT_LE(differing(*drawn, *reference), kW * kH / 1000);
    }
}
