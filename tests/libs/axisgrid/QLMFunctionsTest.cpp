// Line work, labels and dimensions of the QLM nets.
#include "AxisDisplaySettings.h"
#include "PXMAxisLabel.h"
#include "PXMDimText.h"
#include "QLMAxisFunctions.h"

#include <vgx/CArc2d.h>
#include <vgx/CLine2d.h>
#include <vgx/CStateSet.h>

#include <gtest/gtest.h>

#include <cmath>

using vgx::CRefPtr;
using vgx::CVec2d;
using vgx::CVec3f;

// Each line gives two points, so the two lines make four and the null between them adds none.
// Points follow the order of the arguments, so index 2 is the start of the second line, and the
// last argument becomes their z.
TEST(QLMFunctions, MeshCurvesSkipsNulls)
{
    std::vector<CVec3f> pts;
    CRefPtr<vgx::CCurve2d> line(new vgx::CLine2d(CVec2d(0, 0), CVec2d(100, 0)));
    MeshCurvesToPoints(pts, line.get(), {nullptr, new vgx::CLine2d(CVec2d(0, 5), CVec2d(0, 9))}, 12);
    ASSERT_EQ(pts.size(), 4u);
    EXPECT_FLOAT_EQ(pts[2].y, 5);
    EXPECT_FLOAT_EQ(pts[3].z, 12);
    // With nothing to mesh the four earlier points remain, which shows that the function appends
    // and does not clear.
    MeshCurvesToPoints(pts, nullptr, {}, 0);
    EXPECT_EQ(pts.size(), 4u);
}

TEST(QLMFunctions, CurveEndLabel)
{
    AxisDisplaySettings s;
    struct Case {
        bool atEnd;
        double x, dirX;
    };
    // The label sits on the chosen end and points away from the curve: towards -x at the start of
    // this line, towards +x at x = 6000.
    for (const Case &c : {Case{false, 0, -1}, Case{true, 6000, 1}}) {
        CRefPtr<PXMAxisLabel> label =
            MakeCurveEndLabel(new vgx::CLine2d(CVec2d(0, 0), CVec2d(6000, 0)), c.atEnd, L"3", 40, &s);
        ASSERT_TRUE(label);
        // The label comes back unattached, so it is for the caller to hold it and put it into a
        // scene.
        EXPECT_EQ(label->GetParent(), nullptr);
        EXPECT_NEAR(label->GetAnchor().x, c.x, 1e-9);
        EXPECT_NEAR(label->GetAnchor().z, 40, 1e-9);
        EXPECT_NEAR(label->GetDirection().x, c.dirX, 1e-12);
        EXPECT_EQ(label->GetText(), L"3");
        EXPECT_EQ(label->NumChildren(), 3);
    }
}

TEST(QLMFunctions, AngleDimension)
{
    AxisDisplaySettings s;
    std::vector<CVec3f> pts{CVec3f(1, 1, 1)};
    // Equal directions span no angle. The result is null and the point already in the list stays
    // alone, so a failed call leaves no stray line work.
    EXPECT_FALSE(MakeAngleDimension(pts, CVec2d(0, 0), CVec2d(1, 0), CVec2d(1, 0), true, 0, &s, 0, false));
    EXPECT_EQ(pts.size(), 1u);

    struct Case {
        bool otherSide;
        const wchar_t *text;
    };
    // The directions are +x and +y, so the short way measures 90 degrees and the other side the
    // rest of the circle, 360 - 90 = 270.
    for (const Case &c : {Case{false, L"90\u00B0"}, Case{true, L"270\u00B0"}}) {
        SCOPED_TRACE(c.otherSide);
        pts.clear();
        CRefPtr<PXMDimText> t =
            MakeAngleDimension(pts, CVec2d(0, 0), CVec2d(1, 0), CVec2d(0, 1), true, 30, &s, 0, c.otherSide);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->GetText(), c.text);
        EXPECT_EQ(t->GetMode(), PXMDimText::LabelText);
        EXPECT_EQ(t->GetNodeStateSet()->GetDepthTestFunction(), 3);
        // Six points come first, two for the radial line and two for each tick. The arc follows
        // from index 6 with at least ten points.
        ASSERT_GE(pts.size(), 6u + 2 * 5);
        // Radial line along b, 1500 long, then the ticks at radius 1000,
        // turned 45 degrees clockwise, 400 long.
        EXPECT_NEAR(pts[1].y, 1500, 1e-3);
        // Half a tick is 200 long, and at 45 degrees that is 141.4 in x and in y. The tick around
        // (1000, 0) thus runs from (858.6, 141.4) to (1141.4, -141.4).
        const float h = 200 * std::sqrt(0.5f);
        EXPECT_NEAR(pts[2].x, 1000 - h, 1e-2);
        EXPECT_NEAR(pts[2].y, h, 1e-2);
        EXPECT_NEAR(pts[3].x, 1000 + h, 1e-2);
        EXPECT_NEAR(pts[3].y, -h, 1e-2);
        EXPECT_NEAR(pts[4].x, -h, 1e-2);
        EXPECT_NEAR(pts[4].y, 1000 - h, 1e-2);
        for (size_t i = 6; i < pts.size(); ++i) {
            EXPECT_NEAR(std::hypot(pts[i].x, pts[i].y), 1000, 1e-2);
            EXPECT_FLOAT_EQ(pts[i].z, 30);
            // The short way runs in the first quadrant, the other side not.
            if (i == 6 + (pts.size() - 6) / 2) {
                // Only the middle point is tested, because the arc's ends lie on the axes in both
                // cases. It falls near 45 degrees for the short way and near 225 degrees for the
                // long one.
                EXPECT_EQ(pts[i].x > 0 && pts[i].y > 0, !c.otherSide);
            }
        }
        // Text 375 to the left of the chord direction from the arc's middle.
        const double m = c.otherSide ? -1000 * std::sqrt(0.5) : 1000 * std::sqrt(0.5);
        // The chord runs from (1000, 0) to (0, 1000), so its left is the direction (-k, -k), and
        // 375 along it is 265.2 on each axis. The text lands at 441.9 on both axes for the short
        // way and at -972.3 for the other side.
        const double k = std::sqrt(0.5);
        EXPECT_NEAR(t->GetPosition().x, m - k * 375, 0.5);
        EXPECT_NEAR(t->GetPosition().y, m - k * 375, 0.5);
        EXPECT_NEAR(t->GetDirection().x, -k, 1e-6);
    }
    // Without the radial line, with an extra radius.
    pts.clear();
    ASSERT_TRUE(MakeAngleDimension(pts, CVec2d(10, 0), CVec2d(1, 0), CVec2d(0, -1), false, 0, &s, 500, false));
    // Without the radial line the first tick opens the list. Its middle lies at radius 1000 + 500
    // from the centre x = 10, so its first point is at 1510 - 141.4 = 1368.6.
    EXPECT_NEAR(pts[0].x, 10 + 1500 - 200 * std::sqrt(0.5), 1e-2);
}

TEST(QLMFunctions, CurvePairDimensions)
{
    AxisDisplaySettings s;
    std::vector<CVec3f> pts;
    // Two parallel lines 3000 apart, measured at their starts.
    CRefPtr<PXMDimText> t = MakeCurvePairDimension(pts, new vgx::CLine2d(CVec2d(0, 0), CVec2d(0, 10000)),
                                                   new vgx::CLine2d(CVec2d(3000, 0), CVec2d(3000, 10000)), false, 0,
                                                   0.6, 20, &s);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->GetText(), L"3000");
    EXPECT_EQ(t->GetMode(), PXMDimText::DimensionText);
    EXPECT_NEAR(t->GetPosition().x, 1500, 1e-3);
    // The dimension line lies 1500 * 0.6 = 900 before the starts, and the text a further 750 out,
    // at y = -1650. The factor does not scale the 750.
    EXPECT_NEAR(t->GetPosition().y, -900 - 750, 1e-3);
    // The direction is the whole vector between the measured points, not a unit vector as for the
    // angle dimension.
    EXPECT_NEAR(t->GetDirection().x, 3000, 1e-2);
    EXPECT_EQ(t->GetNodeStateSet()->GetDepthTestFunction(), 3);
    ASSERT_EQ(pts.size(), 6u);
    // The last two of the six points are the dimension line itself, from (0, -900) to (3000,
    // -900).
    EXPECT_NEAR(pts[4].x, 0, 1e-3);
    EXPECT_NEAR(pts[4].y, -900, 1e-3);
    EXPECT_NEAR(pts[5].x, 3000, 1e-3);
    EXPECT_FLOAT_EQ(pts[5].z, 20);

    // Reading direction turned to read left to right.
    pts.clear();
    // The first curve is the right-hand one, so going from first to second would read towards -x;
    // the text direction must come out positive all the same.
    t = MakeCurvePairDimension(pts, new vgx::CLine2d(CVec2d(3000, 0), CVec2d(3000, 5000)),
                               new vgx::CLine2d(CVec2d(0, 0), CVec2d(0, 5000)), true, 0, 1, 0, &s);
    ASSERT_TRUE(t);
    EXPECT_GT(t->GetDirection().x, 0);
    EXPECT_NEAR(t->GetPosition().y, 5000 + 1500 + 750, 1e-3);

    // Ends that meet: null, nothing appended.
    pts.clear();
    // Both lines start at the origin and the starts are measured, so the distance is zero although
    // the lines differ in length.
    EXPECT_FALSE(MakeCurvePairDimension(pts, new vgx::CLine2d(CVec2d(0, 0), CVec2d(0, 10)),
                                        new vgx::CLine2d(CVec2d(0, 0), CVec2d(0, 20)), false, 0, 1, 0, &s));
    EXPECT_TRUE(pts.empty());

    // Angle between two radial lines at their outer ends, 1500 beyond:
    // the arc sign picks the short (90) or the long way (270) round.
    struct Case {
        int sign;
        const wchar_t *text;
        bool firstQuadrant;
    };
    for (const Case &c : {Case{-1, L"90\u00B0", true}, Case{1, L"270\u00B0", false}}) {
        SCOPED_TRACE(c.sign);
        pts.clear();
        t = MakeCurvePairDimension(pts, new vgx::CLine2d(CVec2d(0, 0), CVec2d(5000, 0)),
                                   new vgx::CLine2d(CVec2d(0, 0), CVec2d(0, 5000)), true, c.sign, 1, 0, &s);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->GetText(), c.text);
        ASSERT_GT(pts.size(), 4u);
        // The arc starts at index 4 and runs around the common start of the lines, at radius 5000
        // + 1500 = 6500.
        for (size_t i = 4; i < pts.size(); ++i) EXPECT_NEAR(std::hypot(pts[i].x, pts[i].y), 6500, 1.0);
        const CVec3f mid = pts[4 + (pts.size() - 4) / 2];
        EXPECT_EQ(mid.x > 0 && mid.y > 0, c.firstQuadrant);
    }
}
