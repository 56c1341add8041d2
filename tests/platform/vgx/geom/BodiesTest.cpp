// Meshing of the bodies, patches and curves the callers use.
#include "MeshChecks.h"

#include <vgx/CArc3d.h>
#include <vgx/CBodyTriangles.h>
#include <vgx/CCylinderBody.h>
#include <vgx/CMeshParameter.h>
#include <vgx/CPlane.h>
#include <vgx/CPolygonTessellator.h>
#include <vgx/CPolyhedronBody.h>
#include <vgx/CRefPtr.h>
#include <vgx/CSphere.h>
#include <vgx/CTextureHelper.h>
#include <vgx/XBodyBuilder.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace vgx;

namespace {

const double kPi = 3.14159265358979323846;
// At most 50 segments and at most about 20 degrees per segment, which gives a full circle 18
// segments.
const CMeshParameter kParam(50, 0.3490658503988, 0);

CMeshBuffers mesh(const CGeometry &g, const CMeshParameter &p = kParam)
{
    // A failed GetMesh is recorded but does not stop the test, because ASSERT cannot be used in a
    // function that returns a value; the caller goes on with whatever m holds.
    CMeshBuffers m;
    EXPECT_TRUE(p.GetMesh(&g, m));
    return m;
}

} // namespace

TEST(Bodies, ClosedBodiesAreWatertightAndWoundOutwards)
{
    CRefPtr<CGeometry> pipe = XBodyBuilder::CylinderBody({0, 0, -0.5}, {0, 0, 0.5}, 0.5);
    CRefPtr<CGeometry> sphere = new CSphere({1, 2, 3}, 2);
    CRefPtr<CGeometry> prism = XBodyBuilder::ExtrudeBody({{-6, -6, 0}, {6, -6, 0}, {6, 6, 0}, {-6, 6, 0}}, {0, 0, 1}, 100);
    // The same square listed clockwise, extruded backwards.
    CRefPtr<CGeometry> back = XBodyBuilder::ExtrudeBody({{-6, -6, 0}, {-6, 6, 0}, {6, 6, 0}, {6, -6, 0}}, {0, 0, 1}, -100);
    const struct {
        const char *name;
        // Bare pointers: the CRefPtrs above own the bodies and must outlive this table.
        CGeometry *g;
        // The sphere needs a wide tolerance, since its flat facets lie inside the true surface and
        // lose volume against the exact 33.5. The pipe is compared with its 18-sided polygon,
        // about 0.7695, and not with the round cylinder's 0.7854, so its tolerance can be tight.
        double volume, tol;
    } cases[] = {
        // 18 segments: area of the inscribed polygon times the height.
        {"pipe prototype", pipe.get(), 0.5 * 18 * 0.25 * std::sin(2 * kPi / 18), 1e-5},
        {"sphere", sphere.get(), 4.0 / 3.0 * kPi * 8, 4.0},
        {"square prism", prism.get(), 12 * 12 * 100, 1e-3},
        {"backwards prism", back.get(), 12 * 12 * 100, 1e-3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const CMeshBuffers m = mesh(*c.g);
        EXPECT_EQ(openEdges(m), 0);
        // Each expected volume is positive, so a closed mesh wound inwards, which has a negative
        // volume, fails here.
        EXPECT_NEAR(signedVolume(m), c.volume, c.tol);
        ASSERT_EQ(m.normals.size(), m.positions.size());
        for (const CVec3f &n : m.normals) EXPECT_NEAR(n.Length(), 1.0f, 1e-5f);
    }
}

TEST(Bodies, PipePrototypeTrianglesFitTheUnitCylinder)
{
    CRefPtr<CBody> pipe = XBodyBuilder::CylinderBody({0, 0, -0.5}, {0, 0, 0.5}, 0.5);
    CBodyTriangles tri(pipe.get(), 50, 0.3490658503988, 0);
    ASSERT_TRUE(tri.IsValid());
    CBox3d box;
    for (const CVec3d &v : tri.Vertices()) box.AddPoint(v);
    EXPECT_NEAR(box.Min().z, -0.5, 1e-6);
    EXPECT_NEAR(box.Max().z, 0.5, 1e-6);
    // x reaches the full radius because a vertex lies on the X axis. y would not: with steps of 20
    // degrees the nearest vertices are at 80 and 100 degrees, and 0.5 * sin(80 degrees) is 0.492.
    EXPECT_NEAR(box.Max().x, 0.5, 1e-6);
    // 18 side quads and two fans of 18.
    EXPECT_EQ(tri.Triangles().size(), 18u * 2 + 18u * 2);
    CBox3d bounds;
    pipe->GetBoundingBox(bounds);
    EXPECT_NEAR(bounds.Max().x, 0.5, 1e-12);
    EXPECT_NEAR(bounds.Max().z, 0.5, 1e-12);
}

TEST(Bodies, SegmentCountsFollowTheParameters)
{
    // The count is the sweep divided by the angle, capped by maxSegments and at least 1; an angle
    // of 0 leaves just the cap. The 20-degree constant is slightly below pi / 9, so 2 * pi divided
    // by it lies a trace above 18 and must not simply be rounded up to 19.
    const struct {
        double maxSegments, maxAngle, sweep;
        int expected;
    } cases[] = {
        {50, 0.3490658503988, 2 * kPi, 18},
        {100, kPi / 6, 2 * kPi, 12},
        {8, kPi / 6, 2 * kPi, 8},
        {50, 0.3490658503988, kPi / 2, 5},
        {50, 0, 2 * kPi, 50},
        {50, 0.3490658503988, 0, 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CMeshParameter(c.maxSegments, c.maxAngle, 0).SegmentsFor(c.sweep), c.expected)
            << c.maxSegments << " " << c.maxAngle << " " << c.sweep;
}

TEST(Bodies, TransformedCylinderKeepsItsShape)
{
    CRefPtr<CCylinderBody> c = XBodyBuilder::CylinderBody({0, 0, -0.5}, {0, 0, 0.5}, 0.5);
    // Elliptic section after a non-uniform scale, then moved.
    c->Transform(CMatrix4d::Scaling({2, 1, 10}) * CMatrix4d::Translation({0, 0, 5}));
    const CMeshBuffers m = mesh(*c);
    EXPECT_EQ(openEdges(m), 0);
    CBox3d box;
    c->GetBoundingBox(box);
    // The ends move to -0.5 * 10 + 5 = 0 and 0.5 * 10 + 5 = 10; the radius 0.5 becomes 1 in x and
    // stays 0.5 in y.
    EXPECT_NEAR(box.Min().z, 0, 1e-9);
    EXPECT_NEAR(box.Max().z, 10, 1e-9);
    EXPECT_NEAR(box.Max().x, 1, 1e-9);
    EXPECT_NEAR(box.Max().y, 0.5, 1e-9);
    EXPECT_GT(signedVolume(m), 0);
}

TEST(Bodies, PlanePatchAndDegenerateInputs)
{
    const CPlane xy({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 36}, {0, 36});
    const CMeshBuffers m = mesh(xy);
    // Two triangles with three indices each; the normal is the first axis crossed with the second,
    // X x Y = +Z.
    EXPECT_EQ(m.triangles.size(), 6u);
    EXPECT_EQ(m.normals[0], CVec3f(0, 0, 1));
    CBox3d box;
    xy.GetBoundingBox(box);
    EXPECT_EQ(box.Max(), CVec3d(36, 36, 0));

    // Shared by the failing GetMesh calls below, so the last check shows that they leave the
    // output empty.
    CMeshBuffers none;
    EXPECT_FALSE(kParam.GetMesh(nullptr, none));
    // Start and end coincide, so the axis has no direction. The test asks that meshing fails, not
    // that building does.
    CRefPtr<CGeometry> flat = XBodyBuilder::CylinderBody({1, 1, 1}, {1, 1, 1}, 1);
    EXPECT_FALSE(kParam.GetMesh(flat.get(), none));
    // Three inputs that enclose no volume: two points, a zero direction, and a direction lying in
    // the polygon's own plane.
    EXPECT_EQ(XBodyBuilder::ExtrudeBody({{0, 0, 0}, {1, 0, 0}}, {0, 0, 1}, 1), nullptr);
    EXPECT_EQ(XBodyBuilder::ExtrudeBody({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 0, 0}, 1), nullptr);
    EXPECT_EQ(XBodyBuilder::ExtrudeBody({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {1, 0, 0}, 1), nullptr);
    EXPECT_TRUE(none.positions.empty());
}

TEST(Bodies, MeshAndLinesAppendsAfterExistingData)
{
    CRefPtr<CGeometry> cube = XBodyBuilder::CuboidBody({0, 0, 0}, {1, 1, 1});
    // Five vertices are already present, so new indices must be shifted by 5; a smaller one would
    // point into the caller's data.
    std::vector<CVec3f> pos(5), nrm(5);
    std::vector<CVec2f> uv(5);
    std::vector<uint32_t> tris, lines;
    ASSERT_TRUE(kParam.GetMeshAndLines(cube.get(), pos, nrm, tris, lines, 0.0, uv));
    EXPECT_EQ(tris.size(), 36u);
    // Each of the six faces lists its own four edges with two indices each, so an edge shared by
    // two faces appears twice.
    EXPECT_EQ(lines.size(), 6u * 4 * 2);
    for (uint32_t i : tris) EXPECT_GE(i, 5u);
    EXPECT_EQ(pos.size(), nrm.size());
    EXPECT_EQ(pos.size(), uv.size());
    // Triangle-only form: three vertices per triangle.
    std::vector<CVec3f> p2, n2;
    ASSERT_TRUE(kParam.GetMeshAndLines(cube.get(), p2, n2));
    EXPECT_EQ(p2.size(), 36u);
}

TEST(Bodies, PolygonWithHoleTessellatesToItsArea)
{
    // The outer square runs counter-clockwise and the hole clockwise, seen from +Z.
    const std::vector<std::vector<CVec3d>> contours = {
        {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}},
        {{3, 3, 0}, {3, 7, 0}, {7, 7, 0}, {7, 3, 0}},
    };
    std::vector<CVec3d> pts;
    std::vector<uint32_t> tris;
    ASSERT_TRUE(CPolygonTessellator::Tessellate(contours, {0, 0, 1}, pts, tris));
    double area = 0;
    // Absolute areas are summed, so overlapping triangles or a filled hole push the total above 84
    // instead of cancelling out.
    for (size_t i = 0; i < tris.size(); i += 3)
        area += std::fabs((pts[tris[i + 1]] - pts[tris[i]]).Cross(pts[tris[i + 2]] - pts[tris[i]]).z) / 2;
    EXPECT_NEAR(area, 100 - 16, 1e-9);
}

TEST(Curves, ArcThroughThreePoints)
{
    const CArc3d arc({1, 0, 0}, {0, 1, 0}, {-1, 0, 0});
    EXPECT_FALSE(arc.IsDegenerate());
    EXPECT_NEAR(arc.Radius(), 1, 1e-12);
    EXPECT_NEAR(arc.Center().Length(), 0, 1e-12);
    EXPECT_NEAR(arc.Range().y, kPi, 1e-12);
    // Length is radius times sweep, and the radius is 1, so it equals the end of the range.
    EXPECT_NEAR(arc.Length(), kPi, 1e-12);
    const CVec3d mid = arc.GetPoint(kPi / 2);
    EXPECT_NEAR(mid.y, 1, 1e-12);
    // Going the long way round: through a point below.
    const CArc3d big({1, 0, 0}, {0, -1, 0}, {0, 1, 0});
    // The middle point decides the direction: the short way from (1,0,0) to (0,1,0) is 90 degrees,
    // but passing (0,-1,0) takes 270. The sweep is positive although this arc runs clockwise.
    EXPECT_NEAR(big.Range().y, 1.5 * kPi, 1e-12);

    const CArc3d line({0, 0, 0}, {1, 1, 1}, {2, 2, 2});
    EXPECT_TRUE(line.IsDegenerate());
    // Points on one line have no circle, so the curve falls back to a straight segment with
    // distance as its parameter; half the length gives (1,1,1).
    const CVec3d p = line.GetPoint(line.Length() / 2);
    EXPECT_FALSE(std::isnan(p.x));
    EXPECT_NEAR(p.x, 1, 1e-12);
}

TEST(TextureHelper, FormatTextureCoords)
{
    // The origin is subtracted, then the result is divided by the size: (1500 - 500) / 1000 = 1.
    // The direction is the axis along which u is measured, so with (0,1) the input's y becomes u.
    // A zero size and direction leave the input as it is, without a division by zero.
    const struct {
        CVec2f in;
        CVec2d size, origin, dir;
        CVec2f out;
    } cases[] = {
        {{1000, 2000}, {1000, 1000}, {0, 0}, {1, 0}, {1, 2}},
        {{500, 0}, {1000, 1000}, {0, 0}, {1, 0}, {0.5f, 0}},
        {{1500, 1000}, {1000, 1000}, {500, 0}, {1, 0}, {1, 1}},
        {{0, 1000}, {1000, 1000}, {0, 0}, {0, 1}, {1, 0}},
        {{7, 8}, {0, 0}, {0, 0}, {0, 0}, {7, 8}},
    };
    for (const auto &c : cases) {
        std::vector<CVec2f> v{c.in};
        CTextureHelper::FormatTextureCoords(v, c.size, c.origin, c.dir);
        EXPECT_NEAR(v[0].x, c.out.x, 1e-6);
        EXPECT_NEAR(v[0].y, c.out.y, 1e-6);
    }
}
