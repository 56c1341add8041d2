// Record markers drawn by the renderer: standing on their anchor at a fixed
// pixel size, over the model, with the picture of their state.
#include "FrameHelpers.h"
#include "Global.h"
#include "ImageMarkerNode.h"
#include "MarkerGroup.h"
#include "TestPaths.h"

#include <gtest/gtest.h>
#include <vgx/CCamera.h>
#include <vgx/CGroupNode.h>
#include <vgx/CImage.h>
#include <vgx/CRenderEngine.h>
#include <vgx/CScene.h>
#include <vgx/CStateSet.h>
#include <vgx/CViewer.h>
#include <vgx/CViewport.h>
#include <vgx/CWorldPos2DNodeBase.h>

#include <vector>

using namespace vgx;

namespace {

bool isBackground(const QColor &c)
{
    return near(c, QColor(0, 0, 0), 12);
}

// A black view without axes; the pictures beside the test program.
void prepare(CViewer &viewer)
{
    Global::instance()->appDir = testsupport::programDir() + "/";
    InitRenderEngine();
    viewer.Options().SetViewAxesEnabled(false);
    viewer.SetBackgroundColor(CColor(0, 0, 0));
    viewer.GetCamera()->SetNearFar(1, 100);
}

TEST(MarkerFrames, StandOnTheAnchorAtAFixedSizeOverTheModel)
{
    CViewer viewer;
    prepare(viewer);
    // A grey slab behind the anchor: the marker is drawn over it.
    auto *slab = new CVisualNode;
    CPrimitiveRenderable *r = boxRenderable({-3, 1, -3}, {3, 1.5f, 3});
    auto *grey = new CStateSet;
    grey->SetMaterial(CColor(90, 90, 90));
    grey->SetLightingEnabled(false);
    r->SetStateSet(grey);
    slab->AddRenderable(r);
    viewer.Scene()->GetRootNode()->AddChild(slab);
    MarkerGroup plain(QStringLiteral("批注管理"), 1);
    MarkerGroup chosen(QStringLiteral("质量管理"), 2);
    CRefPtr<ImageMarkerNode> a = new ImageMarkerNode(&plain, {0, 0, 0}, 1, 0, 1.0);
    CRefPtr<ImageMarkerNode> b = new ImageMarkerNode(&chosen, {1.5f, 0, 0}, 2, 0, 1.0);
    b->setSelected(true);
    viewer.Scene()->GetRootNode()->AddChild(a.get());
    viewer.Scene()->GetRootNode()->AddChild(b.get());

    const float distances[] = {10, 5};
    for (float d : distances) {
        viewer.GetCamera()->LookAt({0, -d, 0}, {0, 0, 0}, {0, 0, 1});
        viewer.ActiveViewport()->SetSize(320, 240);
        CRefPtr<CImage> img(viewer.CreateOffscreenImage(320, 240));
        ASSERT_TRUE(img);
        img->ToQImage().save(testsupport::artifactPath(QStringLiteral("zyvviewer_markers_%1.png").arg(int(d))));
        const CVec3f s = viewer.WorldToScreen({0, 0, 0});
        const int ax = int(s.x + 0.5f), ay = int(s.y + 0.5f); // top-left pixels
        // Drawn above the anchor, not below it; 32 px wide and high at either zoom.
        EXPECT_FALSE(isBackground(framePixel(*img, ax, ay - 16))) << d;
        EXPECT_FALSE(isBackground(framePixel(*img, ax, ay - 3))) << d;
        const QColor below = framePixel(*img, ax, ay + 4);
        EXPECT_TRUE(near(below, QColor(90, 90, 90), 12)) << d; // the slab, not the marker
        EXPECT_FALSE(near(framePixel(*img, ax - 10, ay - 20), QColor(90, 90, 90), 12)) << d;
        // The pin stands upright: narrow at its tip on the anchor.
        EXPECT_TRUE(near(framePixel(*img, ax - 10, ay - 3), QColor(90, 90, 90), 12)) << d;
        EXPECT_TRUE(near(framePixel(*img, ax - 22, ay - 16), QColor(90, 90, 90), 12)) << d;
        EXPECT_TRUE(near(framePixel(*img, ax, ay - 38), QColor(90, 90, 90), 12)) << d;
        // A point pick finds the marker with its node.
        bool found = false;
        for (const RaySceneQueryResult &hit : viewer.PickObjectEX(ax, ay - 16, true, 0, nullptr, 1, nullptr))
            found = found || hit.node == a.get();
        EXPECT_TRUE(found) << d;
        // The selected marker shows its other picture.
        const CVec3f t = viewer.WorldToScreen({1.5f, 0, 0});
        const QColor sel = framePixel(*img, int(t.x + 0.5f) - 10, int(t.y + 0.5f) - 20);
        EXPECT_GT(sel.red(), 200) << d;
        EXPECT_GT(sel.green(), 120) << d;
        EXPECT_LT(sel.blue(), 80) << d;
    }
}

// Markers of one group share their pictures' states and are drawn together:
// each still stands on its own anchor with the picture of its own state.
TEST(MarkerFrames, AGroupDrawnTogetherKeepsEachMarkersPlaceAndPicture)
{
    CViewer viewer;
    prepare(viewer);
    viewer.GetCamera()->LookAt({0, -12, 0}, {0, 0, 0}, {0, 0, 1});
    viewer.ActiveViewport()->SetSize(480, 240);
    MarkerGroup group(QStringLiteral("质量管理"), 3);
    std::vector<CRefPtr<ImageMarkerNode>> markers;
    for (int i = 0; i < 5; ++i) {
        markers.push_back(new ImageMarkerNode(&group, {float(i) * 1.5f - 3, 0, 0}, quint64(i), 0, 1.0));
        viewer.Scene()->GetRootNode()->AddChild(markers.back().get());
    }
    // A label between them in the drawing order ends a run.
    auto *label = new CVectorText2D({0, 0, 2}, {0, 0, 0}, QStringLiteral("A"));
    label->SetPriority(markers[0]->GetPriority());
    viewer.Scene()->GetRootNode()->AddChild(label);
    markers[3]->setSelected(true);
    EXPECT_EQ(markers[0]->stateSet(), markers[1]->stateSet());
    EXPECT_NE(markers[3]->stateSet(), markers[1]->stateSet());
    EXPECT_FALSE(markers[1]->isSelected());

    CRefPtr<CImage> img(viewer.CreateOffscreenImage(480, 240));
    ASSERT_TRUE(img);
    img->ToQImage().save(testsupport::artifactPath(QStringLiteral("zyvviewer_markers_group.png")));
    CRefPtr<ImageMarkerNode> alone = new ImageMarkerNode(nullptr, {0, 0, 0}, 9, 0, 1.0);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const CVec3f s = viewer.WorldToScreen(markers[size_t(i)]->GetAnchor());
        const int ax = int(s.x + 0.5f), ay = int(s.y + 0.5f);
        EXPECT_FALSE(isBackground(framePixel(*img, ax, ay - 16)));
        EXPECT_TRUE(isBackground(framePixel(*img, ax, ay + 6)));
        const QColor c = framePixel(*img, ax - 10, ay - 20);
        if (i == 3) {
            EXPECT_GT(c.red(), 200);
            EXPECT_LT(c.blue(), 80);
        } else {
            EXPECT_FALSE(c.red() > 200 && c.green() > 120 && c.blue() < 80);
        }
        // Halfway between two markers nothing is drawn.
        if (i < 4) {
            const CVec3f n = viewer.WorldToScreen(markers[size_t(i + 1)]->GetAnchor());
            EXPECT_TRUE(isBackground(framePixel(*img, int((s.x + n.x) / 2 + 0.5f), ay - 16)));
        }
    }
    // A marker of no group has a state of its own.
    EXPECT_NE(alone->stateSet(), markers[0]->stateSet());
    EXPECT_NE(alone->stateSet(), nullptr);
}

} // namespace
