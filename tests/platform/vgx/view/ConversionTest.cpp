// Screen and world conversions of the viewer.
#include <vgx/CGroupNode.h>
#include <vgx/CScene.h>
#include <vgx/CViewer.h>
#include <vgx/CViewport.h>
#include <vgx/SceneStamp.h>

#include <gtest/gtest.h>

#include <functional>

using namespace vgx;

// Each projection type gets its own viewer, set up before any conversion is asked for, because the
// results depend on viewport size, camera pose and near and far distances together.
TEST(ViewerConversions, RoundTripsAndDepthRange)
{
    for (int type : {CCamera::PERSPECTIVE, CCamera::ORTHOGRAPHIC}) {
        SCOPED_TRACE(type);
        CViewer v;
        v.ActiveViewport()->SetSize(640, 480);
        v.GetCamera()->LookAt({3, -30, 4}, {0, 0, 0}, {0, 0, 1});
        v.GetCamera()->SetNearFar(1, 100);
        v.GetCamera()->SetType(type);
        const CVec3f p(1, 2, 3);
        const CVec3f s = v.WorldToScreen(p);
        EXPECT_GT(s.z, 0);
        EXPECT_LT(s.z, 1);
        // s.z has to be passed back along with x and y: a pixel alone names a whole line of world
        // points, and the depth picks the one on it.
        const CVec3f back = v.ScreenToWorld(s.x, s.y, s.z);
        EXPECT_NEAR((back - p).Length(), 0, 1e-2);

        CVec3f n, f;
        // The two ray ends are the pixel's points on the near and far planes, so projecting them
        // again must give depth 0 and 1 and the same pixel (100, 200).
        v.ScreenToRay(100, 200, n, f);
        EXPECT_NEAR(v.WorldToScreen(n).z, 0, 1e-4);
        EXPECT_NEAR(v.WorldToScreen(f).z, 1, 1e-3);
        EXPECT_NEAR(v.WorldToScreen(n).x, 100, 1e-2);
        EXPECT_NEAR(v.WorldToScreen(f).y, 200, 0.1);
        // Top left is pixel (0, 0): y grows downwards.
        EXPECT_LT(v.WorldToScreen({0, 0, 5}).y, v.WorldToScreen({0, 0, -5}).y);

        // n pixels at a point scale with its distance (perspective) only.
        const float e1 = v.WorldEpsilon({0, 0, 0}, 10), e2 = v.WorldEpsilon({0, 30, 0}, 10);
        EXPECT_GT(e1, 0);
        // The origin lies about 30.4 units deep along the view direction and (0, 30, 0) about
        // 60.0, so the perspective ratio is really 1.97; the tolerance of 0.1 leaves room for
        // that.
        if (type == CCamera::PERSPECTIVE)
            EXPECT_NEAR(e2 / e1, 2.0, 0.1);
        else
            EXPECT_NEAR(e2 / e1, 1.0, 0.01);
    }
}

TEST(ViewerConversions, DirtyUntilDrawnAndLocks)
{
    CViewer v;
    EXPECT_TRUE(v.IsDirty());
    v.FrameDrawn();
    EXPECT_FALSE(v.IsDirty());
    v.GetCamera()->SetPosition({1, 2, 3});
    EXPECT_TRUE(v.IsDirty());
    v.FrameDrawn();
    // The frame drawn just before cleared the flag, so the dirty state found after unlocking comes
    // from the lock and unlock pair itself.
    v.LockAll();
    EXPECT_TRUE(v.IsLocked());
    v.UnlockAll();
    EXPECT_FALSE(v.IsLocked());
    EXPECT_TRUE(v.IsDirty());
}

TEST(ViewerConversions, NavigationRedrawsOnlyWhenItShowsOrHidesTheAnchor)
{
    CViewer v;
    v.Options().SetAnchorSphereVisibility(true);
    v.FrameDrawn();
    v.SetNavigating(true); // anchor shown either way
    EXPECT_TRUE(v.IsNavigating());
    EXPECT_FALSE(v.IsDirty());
    v.SetNavigating(false);
    v.Options().SetAnchorSphereOnlyWhileNavigating(true);
    EXPECT_FALSE(v.Options().IsAnchorSphereShown());
    v.SetNavigating(true);
    EXPECT_TRUE(v.Options().IsAnchorSphereShown());
    EXPECT_TRUE(v.IsDirty());
    // Clears the flag again, so that the last check rests on the end of navigation alone.
    v.FrameDrawn();
    v.SetNavigating(false);
    EXPECT_FALSE(v.Options().IsAnchorSphereShown());
    EXPECT_TRUE(v.IsDirty());
}

TEST(ViewerConversions, AViewsOwnChangesRedrawOnlyThatViewSceneChangesRedrawEvery)
{
    CRefPtr<CScene> scene = new CScene;
    CViewer a(scene.get()), b(scene.get());
    // Both views must start clean before each change. A failed ASSERT inside this lambda leaves
    // the lambda, not the test.
    const auto drawBoth = [&] {
        a.FrameDrawn();
        b.FrameDrawn();
        ASSERT_FALSE(a.IsDirty());
        ASSERT_FALSE(b.IsDirty());
    };
    struct Change {
        const char *what;
        std::function<void()> change;
    };
    // The rows run in order on the same view: "same size again" repeats the size set by the row
    // before it, and must still mark the view.
    const Change ownChanges[] = {
        {"size", [&] { a.ActiveViewport()->SetSize(953, 600); }},
        {"same size again", [&] { a.ActiveViewport()->SetSize(953, 600); }},
        {"rect", [&] { a.ActiveViewport()->SetRect(2, 0, 955, 600); }},
        {"camera", [&] { a.GetCamera()->SetPosition({5, -40, 9}); }},
        {"camera aspect", [&] { a.GetCamera()->SetAspect(2.5f); }},
        {"new camera", [&] { a.ActiveViewport()->SetCamera(new CCamera); }},
        {"background", [&] { a.ActiveViewport()->SetBackgroundColor(CColor(10, 20, 30, 255)); }},
        {"gradient", [&] { a.ActiveViewport()->SetBackgroundGradient(CColor(1, 2, 3, 255), CColor(4, 5, 6, 255),
                                                                      CColor(7, 8, 9, 255), CColor(9, 9, 9, 255)); }},
        {"axes", [&] { a.ActiveViewport()->SetViewAxesVisible(!a.ActiveViewport()->IsViewAxesVisible()); }},
    };
    for (const auto &c : ownChanges) {
        SCOPED_TRACE(c.what);
        drawBoth();
        // The stamp is read before the change because a view's own change must still advance it,
        // even though the other view stays clean.
        const uint64_t before = SceneStamp::Current();
        c.change();
        EXPECT_TRUE(a.IsDirty());
        EXPECT_FALSE(b.IsDirty());
        // What every other user of the stamp sees stays as it was.
        EXPECT_GT(SceneStamp::Current(), before);
        // The other view's own change marks that view alone.
        a.FrameDrawn();
        // The height follows the stamp, so it can differ between rows: a stamp of 15 gives 15 % 7
        // = 1.
        b.GetCamera()->SetPosition({1, -20, float(before % 7)});
        EXPECT_FALSE(a.IsDirty());
        EXPECT_TRUE(b.IsDirty());
    }

    // A frame sets the axes as they are: no view is marked.
    drawBoth();
    // Writes back the value just read, unlike the "axes" row above, which flips it.
    a.ActiveViewport()->SetViewAxesVisible(a.ActiveViewport()->IsViewAxesVisible());
    EXPECT_FALSE(a.IsDirty());
    EXPECT_FALSE(b.IsDirty());

    // A camera shared by both views marks both.
    CRefPtr<CCamera> shared = new CCamera;
    // Both assignments come before drawBoth, so the marks checked below stem from moving the
    // shared camera.
    a.ActiveViewport()->SetCamera(shared.get());
    b.ActiveViewport()->SetCamera(shared.get());
    drawBoth();
    shared->SetPosition({0, -15, 3});
    EXPECT_TRUE(a.IsDirty());
    EXPECT_TRUE(b.IsDirty());

    // Order matters here too: hiding child 0 relies on the node added by the first row. In the
    // last row, SetDirty is called on a yet must reach b as well, unlike the changes to a's
    // viewport and camera above.
    const Change sceneChanges[] = {
        {"node added", [&] { scene->GetRootNode()->AddChild(new CGroupNode); }},
        {"node hidden", [&] { scene->GetRootNode()->GetChild(0)->SetVisible(false); }},
        {"light", [&] { scene->AddLight(QStringLiteral("key"))->SetAmbient(CColor(40, 40, 40, 255)); }},
        {"a view asks to be drawn", [&] { a.SetDirty(); }},
    };
    for (const auto &c : sceneChanges) {
        SCOPED_TRACE(c.what);
        drawBoth();
        c.change();
        EXPECT_TRUE(a.IsDirty());
        EXPECT_TRUE(b.IsDirty());
    }
}
