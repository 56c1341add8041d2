// Camera matrices, motions and notifications.
#include <vgx/CCamera.h>
#include <vgx/CViewport.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace vgx;

namespace {

// Checks that a camera turns its position, direction and lens settings into matrices that put
// known points at known places on screen. Most tests set up a camera with LookAt, change it, and
// send points through clip(), which joins the view and projection matrices. Counter stands in as
// an observer that only counts calls, so the notification test can tell whether a change was
// reported. Expected clip values run from -1 to 1 on each axis.
struct Counter : IObserver {
    void Update(ISubject *, int) override { ++count; }
    int count = 0;
};

CVec3f clip(const CCamera &c, const CVec3f &p)
{
    // Points are multiplied from the left, so the view matrix comes first in the product; swapped,
    // the point would be projected before it reached view space.
    return (c.GetViewMatrix() * c.GetProjectionMatrix()).TransformPoint(p);
}

} // namespace

TEST(Camera, ViewAndProjectionMapNearAndFar)
{
    CRefPtr<CCamera> c = new CCamera;
    c->LookAt({0, -10, 0}, {0, 0, 0}, {0, 0, 1});
    c->SetNearFar(1, 100);
    c->SetAspect(2);
    const CVec3f eye = c->GetViewMatrix().TransformPoint({0, -10, 0});
    EXPECT_NEAR(eye.Length(), 0, 1e-5);
    const CVec3f target = c->GetViewMatrix().TransformPoint({0, 0, 0});
    EXPECT_NEAR(target.z, -10, 1e-5); // looking down -Z in view space
    // The eye is at y = -10, so y = -9 lies 1 ahead, on the near plane, and y = 90 lies 100 ahead,
    // on the far plane.
    EXPECT_NEAR(clip(*c, {0, -9, 0}).z, -1, 1e-4);
    EXPECT_NEAR(clip(*c, {0, 90, 0}).z, 1, 1e-4);
    // Up is +Y on screen, right is +X.
    EXPECT_GT(clip(*c, {0, 0, 1}).y, 0);
    EXPECT_GT(clip(*c, {1, 0, 0}).x, 0);

    c->SetType(CCamera::ORTHOGRAPHIC);
    c->SetOrthoHeight(4);
    EXPECT_NEAR(clip(*c, {0, 0, 2}).y, 1, 1e-5);
    // An ortho height of 4 reaches 2 above the centre, and aspect 2 widens that to 4 sideways, so
    // x = 4 lands on the right edge.
    EXPECT_NEAR(clip(*c, {4, 0, 0}).x, 1, 1e-5);
}

TEST(Camera, OrbitKeepsDistanceAndDegenerateInputsAreIgnored)
{
    CRefPtr<CCamera> c = new CCamera;
    c->LookAt({0, -10, 0}, {0, 0, 0}, {0, 0, 1});
    c->PivotAroundPoint(0.5f, 0.3f, {0, 0, 0});
    EXPECT_NEAR(c->Position().Length(), 10, 1e-4);
    // Still looking at the pivot.
    EXPECT_NEAR((c->Position() + c->Direction() * 10).Length(), 0, 1e-4);
    EXPECT_NEAR(c->Direction().Dot(c->UpDirection()), 0, 1e-5);

    c->RotateInWorldBase(90, {0, 0, 1}, {0, 0, 0});
    EXPECT_NEAR(c->Position().Length(), 10, 1e-4);

    const CVec3f d = c->Direction();
    c->SetDirection({0, 0, 0});
    EXPECT_EQ(c->Direction(), d);
    c->SetDirection(c->UpDirection()); // up must be replaced
    EXPECT_NEAR(c->Direction().Dot(c->UpDirection()), 0, 1e-5);
    EXPECT_FALSE(std::isnan(c->UpDirection().x));
    c->LookAt({1, 1, 1}, {1, 1, 1}, {0, 0, 1}); // eye on target
    EXPECT_FALSE(std::isnan(c->GetViewMatrix()[0]));
}

TEST(Camera, ObserversHearMovesProjectionAndResize)
{
    CRefPtr<CViewport> vp = new CViewport;
    Counter counter;
    vp->GetCamera()->Attach(&counter);
    vp->GetCamera()->SetPosition({1, 2, 3});
    EXPECT_EQ(counter.count, 1);
    vp->GetCamera()->SetType(CCamera::ORTHOGRAPHIC);
    EXPECT_EQ(counter.count, 2);
    vp->SetSize(800, 600); // same aspect as 640x480 still reports
    EXPECT_GE(counter.count, 3);
    vp->GetCamera()->Detach(&counter);
}

TEST(Camera, ZoomToBoxFramesTheBox)
{
    CRefPtr<CCamera> c = new CCamera;
    c->SetAspect(1.5f);
    const CBox3f box({-1, -1, -1}, {1, 1, 1});
    for (int vp = VP_FRONT; vp <= VP_SW_ISO; ++vp) {
        CVec3f dir, up;
        CCameraHelper::ViewPointDirections(vp, dir, up);
        c->LookAt({0, 0, 0}, dir, up);
        // LookAt has put the eye in the middle of the box, so the zoom has to back the camera off
        // and also fit near and far around the corners.
        CCameraHelper::ZoomToBox(c.get(), box);
        for (int i = 0; i < 8; ++i) {
            const CVec3f p = clip(*c, box.Corner(i));
            EXPECT_LE(std::fabs(p.x), 1.0f) << vp;
            EXPECT_LE(std::fabs(p.y), 1.0f) << vp;
            EXPECT_GT(p.z, -1.0f) << vp;
            EXPECT_LT(p.z, 1.0f) << vp;
        }
    }
}
