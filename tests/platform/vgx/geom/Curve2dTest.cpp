// Plane lines and arcs, their intersections and their text form.
#include <vgx/CArc2d.h>
#include <vgx/CCurvCurvIntersector.h>
#include <vgx/CLine2d.h>
#include <vgx/CMeshParameter.h>
#include <vgx/CRefPtr.h>
#include <vgx/XDbArchive.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace vgx;

namespace {

constexpr double kPi = 3.14159265358979323846;
// An absolute tolerance. At the largest coordinates used with it, about 2000, neighbouring doubles
// lie some 2e-13 apart, so 1e-9 leaves room for a few roundings and no more.
constexpr double kTol = 1e-9;

// Copies both arguments first, so an expression with a call in it runs once. Arguments must be
// spelled CVec2d(4, 6): the preprocessor splits a bare {4, 6} at its comma, while round brackets
// protect it. The do/while makes the macro a single statement.
#define EXPECT_VEC_NEAR(a, b, tol)                                                                                    \
    do {                                                                                                               \
        const CVec2d a_ = (a), b_ = (b);                                                                               \
        EXPECT_NEAR(a_.x, b_.x, tol);                                                                                  \
        EXPECT_NEAR(a_.y, b_.y, tol);                                                                                  \
    } while (0)

// Takes over a raw pointer from the geometry factories, so that the object is released when the
// reference goes out of scope, also where an ASSERT leaves the test early.
template <typename T>
CRefPtr<T> hold(T *p) { return CRefPtr<T>(p); }

} // namespace

TEST(Curve2d, LineFromPointsAndFromRange)
{
    // The parameter of a line is the distance along it: (4,6) - (1,2) = (3,4) has length 5, so t
    // runs from 0 to 5 and the unit tangent is (3,4)/5 = (0.6, 0.8) everywhere.
    CLine2d a({1, 2}, {4, 6});
    EXPECT_NEAR(a.StartT(), 0, kTol);
    EXPECT_NEAR(a.EndT(), 5, kTol);
    EXPECT_NEAR(a.Length(), 5, kTol);
    EXPECT_VEC_NEAR(a.EndPoint(), CVec2d(4, 6), kTol);
    EXPECT_VEC_NEAR(a.StartVt(), CVec2d(0.6, 0.8), kTol);
    EXPECT_VEC_NEAR(a.EndVt(), CVec2d(0.6, 0.8), kTol);
    EXPECT_VEC_NEAR(a.GetFirstDer(2.5), CVec2d(0.6, 0.8), kTol);

    // Origin, direction and range. The direction is made a unit vector, and the range counts in
    // lengths, not in multiples of the vector given: t = -500 lies at y = -500, where the raw
    // (0,3) would put it at -1500.
    CLine2d b({1000, 0}, {0, 3}, {-500, 2000});
    EXPECT_VEC_NEAR(b.Direction(), CVec2d(0, 1), kTol);
    EXPECT_VEC_NEAR(b.StartPoint(), CVec2d(1000, -500), kTol);
    EXPECT_VEC_NEAR(b.EndPoint(), CVec2d(1000, 2000), kTol);
    EXPECT_NEAR(b.Range().x, -500, kTol);
    EXPECT_NEAR(b.Range().y, 2000, kTol);
}

TEST(Curve2d, ArcConstructorsAgree)
{
    // The same quarter circle, counter-clockwise from (10, 0) to (0, 10).
    const CArc2d byAngles({0, 0}, 10, 0, kPi / 2);
    // Start, end, radius and type; type 1 is the short counter-clockwise arc.
    const CArc2d byType({10, 0}, {0, 10}, 10, 1);
    // A bulge is the tangent of a quarter of the sweep, positive for counter-clockwise. The
    // quarter circle sweeps pi/2, which gives tan(pi/8), about 0.414.
    const CArc2d byBulge({10, 0}, {0, 10}, std::tan(kPi / 8));
    // Centre, start, end and sense; the radius of 10 comes from the points themselves.
    const CArc2d byCentre({0, 0}, {10, 0}, {0, 10}, 1);
    for (const CArc2d *arc : {&byAngles, &byType, &byBulge, &byCentre}) {
        SCOPED_TRACE(arc == &byAngles ? "angles" : arc == &byType ? "type" : arc == &byBulge ? "bulge" : "centre");
        EXPECT_VEC_NEAR(arc->CenterPt(), CVec2d(0, 0), 1e-9);
        EXPECT_NEAR(arc->Radius(), 10, 1e-9);
        EXPECT_EQ(arc->Sense(), 1);
        EXPECT_VEC_NEAR(arc->StartPoint(), CVec2d(10, 0), 1e-9);
        EXPECT_VEC_NEAR(arc->EndPoint(), CVec2d(0, 10), 1e-9);
        // Tangents point the way the arc is travelled: up at (10, 0) and to the left at (0, 10). A
        // wrong sense would flip both.
        EXPECT_VEC_NEAR(arc->StartVt(), CVec2d(0, 1), 1e-9);
        EXPECT_VEC_NEAR(arc->EndVt(), CVec2d(-1, 0), 1e-9);
        EXPECT_NEAR(arc->Length(), 5 * kPi, 1e-9);
        // The middle parameter must fall at 45 degrees, about (7.07, 7.07). Start and end alone
        // would not tell this arc from the three-quarter arc between the same points.
        EXPECT_VEC_NEAR(arc->GetPoint((arc->StartT() + arc->EndT()) / 2), CVec2d(10 / std::sqrt(2.0), 10 / std::sqrt(2.0)),
                        1e-9);
    }
}

TEST(Curve2d, ArcTypesPickTheFourArcs)
{
    // Chord (0,0)-(10,0), radius 10: centres at (5, +-8.66); the short
    // counter-clockwise arc passes below its centre.
    const double h = std::sqrt(100.0 - 25.0);
    // Half the chord over the radius is 5/10, so the short sweep is 2 * asin(0.5) = 60 degrees and
    // the long one the remaining 300.
    const double shortSweep = 2 * std::asin(0.5), longSweep = 2 * kPi - shortSweep;
    // Sense and centre go together: for a given direction of travel, moving the centre to the
    // other side of the chord swaps the short arc for the long one. Types 1 and 3 are both
    // counter-clockwise and differ only in this, as do 2 and 4 clockwise.
    const struct {
        int type;
        int sense;
        double centreY;
        double sweep;
    } rows[] = {
        {1, 1, h, shortSweep},
        {2, -1, -h, shortSweep},
        {3, 1, -h, longSweep},
        {4, -1, h, longSweep},
        {7, 1, h, shortSweep}, // other types read as 1
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.type);
        const CArc2d arc({0, 0}, {10, 0}, 10, row.type);
        EXPECT_EQ(arc.Sense(), row.sense);
        EXPECT_VEC_NEAR(arc.CenterPt(), CVec2d(5, row.centreY), 1e-9);
        // The parameter of an arc rises from start to end for clockwise arcs too; the direction is
        // held by Sense() alone. So the difference is the sweep in radians and positive in each
        // row, also where the sense is -1.
        EXPECT_NEAR(arc.EndT() - arc.StartT(), row.sweep, 1e-9);
        EXPECT_VEC_NEAR(arc.StartPoint(), CVec2d(0, 0), 1e-9);
        EXPECT_VEC_NEAR(arc.EndPoint(), CVec2d(10, 0), 1e-9);
    }
    // A radius below half the chord gives the half circle.
    const CArc2d half({0, 0}, {10, 0}, 1, 2);
    // Half the chord is 5, the least radius that reaches both points, so the 1 asked for is raised
    // to it. The centre then lies on the chord, and type 2, clockwise, goes over the top through
    // (5, 5).
    EXPECT_NEAR(half.Radius(), 5, 1e-12);
    EXPECT_NEAR(half.EndT() - half.StartT(), kPi, 1e-9);
    EXPECT_VEC_NEAR(half.GetPoint((half.StartT() + half.EndT()) / 2), CVec2d(5, 5), 1e-9);
    // Equal points give a point.
    EXPECT_TRUE(CArc2d({3, 3}, {3, 3}, 10, 1).IsDegenerate());
}

TEST(Curve2d, BulgeSignAndCentreFullCircle)
{
    // A bulge of 1 is tan(pi/4), a sweep of pi: half circles of radius 5 about (5, 0).
    // Counter-clockwise from left to right passes below the chord, clockwise above it. A bulge of
    // 0 has no sweep and gives a degenerate arc, not a straight segment.
    const CArc2d ccw({0, 0}, {10, 0}, 1.0), cw({0, 0}, {10, 0}, -1.0);
    EXPECT_EQ(ccw.Sense(), 1);
    EXPECT_VEC_NEAR(ccw.GetPoint((ccw.StartT() + ccw.EndT()) / 2), CVec2d(5, -5), 1e-9);
    EXPECT_EQ(cw.Sense(), -1);
    EXPECT_VEC_NEAR(cw.GetPoint((cw.StartT() + cw.EndT()) / 2), CVec2d(5, 5), 1e-9);
    EXPECT_TRUE(CArc2d({0, 0}, {10, 0}, 0.0).IsDegenerate());

    // With the centre given, equal start and end points mean a full turn, of length 2 * pi * 5.
    // The form with radius and type has no centre to go by and makes a degenerate arc of equal
    // points.
    const CArc2d circle({0, 0}, {5, 0}, {5, 0}, -1);
    EXPECT_NEAR(circle.Length(), 10 * kPi, 1e-9);
    EXPECT_EQ(circle.Sense(), -1);
    EXPECT_VEC_NEAR(circle.StartVt(), CVec2d(0, -1), 1e-12);
}

TEST(Curve2d, NearestParameterIsClampedToTheCurve)
{
    const CLine2d line({0, 0}, {10, 0});
    const CArc2d arc({0, 0}, 10, 0, kPi / 2); // quarter from (10,0) to (0,10)
    const CArc2d cwArc({0, 0}, 10, kPi / 2, 0); // the same, clockwise
    // Points whose foot falls outside the curve must answer the nearer end. On an arc nearness
    // goes by angle: (-10, -10.5) lies at about -133.6 degrees, which is 133.6 from the start at 0
    // but 136.4 from the end at 90, so the start wins. The clockwise arc ends where the other
    // starts, so there (10, -1) answers the end parameter.
    const struct {
        const CCurve2d *curve;
        CVec2d p;
        CVec2d nearest;
    } rows[] = {
        {&line, {4, 3}, {4, 0}},
        {&line, {-5, 1}, {0, 0}},
        {&line, {15, -1}, {10, 0}},
        {&arc, {20, 20}, {10 / std::sqrt(2.0), 10 / std::sqrt(2.0)}},
        {&arc, {10, -1}, {10, 0}},      // just below the start
        {&arc, {-1, 10}, {0, 10}},      // just past the end
        {&arc, {-10, -10.5}, {10, 0}},  // opposite, nearer the start by angle
        {&cwArc, {20, 20}, {10 / std::sqrt(2.0), 10 / std::sqrt(2.0)}},
        {&cwArc, {10, -1}, {10, 0}},
        {&arc, {0, 0}, {10, 0}},        // the centre answers the start
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message() << row.p.x << "," << row.p.y);
        const double t = row.curve->GetNearestT(row.p);
        // The range is checked apart from the point, because on an arc a parameter a full turn off
        // would give the same point. The slack allows for rounding at the ends.
        EXPECT_GE(t, row.curve->StartT() - 1e-12);
        EXPECT_LE(t, row.curve->EndT() + 1e-12);
        EXPECT_VEC_NEAR(row.curve->GetPoint(t), row.nearest, 1e-9);
    }
}

TEST(Curve2d, OffsetReverseRotate)
{
    CLine2d line({0, 0}, {10, 0});
    // A positive offset moves the curve to the left of its direction of travel, here from y = 0 to
    // y = 2. The steps below work on the same line, so their order matters.
    EXPECT_TRUE(line.Offset(2));
    EXPECT_VEC_NEAR(line.StartPoint(), CVec2d(0, 2), kTol);
    line.Reverse();
    EXPECT_VEC_NEAR(line.StartPoint(), CVec2d(10, 2), kTol);
    EXPECT_VEC_NEAR(line.EndPoint(), CVec2d(0, 2), kTol);
    EXPECT_VEC_NEAR(line.StartVt(), CVec2d(-1, 0), kTol);
    // A quarter turn counter-clockwise takes (x, y) to (-y, x): the start (10, 2) goes to (-2, 10)
    // and the end (0, 2) to (-2, 0).
    line.Rotate(kPi / 2, {0, 0});
    EXPECT_VEC_NEAR(line.StartPoint(), CVec2d(-2, 10), kTol);
    EXPECT_VEC_NEAR(line.EndPoint(), CVec2d(-2, 0), kTol);

    CArc2d arc({0, 0}, 10, 0, kPi / 2);
    EXPECT_TRUE(arc.Offset(3)); // left of a counter-clockwise arc: inwards
    EXPECT_NEAR(arc.Radius(), 7, kTol);
    // An offset of 7 would leave a radius of 0. The call is refused and the arc stays as it was,
    // which the next check confirms.
    EXPECT_FALSE(arc.Offset(7));
    EXPECT_NEAR(arc.Radius(), 7, kTol);
    // Reversing swaps the ends and flips the sense, and with it the side that counts as left. The
    // same positive offset therefore shrank the radius from 10 to 7 before and grows it from 7 to
    // 8 now.
    arc.Reverse();
    EXPECT_EQ(arc.Sense(), -1);
    EXPECT_VEC_NEAR(arc.StartPoint(), CVec2d(0, 7), kTol);
    EXPECT_VEC_NEAR(arc.EndPoint(), CVec2d(7, 0), kTol);
    EXPECT_TRUE(arc.Offset(1)); // now clockwise: left is outwards
    EXPECT_NEAR(arc.Radius(), 8, kTol);
    // A half turn about (1, 0) takes (x, y) to (2 - x, -y): the centre goes to (2, 0), the start
    // (0, 8) to (2, -8) and the end (8, 0) to (-6, 0).
    arc.Rotate(kPi, {1, 0});
    EXPECT_VEC_NEAR(arc.CenterPt(), CVec2d(2, 0), kTol);
    EXPECT_VEC_NEAR(arc.StartPoint(), CVec2d(2, -8), kTol);
    EXPECT_VEC_NEAR(arc.EndPoint(), CVec2d(-6, 0), kTol);
}

TEST(Curve2d, ArchiveRoundTrip)
{
    const CArc2d arc({1, 2}, {11, 2}, 7, 4);
    auto back = hold(CGeometry::CreateGeometry(CGeometry::ToBytes(*const_cast<CArc2d *>(&arc))));
    auto *a = dynamic_cast<CArc2d *>(back.get());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Sense(), arc.Sense());
    // A tolerance of 0 asks for the very same doubles: the archive form may not round, unlike the
    // text form, which is compared with a small tolerance.
    EXPECT_VEC_NEAR(a->StartPoint(), arc.StartPoint(), 0);
    EXPECT_VEC_NEAR(a->EndPoint(), arc.EndPoint(), 0);
    CLine2d line({0, 0}, {1, 1}, {-2, 3});
    auto l = hold(CGeometry::CreateGeometry(CGeometry::ToBytes(line)));
    ASSERT_NE(dynamic_cast<CLine2d *>(l.get()), nullptr);
    // The range starts at -2, so a form that kept only the two end points and began again at 0
    // would fail here.
    EXPECT_EQ(static_cast<CLine2d *>(l.get())->StartT(), -2);
}

TEST(CurveIntersection, Table)
{
    const CLine2d horizontal({-10, 0}, {10, 0});
    const CLine2d vertical({0, -10}, {0, 10});
    const CLine2d shortVertical({5, 1}, {5, 10});       // misses the horizontal
    const CLine2d parallel({-10, 1}, {10, 1});
    const CLine2d collinear({5, 0}, {20, 0});           // shares (5,0)-(10,0)
    const CLine2d touchingEnd({10, 0}, {10, 5});        // meets at an end
    const CArc2d circle({0, 0}, {5, 0}, {5, 0}, 1);     // full circle r 5
    const CArc2d upperHalf({0, 0}, 5, 0, kPi);          // y >= 0
    const CLine2d tangent({-10, 5}, {10, 5});
    // Misses the circle of radius 5 by 1e-7. The intersector must still report one touching point,
    // neither none nor two close together.
    const CLine2d nearlyTangent({-10, 5 + 1e-7}, {10, 5 + 1e-7});
    // Two circles of radius 5 with centres 8 apart meet halfway at x = 4, where y = +-sqrt(25 -
    // 16) = +-3.
    const CArc2d otherCircle({8, 0}, {13, 0}, {13, 0}, 1);
    const CArc2d outsideTouch({10, 0}, {15, 0}, {15, 0}, 1);
    const CArc2d sameArcPart({0, 0}, 5, kPi / 2, 2 * kPi); // runs with upperHalf over [90°, 180°]

    // Points stand in the order of the parameter on the first curve; an empty overlap list means
    // that no point bounds a shared stretch. The full circles start and end at (5, 0), so a hit
    // there lies on the seam and must be reported once, not for both ends of the range.
    const struct {
        const char *name;
        const CCurve2d *a, *b;
        std::vector<CVec2d> points;
        std::vector<bool> overlap;
    } rows[] = {
        {"crossing lines", &horizontal, &vertical, {{0, 0}}, {}},
        {"lines that miss", &horizontal, &shortVertical, {}, {}},
        {"parallel lines", &horizontal, &parallel, {}, {}},
        {"collinear overlap", &horizontal, &collinear, {{5, 0}, {10, 0}}, {true, true}},
        {"touching at an end", &horizontal, &touchingEnd, {{10, 0}}, {}},
        {"line through circle", &horizontal, &circle, {{-5, 0}, {5, 0}}, {}},
        {"line through half circle", &vertical, &upperHalf, {{0, 5}}, {}},
        {"tangent line", &tangent, &upperHalf, {{0, 5}}, {}},
        {"tangent within tolerance", &nearlyTangent, &circle, {{0, 5 + 1e-7}}, {}},
        {"crossing circles", &circle, &otherCircle, {{4, 3}, {4, -3}}, {}},
        {"circles touching outside", &circle, &outsideTouch, {{5, 0}}, {}},
        // They also touch at (5, 0), where the second ends and the first starts.
        {"coincident arcs", &upperHalf, &sameArcPart, {{5, 0}, {0, 5}, {-5, 0}}, {false, true, true}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<CCurvCurvIntersection> out;
        const int n = CCurvCurvIntersector::IntersectEx(*row.a, *row.b, out);
        // Stops the row when the counts differ, since the loop indexes the expected points by the
        // results.
        ASSERT_EQ(n, int(row.points.size()));
        ASSERT_EQ(out.size(), row.points.size());
        for (size_t k = 0; k < out.size(); ++k) {
            EXPECT_VEC_NEAR(out[k].point, row.points[k], 1e-6);
            // Each parameter is put back into its own curve. In the nearly tangent row the two
            // curves are 1e-7 apart, so the tolerance must be wider than that for one point to fit
            // both.
            EXPECT_VEC_NEAR(row.a->GetPoint(out[k].t1), out[k].point, 1e-6);
            EXPECT_VEC_NEAR(row.b->GetPoint(out[k].t2), out[k].point, 1e-6);
            EXPECT_EQ(out[k].overlap, !row.overlap.empty() && row.overlap[k]);
            if (k > 0) {
                // Strictly rising parameters prove two things: the results are sorted along the
                // first curve, and no point comes twice.
                EXPECT_LT(out[k - 1].t1, out[k].t1);
            }
        }
    }
    // The results are appended.
    std::vector<CCurvCurvIntersection> out(1);
    // The list already holds one entry. The return value counts only what this call found, 1,
    // while the list grows to 2, so callers that reuse a list cannot take its size for the count.
    EXPECT_EQ(CCurvCurvIntersector::IntersectEx(horizontal, vertical, out), 1);
    EXPECT_EQ(out.size(), 2u);
}

TEST(CurveText, RoundTrips)
{
    // Covers lines from zero, from mixed magnitudes and with a range that begins below 0, and also
    // a line of zero length, which must be written and read back like the others.
    std::vector<CRefPtr<CCurve2d>> curves = {
        new CLine2d({0, 0}, {0, 18000}),
        new CLine2d({-1234.5678, 1e-3}, {9e5, -7.25}),
        new CLine2d({1000, 2000}, {1, 1}, {-300, 8000}),
        new CLine2d({5, 5}, {5, 5}),
    };
    // The chord is about 8016 long, so the radius of 6000 is above half of it and is kept. The
    // four types then give four different arcs; with a smaller radius they would shrink to two
    // half circles.
    for (int type = 1; type <= 4; ++type) curves.push_back(new CArc2d({1000, 2000}, {9000, 2500}, 6000, type));
    curves.push_back(new CArc2d({0, 0}, {5, 0}, {5, 0}, -1));
    for (const auto &c : curves) {
        const std::string text = CGeometry::ToStr(*c);
        SCOPED_TRACE(text);
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.find_first_of(";|#:"), std::string::npos);
        auto back = hold(CGeometry::LoadFromStr(std::string_view(text)));
        auto *curve = dynamic_cast<CCurve2d *>(back.get());
        ASSERT_NE(curve, nullptr);
        EXPECT_EQ(curve->GetType(), c->GetType());
        EXPECT_VEC_NEAR(curve->StartPoint(), c->StartPoint(), 1e-9);
        EXPECT_VEC_NEAR(curve->EndPoint(), c->EndPoint(), 1e-9);
        EXPECT_VEC_NEAR(curve->StartVt(), c->StartVt(), 1e-12);
        EXPECT_NEAR(curve->Length(), c->Length(), 1e-9);
        EXPECT_NEAR(curve->StartT(), c->StartT(), 1e-9);
        if (auto arc = dynamic_cast<CArc2d *>(curve)) {
            // For the full circle the start and end points coincide whichever way it turns, so the
            // sense has to be compared on its own.
            EXPECT_EQ(arc->Sense(), static_cast<CArc2d *>(c.get())->Sense());
            EXPECT_VEC_NEAR(arc->CenterPt(), static_cast<CArc2d *>(c.get())->CenterPt(), 1e-9);
        }
        // A second round gives the same text.
        EXPECT_EQ(CGeometry::ToStr(*curve), text);
    }
}

TEST(CurveText, ReadsTheDocumentedExamples)
{
    // Four numbers after Line2d are two points; six are origin, direction and range, so
    // 1000,2000,1,0,0,8000 ends at (9000, 2000). An arc has centre, radius and two angles, and
    // falling angles, as from pi to 0, make it clockwise. Spaces around each part and a line break
    // at the end are allowed, and numbers may leave out the digits on one side of the point.
    const struct {
        const char *text;
        int type;
        CVec2d start, end;
    } rows[] = {
        {"{Line2d,0,0,0,18000}", GEOM_LINE2D, {0, 0}, {0, 18000}},
        {"  { Line2d , 1000 , 2000 , 1 , 0 , 0 , 8000 }\n", GEOM_LINE2D, {1000, 2000}, {9000, 2000}},
        {"{Arc2d,0,0,5000,0,1.5707963267948966}", GEOM_ARC2D, {5000, 0}, {0, 5000}},
        {"{Arc2d,0,0,5000,3.141592653589793,0}", GEOM_ARC2D, {-5000, 0}, {5000, 0}},
        {"{Line2d,-1.5e3,2E-1,.5,-0.}", GEOM_LINE2D, {-1500, 0.2}, {0.5, 0}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.text);
        auto g = hold(CGeometry::LoadFromStr(std::string_view(row.text)));
        ASSERT_NE(g.get(), nullptr);
        EXPECT_EQ(g->GetType(), row.type);
        auto *c = static_cast<CCurve2d *>(g.get());
        EXPECT_VEC_NEAR(c->StartPoint(), row.start, 1e-9);
        EXPECT_VEC_NEAR(c->EndPoint(), row.end, 1e-9);
    }
    // The overload for UTF-16 text must read the same grammar; a 3-4-5 triangle gives the length.
    auto wide = hold(CGeometry::LoadFromStr(QStringView(u"{Line2d,0,0,3,4}")));
    ASSERT_NE(wide.get(), nullptr);
    EXPECT_NEAR(static_cast<CCurve2d *>(wide.get())->Length(), 5, 1e-12);
}

TEST(CurveText, MalformedTextsGiveNull)
{
    // Before a decimal point, a million digits overflow a double; after "1." they stay a finite
    // number, so the last row gets past its first value and fails further on.
    const std::string longDigits(1000000, '7');
    // Several rows hold what the C library's strtod would accept, such as +1, inf, nan and 0x10,
    // so the reader cannot simply hand its input to that function. An arc may sweep a full turn at
    // most, about 6.283, which is why 7 is refused.
    const std::string rows[] = {
        "",
        "   ",
        "{",
        "}",
        "{}",
        "{Line2d}",
        "{Line2d,0,0,1}",            // three numbers
        "{Line2d,0,0,1,1,1}",        // five numbers
        "{Line2d,0,0,1,1,1,1,1}",    // seven
        "{Line2d,0,0,0,0,0,5}",      // zero direction
        "{Line2d,0,0,1,0,5,1}",      // falling range
        "{Line2d,0,0,1,1",           // no closing brace
        "{Line2d,0,0,1,1}x",         // text after the brace
        "{Line2d,0,0,1,1}{Line2d,0,0,1,1}",
        "{line2d,0,0,1,1}",          // case
        "{Line2d 0,0,1,1}",
        "{Line2d,,0,1,1}",
        "{Line2d,0,0,1,1,}",
        "{Line2d,+1,0,1,1}",
        "{Line2d,inf,0,1,1}",
        "{Line2d,nan,0,1,1}",
        "{Line2d,1e999,0,1,1}",
        "{Line2d,0x10,0,1,1}",
        "{Line2d,1;0,1,1}",
        "{Arc2d,0,0,5,0}",
        "{Arc2d,0,0,0,0,1}",         // zero radius
        "{Arc2d,0,0,-5,0,1}",
        "{Arc2d,0,0,5,0,7}",         // more than a turn
        "{Circle2d,0,0,5}",
        "Line2d,0,0,1,1",
        "{Line2d," + longDigits + ",0,1,1",
        "{Line2d,1." + longDigits + "," + longDigits,
    };
    for (const auto &text : rows) {
        // Cut short because some rows are over a million characters long and would flood the
        // output of a failure.
        SCOPED_TRACE(text.substr(0, 60));
        // A copy of exactly the text's length, so that ASan sees any read
        // past its end.
        std::unique_ptr<char[]> exact(new char[text.size() ? text.size() : 1]);
        // No terminating zero is copied, so the reader has to stop by the length of the view and
        // cannot rely on an end mark.
        std::copy(text.begin(), text.end(), exact.get());
        CGeometry *g = CGeometry::LoadFromStr(std::string_view(exact.get(), text.size()));
        EXPECT_EQ(g, nullptr);
        if (g) hold(g);
    }
    // A no-break space does not count as white space here, although Qt's QChar::isSpace accepts
    // it.
    EXPECT_EQ(CGeometry::LoadFromStr(QStringView(u"{Line2d,0,0,1,1\u00a0}")), nullptr);
}

// Line lists of plane curves: pairs that join up, the ends exact, every
// segment under both limits, and the chord error that those limits allow.
TEST(CurveLines, LineListsUnderLengthAndAngle)
{
    struct Case {
        const char *name;
        CRefPtr<CCurve2d> curve;
        double length, angle;
        size_t segments;
    };
    const double pi = 3.14159265358979323846;
    // The number of segments is the larger of sweep / angle and arc length / length, rounded up.
    // First quarter: 90 / 3 degrees = 30, while its length of 157 needs one. Second: 7854 / 100 =
    // 78.5, so 79 against 30. Half circle: 6283 / 50 = 125.7, so 126. A straight line ignores both
    // limits.
    const Case cases[] = {
        {"line is one segment", new CLine2d(CVec2d(0, 0), CVec2d(6000, 0)), 100, pi / 60, 1},
        {"quarter arc by angle", new CArc2d(CVec2d(0, 0), 100.0, 0.0, pi / 2), 1000, pi / 60, 30},
        {"quarter arc by length", new CArc2d(CVec2d(0, 0), 5000.0, 0.0, pi / 2), 100, pi / 60, 79},
        {"clockwise half", new CArc2d(CVec2d(10, 10), 2000.0, pi, 0.0), 50, 0.3490658503988, 126},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // One point is there beforehand, so the pairs of the curve begin at index 1 and the loop
        // below walks the odd indices.
        std::vector<CVec3f> pts{CVec3f(7, 7, 7)};
        CMeshParameter(c.length, c.angle, 0).Curve2dToLines(c.curve.get(), pts, 3000);
        ASSERT_EQ(pts.size(), 1 + 2 * c.segments);
        EXPECT_EQ(pts[0].x, 7.0f); // appended, not replaced
        const CVec2d s = c.curve->StartPoint(), e = c.curve->EndPoint();
        EXPECT_NEAR(pts[1].x, s.x, 1e-2);
        EXPECT_NEAR(pts[1].y, s.y, 1e-2);
        EXPECT_NEAR(pts.back().x, e.x, 1e-2);
        EXPECT_NEAR(pts.back().y, e.y, 1e-2);
        for (size_t i = 1; i < pts.size(); i += 2) {
            EXPECT_FLOAT_EQ(pts[i].z, 3000.0f);
            // Compared exactly: a segment must start with the very value the one before it ended
            // with, or hairline gaps would show between them.
            if (i + 2 < pts.size()) {
                EXPECT_EQ(pts[i + 1].x, pts[i + 2].x);
            }
            const double chord = (pts[i + 1] - pts[i]).Length();
            if (auto *arc = dynamic_cast<const CArc2d *>(c.curve.get())) {
                EXPECT_LE(chord, c.length * 1.001 + 1e-3);
                const double r = arc->Radius();
                // The angle a chord spans is 2 * asin(chord / 2r). The min keeps the argument from
                // passing 1 by rounding, where asin would give NaN.
                EXPECT_LE(2 * std::asin(std::min(1.0, chord / (2 * r))), c.angle * 1.001);
                // Sagitta of the chord: how far the line list leaves the arc.
                const CVec2d mid((pts[i].x + pts[i + 1].x) / 2, (pts[i].y + pts[i + 1].y) / 2);
                const double sag = r - (mid - arc->CenterPt()).Length();
                // The flat middle of a chord over the angle a lies r * (1 - cos(a/2)) inside the
                // arc: about 0.034 for radius 100 and 3 degrees. The added 0.05 allows for the
                // points being floats.
                EXPECT_LE(sag, r * (1 - std::cos(c.angle / 2)) + 0.05);
            }
        }
    }
    std::vector<CVec3f> none;
    // Neither a null curve nor a degenerate arc may add points; the arc here has equal ends.
    CMeshParameter().Curve2dToLines(nullptr, none, 0);
    CRefPtr<CArc2d> point(new CArc2d(CVec2d(1, 1), CVec2d(1, 1), 1.0));
    CMeshParameter().Curve2dToLines(point.get(), none, 0);
    EXPECT_TRUE(none.empty());
}
