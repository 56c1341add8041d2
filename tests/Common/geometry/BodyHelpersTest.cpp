// Helpers on bodies, curves, planes and matrix texts.
#include <BodyHelpers.h>

#include <vgx/CBooleanOperate.h>
#include <vgx/CBoxBody.h>
#include <vgx/CBrepBody.h>
#include <vgx/CCuboidBody.h>
#include <vgx/CCylinderSolid.h>
#include <vgx/CFacetedBody.h>
#include <vgx/CLine2d.h>
#include <vgx/CLine3d.h>
#include <vgx/CPolygon.h>
#include <vgx/CPolyhedronBody.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace GlobalUtils;
using vgx::CVec3d;

namespace {

// Takes the lowest corner and the edge lengths, not the centre: z = 100 with height 50 spans 100
// to 150. The reference pointer owns the new body.
vgx::CRefPtr<vgx::CBody> box(double x, double y, double z, double sx, double sy, double sz)
{
    return vgx::CRefPtr<vgx::CBody>(new vgx::CBoxBody({x, y, z}, {sx, sy, sz}));
}

// A unit-square face at height z facing +z (or -z).
vgx::CFacetedBody squareFace(double z, double size, bool up = true)
{
    // The corners run counter-clockwise seen from +z, which gives a normal of +z. Listing the same
    // indices backwards turns the face over.
    std::vector<CVec3d> v{{0, 0, z}, {size, 0, z}, {size, size, z}, {0, size, z}};
    std::vector<uint32_t> f = up ? std::vector<uint32_t>{0, 1, 2, 3} : std::vector<uint32_t>{3, 2, 1, 0};
    return vgx::CFacetedBody(v, {f});
}

} // namespace

TEST(BodyHelpers, PlanesAnglesAndCoordinates)
{
    const vgx::CCoord3 ground({0, 0, 100}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    struct SegmentCase {
        CVec3d p0, p1;
        bool ok;
        double s;
    } segments[] = {
        {{0, 0, 0}, {0, 0, 200}, true, 0.5},
        {{5, 5, 300}, {5, 5, 200}, true, 2.0}, // beyond the segment's end
        {{0, 0, 0}, {10, 0, 0}, false, 0.0},   // parallel
        {{0, 0, 0}, {10, 0, 1e-7}, false, 0.0},
    };
    for (const auto &c : segments) {
        // Starts at an odd value to show that s is written in every case: on failure it comes back
        // as 0.
        double s = 42;
        CVec3d point(9, 9, 9);
        // s is a fraction of the segment, but is not limited to 0..1. From z = 300 to 200 the
        // plane z = 100 is reached at (300 - 100) / 100 = 2. A rise of 1e-7 over a length of 10
        // counts as parallel.
        EXPECT_EQ(segmentPlaneIntersection(c.p0, c.p1, ground, s, point), c.ok);
        EXPECT_DOUBLE_EQ(s, c.s);
        if (c.ok) {
            EXPECT_NEAR(point.z, 100, 1e-9);
        }
    }

    struct AngleCase {
        vgx::CVec3f a, b;
        float angle;
    } angles[] = {
        {{1, 0, 0}, {0, 1, 0}, float(M_PI / 2)},
        {{1, 0, 0}, {0, -1, 0}, float(-M_PI / 2)},
        {{1, 0, 0}, {-1, 0, 0}, float(M_PI)},
        {{2, 0, 0}, {1, 1, 0}, float(M_PI / 4)},
        {{0, 0, 0}, {1, 0, 0}, 0.0f},
    };
    // Counter-clockwise is positive, opposite vectors give +pi, lengths play no part, and a zero
    // vector gives 0 instead of NaN.
    for (const auto &c : angles)
        EXPECT_NEAR(signedVectorAngle(c.a, c.b), c.angle, 1e-6);

    // x + 2y + 4z - 12 = 0.
    struct SolveCase {
        // The kind picks the unknown: 0 for x, 1 for y, 2 for z. The two given values follow in
        // cyclic order, so kind 1 takes z before x. For kind 0 with y = 1 and z = 2, x = 12 - 2 -
        // 8 = 2.
        int kind;
        double first, second;
        CVec3d expected;
    } solves[] = {
        {0, 1, 2, {2, 1, 2}},  // (y, z) given
        {1, 2, 2, {2, 1, 2}},  // (z, x) given
        {2, 2, 1, {2, 1, 2}},  // (x, y) given
        {3, 1, 1, {7, 7, 7}},  // other kinds change nothing
        {-1, 1, 1, {7, 7, 7}},
    };
    for (const auto &c : solves) {
        CVec3d p(7, 7, 7);
        solvePlaneCoordinate(1, 2, 4, -12, c.kind, c.first, c.second, p);
        EXPECT_NEAR((p - c.expected).Length(), 0, 1e-12) << c.kind;
    }
    // A plane parallel to the solved axis leaves the point.
    CVec3d p(7, 7, 7);
    // The x coefficient is 0, so solving for x would divide by zero.
    solvePlaneCoordinate(0, 0, 1, -5, 0, 1, 1, p);
    EXPECT_EQ(p, CVec3d(7, 7, 7));

    struct OppositeCase {
        vgx::CPlaneCoef a, b;
        bool opposite;
    } planes[] = {
        {{0, 0, 1, -5}, {0, 0, -1, -5}, true},
        {{0, 0, 1, -5}, {0, 0, -1, -5.05}, true},
        {{0, 0, 1, -5}, {0, 0, -1, -6}, false},
        {{0, 0, 1, -5}, {0, 0, 1, -5}, false},
        {{0, 0, 1, -5}, {0, 0.01, -1, -5}, false},
    };
    for (const auto &c : planes)
        EXPECT_EQ(planesOpposite(c.a, c.b, 0.1), c.opposite);
}

TEST(BodyHelpers, CuboidsMatricesAndCurves)
{
    // Left-handed third direction: the same box on a right-handed frame.
    vgx::CRefPtr<vgx::CCuboidBody> right(createCuboidBody({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 300, 200, 100));
    // x = (0,1,0) and y = (1,0,0) give a cross product of (0,0,-1), against the z passed in. The
    // frame therefore takes -z and its origin moves up by the height, 100, which keeps the same
    // space covered.
    vgx::CRefPtr<vgx::CCuboidBody> left(createCuboidBody({0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}, 200, 300, 100));
    EXPECT_EQ(left->Frame().zAxis, CVec3d(0, 0, -1));
    EXPECT_EQ(left->Frame().origin, CVec3d(0, 0, 100));
    for (const auto *c : {right.get(), left.get()}) {
        vgx::CBox3d b;
        ASSERT_TRUE(c->GetBoundingBox(b));
        EXPECT_NEAR((b.m_min - CVec3d(0, 0, 0)).Length(), 0, 1e-6);
        EXPECT_NEAR((b.m_max - CVec3d(300, 200, 100)).Length(), 0, 1e-6);
    }

    // Matrix texts: short texts fill what they hold.
    struct MatrixCase {
        const char *text;
        // How many entries are written. The rest must keep the -1 set before the call, and numbers
        // past the sixteenth are ignored. The empty text still writes one entry, a 0.
        int parsed;
    } matrices[] = {{"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16", 16},
                    {"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18", 16},
                    {"1,2,3", 3},
                    {"", 1}};
    for (const auto &c : matrices) {
        float f[16];
        double d[16];
        std::fill(f, f + 16, -1.0f);
        std::fill(d, d + 16, -1.0);
        parseMatrix16f(QString::fromLatin1(c.text), f);
        parseMatrix16d(QString::fromLatin1(c.text), d);
        for (int i = 0; i < 16; ++i) {
            // Entry i holds i + 1 in these texts, except for the empty text, where the single
            // entry is 0.
            const double expected = i < c.parsed ? (*c.text ? i + 1 : 0) : -1;
            EXPECT_EQ(f[i], float(expected)) << c.text << " " << i;
            EXPECT_EQ(d[i], expected) << c.text << " " << i;
        }
    }
    double precise[16] = {};
    // A value with more digits than a float can hold, so a detour through float would show.
    parseMatrix16d(QStringLiteral("0.1234567890123"), precise);
    EXPECT_EQ(precise[0], 0.1234567890123);
    const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1234.5678f, -0.000125f, 1e7f, 1};
    QString text;
    formatMatrix16f(m, text);
    // Six significant digits, with an exponent for large values: 1234.5678 becomes 1234.57, so
    // writing and reading back can lose precision.
    EXPECT_EQ(text, QStringLiteral("1,0,0,0,0,1,0,0,0,0,1,0,1234.57,-0.000125,1e+07,1"));

    // Plane curves.
    const vgx::CLine2d a({0, 0}, {10, 0}), crossing({5, -5}, {5, 5}), overlapping({5, 0}, {15, 0}), same({10, 0}, {0, 0}),
        apart({0, 1}, {10, 1});
    float params[2] = {-1, -1};
    // The parameters are lengths along each line, not fractions: the crossing lies 5 from the
    // start of both.
    EXPECT_EQ(intersectCurves2d(a, crossing, params), 1);
    EXPECT_NEAR(params[0], 5, 1e-5);
    EXPECT_NEAR(params[1], 5, 1e-5);
    params[0] = params[1] = -1;
    // Curves that share a stretch have no single crossing. The call returns the largest 32-bit int
    // in place of a count and leaves the parameters alone, so callers must test for it before
    // using them.
    EXPECT_EQ(intersectCurves2d(a, overlapping, params), 2147483647);
    EXPECT_EQ(params[0], -1);
    EXPECT_EQ(intersectCurves2d(a, apart, params), 0);
    // Direction does not matter, but the full extent does: a partial overlap is not enough.
    EXPECT_TRUE(curvesCoincide(a, same));
    EXPECT_FALSE(curvesCoincide(a, overlapping));
    EXPECT_FALSE(curvesCoincide(a, crossing));
}

TEST(BodyHelpers, PlaneSidesOfBodiesAndFaces)
{
    const vgx::CPlaneCoef above(0, 0, 1, -500); // z > 500
    // A curve must be clear of the plane along its whole length. At 500.05 it is too close to
    // count as above, and the rising one starts below at 400.
    const vgx::CLine3d high({0, 0, 600}, {100, 0, 600}), onPlane({0, 0, 500.05}, {100, 0, 500.05}),
        rising({0, 0, 400}, {100, 0, 900});
    EXPECT_TRUE(curveOnPlaneSide(above, high));
    EXPECT_FALSE(curveOnPlaneSide(above, onPlane));
    EXPECT_FALSE(curveOnPlaneSide(above, rising));

    // A 1000 box: its 4 top edges lie above z = 500 (B-rep and polyhedron).
    const vgx::CRefPtr<vgx::CBody> cube = box(0, 0, 0, 1000, 1000, 1000);
    const vgx::CRefPtr<vgx::CBody> brep(cube->CreateBrepBody()), poly(cube->CreatePolyhedronBody());
    // The same cube in three representations, which must all give the same edges. The four
    // uprights start at z = 0 and cross the plane, so only the top edges remain.
    for (const vgx::CBody *b : {cube.get(), brep.get(), poly.get()}) {
        std::vector<vgx::CRefPtr<vgx::CCurve3d>> curves;
        EXPECT_EQ(edgesOnPlaneSide(b, above, curves), 4);
        ASSERT_EQ(curves.size(), 4u);
        for (const auto &c : curves)
            EXPECT_NEAR(c->StartPoint().z, 1000, 1e-9);
    }

    // Faces on a plane: facing along its normal, within 1.5.
    struct FaceCase {
        double z;
        bool up;
        double tolerance;
        bool lies;
    } faces[] = {{500, true, 0.1, true}, {501.4, true, 0.1, true}, {501.6, true, 0.1, false},
                 {500, false, 0.1, false}, {498.6, true, 0.1, true}};
    for (const auto &c : faces) {
        const vgx::CFacetedBody f = squareFace(c.z, 100, c.up);
        // The distance limit is separate from the tolerance argument: with 0.1 passed, a face 1.4
        // away still lies on the plane and one 1.6 away does not. At distance 0 the downward face
        // fails on direction alone.
        EXPECT_EQ(faceLiesOnPlane(above, f, 0, c.tolerance), c.lies) << c.z;
    }
    // The body has one face, so index 1 is out of range and must give false.
    EXPECT_FALSE(faceLiesOnPlane(above, squareFace(500, 100), 1, 0.1));
}

TEST(BodyHelpers, ExtremesDistancesBoxesAndCuts)
{
    struct ExtremeCase {
        const char *what;
        vgx::CRefPtr<vgx::CBody> body;
        double top, bottom;
    } extremes[] = {
        {"box", box(0, 0, 100, 10, 10, 50), 150, 100},
        {"cylinder", vgx::CRefPtr<vgx::CBody>(new vgx::CCylinderSolid({0, 0, -20}, 300, 1000)), 980, -20},
    };
    for (const auto &c : extremes) {
        CVec3d top, bottom;
        // The points are compared by z only, since a flat top has no single highest point.
        ASSERT_TRUE(bodyTopBottomPoints(c.body.get(), top, bottom)) << c.what;
        EXPECT_NEAR(top.z, c.top, 1e-6) << c.what;
        EXPECT_NEAR(bottom.z, c.bottom, 1e-6) << c.what;
    }
    CVec3d top, bottom;
    EXPECT_FALSE(bodyTopBottomPoints(nullptr, top, bottom));
    // The unset distance is NaN, which is not equal even to itself, so it has to be tested with
    // isnan() and not with ==.
    EXPECT_TRUE(std::isnan(kUnsetDistance));

    // Along a line through a box from x = -1000: it enters at x = 0.
    const vgx::CRefPtr<vgx::CBody> cube = box(0, 0, 0, 1000, 1000, 1000);
    const vgx::CLine3d through({-1000, 500, 500}, {3000, 500, 500});
    // Goes in as the best point so far and comes out as the nearer hit. Measured from the start at
    // x = -1000 it is 6000 away and the entry at x = 0 is 1000 away, so the call returns the gain,
    // 5000.
    CVec3d nearest(5000, 500, 500);
    EXPECT_NEAR(distanceToBodyAlongCurve(through, {-1000, 500, 500}, cube.get(), nearest), 5000, 1e-6);
    EXPECT_NEAR((nearest - CVec3d(0, 500, 500)).Length(), 0, 1e-6);
    // Nothing nearer: unchanged.
    EXPECT_EQ(distanceToBodyAlongCurve(through, {-1000, 500, 500}, cube.get(), nearest), 0);
    // A line that misses the box, and one lying along its top face.
    CVec3d far(5000, 0, 0);
    EXPECT_EQ(distanceToBodyAlongCurve(vgx::CLine3d({-1000, 2000, 500}, {3000, 2000, 500}), {-1000, 2000, 500},
                                       cube.get(), far),
              0);
    // A line running within the top face does not enter the box, so it counts as a miss.
    EXPECT_EQ(distanceToBodyAlongCurve(vgx::CLine3d({-1000, 500, 1000}, {3000, 500, 1000}), {-1000, 500, 1000},
                                       cube.get(), far),
              0);
    EXPECT_EQ(far, CVec3d(5000, 0, 0));

    // Boxes grow by the moved extent of the solid kinds only.
    vgx::CBox3d grown;
    // The translation is applied before growing: 0..1000 in x becomes 100..1100. The box starts
    // out empty, so it takes on exactly this extent.
    growBoundingBox(cube.get(), vgx::CMatrix4d::Translation({100, 0, 0}), grown);
    EXPECT_NEAR(grown.m_min.x, 100, 1e-6);
    EXPECT_NEAR(grown.m_max.x, 1100, 1e-6);
    vgx::CRefPtr<vgx::CGeometry> line(new vgx::CLine3d({-5000, 0, 0}, {0, 0, 0}));
    growBoundingBox(line.get(), {}, grown);
    // The line reaches to x = -5000 but is no solid, so the box stays as it was.
    EXPECT_NEAR(grown.m_min.x, 100, 1e-6);

    // A 1000 square face cut by a box over its middle: the cut's four new
    // edges; the face's own edges are left out.
    const vgx::CFacetedBody face = squareFace(0, 1000);
    // Spans 250 to 750 in x and y and passes through the face from z = -100 to 100, so the cut is
    // a closed square inside it.
    const vgx::CRefPtr<vgx::CBody> cutter = box(250, 250, -100, 500, 500, 200);
    std::vector<vgx::CRefPtr<vgx::CCurve3d>> segments;
    faceCutOutline(face, 0, cutter.get(), segments);
    ASSERT_EQ(segments.size(), 4u);
    double length = 0;
    for (const auto &s : segments) {
        length += s->Length();
        for (const CVec3d &p : {s->StartPoint(), s->EndPoint()}) {
            EXPECT_GE(std::min(p.x, p.y), 250 - 1e-6);
            EXPECT_LE(std::max(p.x, p.y), 750 + 1e-6);
        }
    }
    // Four sides of 500.
    EXPECT_NEAR(length, 2000, 1e-3);
    // A cutter across one side: only the new edges inside the face.
    segments.clear();
    // This cutter covers x from -100 to 500, past the face's edge at x = 0. New edges arise at y =
    // 250, y = 750 and x = 500; the fourth side would lie on the face's own edge.
    faceCutOutline(face, 0, box(-100, 250, -100, 600, 500, 200).get(), segments);
    EXPECT_EQ(segments.size(), 3u);
}

TEST(BodyHelpers, NearestCurvesAndOutlines)
{
    const vgx::CLine3d a({0, 0, 0}, {100, 0, 0}), b({0, 10, 0}, {100, 10, 0}), c({200, 3, 0}, {300, 3, 0});
    const std::vector<const vgx::CCurve3d *> curves{&a, &b, &c};
    struct Case {
        CVec3d point;
        double limit;
        const vgx::CCurve3d *curve;
        double distance;
        bool inside;
    } cases[] = {
        {{50, 3, 0}, 100, &a, 3, true},
        {{50, 8, 0}, 100, &b, 2, true},
        {{-5, 0, 0}, 100, &a, 5, false}, // nearest at the start: not inside
        {{50, 50, 0}, 10, nullptr, 0, false},
    };
    for (const auto &k : cases) {
        // A new result for each case, because the distance already stored in it also acts as a
        // limit.
        NearestCurve result;
        EXPECT_EQ(nearestCurveWithin(curves, k.point, k.limit, result), k.curve != nullptr);
        EXPECT_EQ(result.curve, k.curve);
        if (k.curve) {
            EXPECT_NEAR(result.distance, k.distance, 1e-9);
            EXPECT_EQ(result.inside, k.inside);
        }
    }
    // A result so far that is nearer stays.
    NearestCurve near;
    near.distance = 1;
    // Line a is 3 away, which does not beat the stored 1, so nothing is found although the limit
    // is 100.
    EXPECT_FALSE(nearestCurveWithin(curves, {50, 3, 0}, 100, near));

    const vgx::CCoord3 plan;
    // The functions return raw pointers that the reference pointer takes over. The temporary box
    // lives until the end of the statement, long enough for the call.
    vgx::CRefPtr<vgx::CPolygon> outline(bodyContourLine(plan, box(0, 0, 0, 100, 50, 10).get()));
    ASSERT_TRUE(outline);
    const vgx::CBox2<double> extent = outline->Box();
    EXPECT_NEAR(extent.m_max.x - extent.m_min.x, 100, 1e-3);
    EXPECT_NEAR(extent.m_max.y - extent.m_min.y, 50, 1e-3);
    EXPECT_TRUE(vgx::CRefPtr<vgx::CPolygon>(bodyContourLineApprox(plan, box(0, 0, 0, 100, 50, 10).get())));
    vgx::CRefPtr<vgx::CGeometry> line(new vgx::CLine3d({0, 0, 0}, {1, 0, 0}));
    // A line is geometry but no body, so there is no outline and the result is null.
    EXPECT_FALSE(vgx::CRefPtr<vgx::CPolygon>(bodyContourLine(plan, line.get())));
}

TEST(BodyHelpers, SharedBooleans)
{
    const vgx::CRefPtr<vgx::CBody> a = box(0, 0, 0, 1000, 1000, 1000), b = box(500, 0, 0, 1000, 1000, 1000);
    EXPECT_TRUE(vgx::CRefPtr<vgx::CBody>(intersectBodies(a.get(), b.get())));
    EXPECT_TRUE(vgx::CRefPtr<vgx::CBody>(uniteBodies(a.get(), b.get())));
    vgx::CRefPtr<vgx::CPolyhedronBody> rest;
    // a spans 0 to 1000 in x and b 500 to 1500, so what is left of a ends at 500.
    EXPECT_TRUE(subtractToPolyhedron(a.get(), b.get(), rest));
    ASSERT_TRUE(rest);
    vgx::CBox3d bounds;
    rest->GetBoundingBox(bounds);
    EXPECT_NEAR(bounds.m_max.x, 500, 1e-6);
    // Nothing left.
    EXPECT_FALSE(subtractToPolyhedron(box(100, 100, 100, 10, 10, 10).get(), a.get(), rest));
    EXPECT_FALSE(rest);
    EXPECT_FALSE(vgx::CRefPtr<vgx::CBody>(subtractBodies(box(100, 100, 100, 10, 10, 10).get(), a.get())));
    vgx::CRefPtr<vgx::CBody> up, down;
    EXPECT_TRUE(splitBodyByPlane(a.get(), {0, 0, 1, -250}, up, down));
    // The shared tolerance can be set.
    const double before = booleanOperate().DistEpsilon();
    setBooleanDistEpsilon(0.01);
    EXPECT_EQ(booleanOperate().DistEpsilon(), 0.01);
    setBooleanDistEpsilon(before);
    // Polyhedron forms, moved.
    vgx::CRefPtr<vgx::CPolyhedronBody> moved(toPolyhedronBody(a.get(), vgx::CMatrix4d::Translation({0, 0, 10})));
    ASSERT_TRUE(moved);
    vgx::CBox3d mb;
    moved->GetBoundingBox(mb);
    // The box starts at z = 0, so a lowest z of 10 shows that the matrix was applied.
    EXPECT_NEAR(mb.m_min.z, 10, 1e-9);
    vgx::CRefPtr<vgx::CGeometry> line(new vgx::CLine3d({0, 0, 0}, {1, 0, 0}));
    // As with the outline, geometry that is no body gives null.
    EXPECT_FALSE(vgx::CRefPtr<vgx::CPolyhedronBody>(toPolyhedronBody(line.get(), {})));
}
