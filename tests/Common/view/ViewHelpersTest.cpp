/*
 * Checks that a pixel is turned into the world point where its viewing ray meets the horizontal
 * plane at a given height. A found point is tested twice, for its height and for its distance from
 * the ray, since either check alone would accept wrong points.
 */
#include "ViewHelpers.h"

#include <vgx/CCamera.h>
#include <vgx/CViewer.h>
#include <vgx/CViewport.h>

#include <gtest/gtest.h>

using namespace GlobalUtils;

namespace {

// Distance of p from the line through the two points of the pixel's ray.
float offRay(const vgx::CViewer &viewer, int x, int y, const vgx::CVec3f &p)
{
    vgx::CVec3f a, b;
    viewer.ScreenToRay(float(x), float(y), a, b);
    // With d of length 1, the length of the cross product is the distance itself.
    const vgx::CVec3f d = (b - a).Normalized();
    return (p - a).Cross(d).Length();
}

TEST(ViewHelpersTest, PlacesScreenPointsAtAHeight)
{
    vgx::CViewer viewer;
    viewer.ActiveViewport()->SetSize(200, 100);
    vgx::CCamera *camera = viewer.GetCamera();
    camera->SetAspect(2.0f);
    camera->LookAt({0, 0, 50}, {0, 0, 0}, {0, 1, 0}); // straight down

    const struct
    {
        int x, y;
        double height;
    } cases[] = {{100, 50, 3.0}, {10, 10, 0.0}, {190, 90, -7.5}, {0, 99, 20.0}};
    for (const auto &c : cases) {
        // The odd start value exposes a call that reports success without writing the point.
        vgx::CVec3f point(9, 9, 9);
        ASSERT_TRUE(screenPointAtHeight(&viewer, c.x, c.y, c.height, point));
        EXPECT_NEAR(point.z, c.height, 1e-3) << c.x << "," << c.y;
        EXPECT_LT(offRay(viewer, c.x, c.y, point), 1e-2) << c.x << "," << c.y;
    }
    vgx::CVec3f centre, corner;
    screenPointAtHeight(&viewer, 100, 50, 0.0, centre);
    screenPointAtHeight(&viewer, 10, 10, 0.0, corner);
    EXPECT_NEAR(centre.x, 0, 0.5);
    EXPECT_LT(corner.x, -1) << "left of the centre is -x";
    EXPECT_GT(corner.y, 1) << "above it is +y";

    // a view that looks exactly horizontally: every ray is parallel to z = h
    camera->SetType(vgx::CCamera::ORTHOGRAPHIC);
    camera->LookAt({0, -50, 0}, {0, 0, 0}, {0, 0, 1});
    vgx::CVec3f point(9, 9, 9);
    EXPECT_FALSE(screenPointAtHeight(&viewer, 100, 50, 3.0, point));
    // On failure the point is reset to the origin, not left at 9, 9, 9.
    EXPECT_EQ(point, vgx::CVec3f());
    EXPECT_FALSE(screenPointAtHeight(nullptr, 0, 0, 0, point));
}

} // namespace
