/*
 * Works on bodies, curves and planes through a geometry kernel and Open CASCADE: booleans,
 * contours, conversion to polyhedra, intersections and distances. The boolean helpers share one
 * operator object, reached through booleanOperate, so its settings carry over from call to call;
 * faceCutOutline makes its own instead. Intermediate results sit in CRefPtr, which frees them on
 * early exits, and a raw pointer that is returned passes to the caller. Failure shows as null,
 * false, zero or an unchanged output, depending on the function.
 */
#include "BodyHelpers.h"

#include <vgx/CBooleanOperate.h>
#include <vgx/CBrepBody.h>
#include <vgx/CContourLine.h>
#include <vgx/CCuboidBody.h>
#include <vgx/CCurvCurvIntersector.h>
#include <vgx/CCurve2d.h>
#include <vgx/CFacetedBody.h>
#include <vgx/CLine3d.h>
#include <vgx/CPolygon.h>
#include <vgx/CPolyhedronBody.h>
#include <vgx/CSolidBody.h>
#include <vgx/CTinyPolyhedronBody.h>

#include <BRepBndLib.hxx>
#include <BRepClass3d_SolidClassifier.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <Standard_Failure.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Vertex.hxx>
#include <gp_Pln.hxx>

#include <QCoreApplication>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <set>

namespace GlobalUtils {

namespace {

// Built before main, released at exit; GUI thread only.
vgx::CBooleanOperate g_booleanOperate(true, true, true, true);

// Passes while no application object exists, as there is then no GUI thread to compare with.
// Q_ASSERT is compiled out when QT_NO_DEBUG is defined, so such builds make no check.
void assertGuiThread()
{
    Q_ASSERT(!QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread());
}

// Distance up to which curveOnPlaneSide counts a sample as lying on the plane, and so not on its
// positive side.
constexpr double kSideTolerance = 0.1;

// A new object for the caller as the factories give them: no reference
// held.
template <typename T>
T *handOver(vgx::CRefPtr<T> &p)
{
    T *raw = p.release();
    // Drops the reference the CRefPtr held without deleting the object; otherwise the caller's own
    // CRefPtr would never bring the count to zero. The pointer must not be null here.
    raw->UnrefNoDelete();
    return raw;
}

// 1 above the plane (beyond the tolerance), -1 below, 0 on it.
int sideOf(const vgx::CPlaneCoef &plane, const vgx::CVec3d &p, double tolerance)
{
    const double d = plane.Distance(p);
    // With a tolerance of 0.1, distances of 0.05 and -0.05 give 0, 0.2 gives 1 and -0.2 gives -1.
    return d > tolerance ? 1 : (d < -tolerance ? -1 : 0);
}

// Types that toPolyhedronBody converts in one step. That function casts to CBody statically on the
// strength of this test, so a type added here must derive from CBody. Tiny polyhedra are left out
// because both callers treat them separately.
bool isSolidKind(int type)
{
    return type == vgx::GEOM_EXTRUSION_BODY || type == vgx::GEOM_BOX_BODY || type == vgx::GEOM_CYLINDER_SOLID ||
           type == vgx::GEOM_BREP_BODY || type == vgx::CCuboidBody::GEOM_CUBOID_BODY;
}

// Finds a solid at any depth, also inside a compound; a null shape or one of loose faces or edges
// gives false. The answer chooses between the body and shell operations in intersectBodies and
// splitBodyByPlane.
bool hasSolid(const vgx::CBody *body)
{
    const TopoDS_Shape s = vgx::ShapeOf(body);
    return !s.IsNull() && TopExp_Explorer(s, TopAbs_SOLID).More();
}

} // namespace

// NaN marks a distance not measured yet. It compares unequal even to itself, so test for it with
// std::isnan and not with ==.
const double kUnsetDistance = std::numeric_limits<double>::quiet_NaN();

// Returns a reference to the shared object itself, so a setting changed through it stays in force
// for later callers.
vgx::CBooleanOperate &booleanOperate()
{
    assertGuiThread();
    return g_booleanOperate;
}

// Solves for s where p0 + s * (p1 - p0) meets the plane. With p0 at z = 0, p1 at z = 10 and a
// horizontal plane at z = 4, den is 10 and s is 4 / 10 = 0.4. The result is not limited to 0..1,
// so a caller that wants a hit within the segment must check the range.
bool segmentPlaneParameter(const vgx::CVec3d &p0, const vgx::CVec3d &p1, const vgx::CCoord3 &plane, double &s)
{
    const vgx::CVec3d n = plane.zAxis;
    const double den = n.Dot(p1 - p0);
    // den is the segment's extent along the normal, so this refuses segments parallel to the plane
    // as well as those of almost no length, and leaves s as it was.
    if (std::fabs(den) < 1e-6)
        return false;
    s = -n.Dot(p0 - plane.origin) / den;
    return true;
}

bool segmentPlaneIntersection(const vgx::CVec3d &p0, const vgx::CVec3d &p1, const vgx::CCoord3 &plane, double &s,
                              vgx::CVec3d &point)
{
    if (!segmentPlaneParameter(p0, p1, plane, s)) {
        // Here a failure resets s to 0, unlike in segmentPlaneParameter, while point keeps its old
        // value.
        s = 0;
        return false;
    }
    point = p0 + (p1 - p0) * s;
    return true;
}

// Angle from a to b in radians, between -pi and pi. acos gives only its size; the sign comes from
// the z part of the cross product, so a counter-clockwise turn seen from +z is positive. From
// (1,0,0) to (0,1,0) that part is 1 and the result is pi/2; with the vectors swapped it is -pi/2.
float signedVectorAngle(const vgx::CVec3f &a, const vgx::CVec3f &b)
{
    const float lengths = a.Length() * b.Length();
    // The negated test catches NaN lengths together with zero ones.
    if (!(lengths > 0))
        return 0.0f;
    // Rounding can push the quotient of parallel vectors just past 1, where acos would return NaN.
    const float angle = std::acos(std::clamp(a.Dot(b) / lengths, -1.0f, 1.0f));
    return a.Cross(b).z < 0 ? -angle : angle;
}

// Finds the missing coordinate of a point on a*x + b*y + c*z + d = 0. kind 0, 1 or 2 makes x, y or
// z the unknown, and first and second are the two axes after it in cyclic order: y and z, z and x,
// or x and y.
void solvePlaneCoordinate(double a, double b, double c, double d, int kind, double first, double second,
                          vgx::CVec3d &point)
{
    // A plane parallel to the solved axis has no answer: the point stays.
    switch (kind) {
    case 0:
        if (a != 0)
            point = {-(b * first + c * second + d) / a, first, second};
        break;
    // first is z and second is x here. With b = 1, d = -5 and a = c = 0 the solved y is 5.
    case 1:
        if (b != 0)
            point = {second, -(c * first + a * second + d) / b, first};
        break;
    case 2:
        if (c != 0)
            point = {first, second, -(a * first + b * second + d) / c};
        break;
    default:
        break;
    }
}

// The box starts at corner and runs l1, l2 and l3 along the three directions. d3 is normalized
// here because it also moves the origin by l3.
vgx::CCuboidBody *createCuboidBody(const vgx::CVec3d &corner, const vgx::CVec3d &d1, const vgx::CVec3d &d2,
                                   const vgx::CVec3d &d3, double l1, double l2, double l3)
{
    vgx::CVec3d origin = corner, third = d3.Normalized();
    // A negative triple product means a left-handed set. With d1 and d2 on x and y, d3 = (0,0,-1),
    // l3 = 5 and the corner at z = 0, the origin moves to z = -5 and the third axis turns to
    // (0,0,1), which spans the same -5..0.
    if (d1.Cross(d2).Dot(d3) < 0) {
        // Same box on a right-handed frame: start from the far side.
        origin = corner + third * l3;
        third = -third;
    }
    return new vgx::CCuboidBody(vgx::CCoord3(origin, d1, d2, third), l1, l2, l3);
}

namespace {

// Both public contour functions end here, so they give the same approximated outline. A null shape
// or an empty polygon gives null; otherwise the caller takes over a new polygon.
vgx::CPolygon *contourOf(const vgx::CCoord3 &frame, const vgx::CGeometry *geometry)
{
    const auto *body = dynamic_cast<const vgx::CBody *>(geometry);
    const TopoDS_Shape shape = vgx::ShapeOf(body);
    if (shape.IsNull())
        return nullptr;
    vgx::CCoordFrame f;
    f.origin = frame.origin;
    f.x = frame.xAxis.Normalized();
    f.y = frame.yAxis.Normalized();
    f.z = frame.zAxis.Normalized();
    vgx::CRefPtr<vgx::CPolygon> polygon(vgx::hpartCreateContourLineApprox(f, shape, 0.1, 0.031415926535897934));
    if (!polygon || polygon->IsEmpty())
        return nullptr;
    return handOver(polygon);
}

} // namespace

vgx::CPolygon *bodyContourLine(const vgx::CCoord3 &frame, const vgx::CGeometry *geometry)
{
    return contourOf(frame, geometry);
}

vgx::CPolygon *bodyContourLineApprox(const vgx::CCoord3 &frame, const vgx::CGeometry *geometry)
{
    return contourOf(frame, geometry);
}

// True when the curves meet only in overlaps and share both ends. Direction does not matter, as
// covers accepts the ends in either order. If one curve runs from 0 to 10 and the other from 0 to
// 8 on the same line, the shared piece ends at 8 and the first curve fails.
bool curvesCoincide(const vgx::CCurve2d &a, const vgx::CCurve2d &b)
{
    std::vector<vgx::CCurvCurvIntersection> hits;
    vgx::CCurvCurvIntersector::IntersectEx(a, b, hits);
    // At least two hits are needed because the first and last are taken below as the ends of the
    // shared piece.
    if (hits.size() < 2)
        return false;
    for (const auto &h : hits)
        if (!h.overlap)
            return false;
    // The shared piece runs over the whole of both curves.
    const double eps = vgx::g_DistEpsilon * 10;
    const auto covers = [&](const vgx::CCurve2d &c, const vgx::CVec2d &p, const vgx::CVec2d &q) {
        return ((c.StartPoint() - p).Length() < eps && (c.EndPoint() - q).Length() < eps) ||
               ((c.StartPoint() - q).Length() < eps && (c.EndPoint() - p).Length() < eps);
    };
    const vgx::CVec2d p = hits.front().point, q = hits.back().point;
    return covers(a, p, q) && covers(b, p, q);
}

// Returns the count from IntersectEx and puts the first hit's parameters on a and b into params.
// If the first hit is an overlap, the largest 32-bit int comes back instead, so test for it before
// using the result as a count. In that case, and without hits, params is left untouched.
int intersectCurves2d(const vgx::CCurve2d &a, const vgx::CCurve2d &b, float params[2])
{
    std::vector<vgx::CCurvCurvIntersection> hits;
    const int n = vgx::CCurvCurvIntersector::IntersectEx(a, b, hits);
    if (n > 0) {
        if (hits.front().overlap)
            return 2147483647;
        params[0] = float(hits.front().t1);
        params[1] = float(hits.front().t2);
    }
    return n;
}

namespace {

template <typename T>
void parseMatrix(const QString &text, T m[16])
{
    // Missing parts leave their elements as they were, so m should hold sensible values
    // beforehand. Parts after the sixteenth are ignored, and one that is not a number becomes 0.
    // The text "1, 2" sets m[0] and m[1] only.
    const QStringList parts = text.split(QLatin1Char(','));
    const int n = std::min(16, int(parts.size()));
    for (int i = 0; i < n; ++i)
        m[i] = std::is_same<T, float>::value ? T(parts[i].trimmed().toFloat()) : T(parts[i].trimmed().toDouble());
}

} // namespace

void parseMatrix16f(const QString &text, float m[16])
{
    parseMatrix(text, m);
}

void parseMatrix16d(const QString &text, double m[16])
{
    parseMatrix(text, m);
}

// Writes six significant digits, so a round trip through parseMatrix16f can lose precision:
// 1234567 becomes 1.23457e+06.
void formatMatrix16f(const float m[16], QString &text)
{
    QStringList parts;
    for (int i = 0; i < 16; ++i)
        parts << QString::number(double(m[i]), 'g', 6);
    text = parts.join(QLatin1Char(','));
}

// Makes a polyhedron for the caller to take over, already moved by matrix. Null geometry, a type
// outside the two branches and a failed conversion all give null.
vgx::CPolyhedronBody *toPolyhedronBody(const vgx::CGeometry *geometry, const vgx::CMatrix4d &matrix)
{
    if (!geometry)
        return nullptr;
    vgx::CRefPtr<vgx::CBody> poly;
    const int type = geometry->GetType();
    if (isSolidKind(type)) {
        poly = vgx::CRefPtr<vgx::CBody>(static_cast<const vgx::CBody *>(geometry)->CreatePolyhedronBody());
    } else if (type == vgx::GEOM_TINY_POLYHEDRON) {
        // A tiny polyhedron takes two steps, first to a CSolidBody and then to the final
        // polyhedron; the CSolidBody in between is released at the end of this block.
        vgx::CRefPtr<vgx::CSolidBody> solid(static_cast<const vgx::CTinyPolyhedronBody *>(geometry)->CreatePolyhedronBody());
        if (solid)
            poly = vgx::CRefPtr<vgx::CBody>(solid->CreatePolyhedronBody());
    }
    auto *result = dynamic_cast<vgx::CPolyhedronBody *>(poly.get());
    if (!result)
        return nullptr;
    if (!matrix.IsIdentity())
        result->Transform(matrix);
    return static_cast<vgx::CPolyhedronBody *>(handOver(poly));
}

// Finds a highest and a lowest point by measuring from horizontal faces placed 10 beyond the
// bounding box, since the body's point nearest to such a face is its extreme one. A body from z =
// 0 to 30 gets faces at about 40 and -10. If either measurement fails, the vertices decide, and
// these need not include the top of a curved surface.
bool bodyTopBottomPoints(const vgx::CBody *body, vgx::CVec3d &top, vgx::CVec3d &bottom)
{
    const TopoDS_Shape shape = vgx::ShapeOf(body);
    if (shape.IsNull())
        return false;
    try {
        Bnd_Box box;
        // The false makes the box come from the geometry itself and not from a stored
        // triangulation.
        BRepBndLib::Add(shape, box, false);
        if (box.IsVoid())
            return false;
        double x0, y0, z0, x1, y1, z1;
        box.Get(x0, y0, z0, x1, y1, z1);
        // Two working planes above and below the body; their distances
        // start unset.
        struct Extreme {
            double z;
            double distance = kUnsetDistance;
            vgx::CVec3d point;
        } extremes[2] = {{z1 + 10, kUnsetDistance, {}}, {z0 - 10, kUnsetDistance, {}}};
        // Half the width of the working faces. They must reach past the body in x and y, so that
        // the shortest distance runs vertically and not to a face's border. A body of 50 by 20
        // gets 50 * 2 + 100 = 200.
        const double size = std::max({x1 - x0, y1 - y0, 1.0}) * 2 + 100;
        for (Extreme &e : extremes) {
            const gp_Pln plane(gp_Pnt((x0 + x1) / 2, (y0 + y1) / 2, e.z), gp_Dir(0, 0, 1));
            const TopoDS_Face face = BRepBuilderAPI_MakeFace(plane, -size, size, -size, size);
            BRepExtrema_DistShapeShape dist(shape, face);
            if (dist.IsDone() && dist.NbSolution() > 0) {
                e.distance = dist.Value();
                const gp_Pnt p = dist.PointOnShape1(1);
                e.point = {p.X(), p.Y(), p.Z()};
            }
        }
        if (!std::isnan(extremes[0].distance) && !std::isnan(extremes[1].distance)) {
            top = extremes[0].point;
            bottom = extremes[1].point;
            return true;
        }
        // The highest and lowest vertices.
        TopTools_IndexedMapOfShape vertices;
        TopExp::MapShapes(shape, TopAbs_VERTEX, vertices);
        if (vertices.Extent() == 0)
            return false;
        // Open CASCADE's indexed maps count from 1. The first vertex seeds both results, so the
        // caller's incoming values play no part.
        for (int i = 1; i <= vertices.Extent(); ++i) {
            const gp_Pnt p = BRep_Tool::Pnt(TopoDS::Vertex(vertices(i)));
            const vgx::CVec3d v(p.X(), p.Y(), p.Z());
            if (i == 1 || v.z > top.z)
                top = v;
            if (i == 1 || v.z < bottom.z)
                bottom = v;
        }
        return true;
    } catch (const Standard_Failure &) {
        return false;
    }
}

namespace {

// Parameter of the curve's point nearest to p: sampled, then narrowed.
double nearestParameter(const vgx::CCurve3d &curve, const vgx::CVec3d &p)
{
    const double t0 = curve.StartT(), t1 = curve.EndT();
    // A line is solved directly; the clamp turns a projection beyond either end into that end.
    if (const auto *line = dynamic_cast<const vgx::CLine3d *>(&curve)) {
        double t = 0;
        line->Project(p, &t);
        return std::clamp(t, t0, t1);
    }
    // The distance along a curve can have several minima, so 65 samples first pick the region that
    // the narrowing below then works in.
    const int n = 64;
    double best = t0, bestD = std::numeric_limits<double>::infinity();
    for (int i = 0; i <= n; ++i) {
        const double t = t0 + (t1 - t0) * i / n;
        const double d = (curve.GetPoint(t) - p).SquaredLength();
        if (d < bestD) {
            bestD = d;
            best = t;
        }
    }
    // One sample step to either side of the best sample, cut off at the curve's ends. Each of the
    // 60 rounds drops a third of the interval, which leaves about 3e-11 of its width.
    double lo = std::max(t0, best - (t1 - t0) / n), hi = std::min(t1, best + (t1 - t0) / n);
    for (int k = 0; k < 60; ++k) {
        const double a = lo + (hi - lo) / 3, b = hi - (hi - lo) / 3;
        if ((curve.GetPoint(a) - p).SquaredLength() < (curve.GetPoint(b) - p).SquaredLength())
            hi = b;
        else
            lo = a;
    }
    return (lo + hi) / 2;
}

} // namespace

bool nearestCurveWithin(const std::vector<const vgx::CCurve3d *> &curves, const vgx::CVec3d &point, double limit,
                        NearestCurve &result)
{
    // result is compared with what it already holds, so calls for several groups of curves in turn
    // keep the nearest over all of them, provided its distance starts as NaN. The return value
    // tells whether this call improved it.
    bool changed = false;
    for (const vgx::CCurve3d *c : curves) {
        if (!c)
            continue;
        const double t = nearestParameter(*c, point);
        const vgx::CVec3d q = c->GetPoint(t);
        const double d = (q - point).Length();
        // A distance equal to limit is accepted. On a tie the curve found earlier stays.
        if (d > limit || (!std::isnan(result.distance) && !(d < result.distance)))
            continue;
        result.curve = c;
        result.point = q;
        result.distance = d;
        result.inside = t > c->StartT() && t < c->EndT();
        changed = true;
    }
    return changed;
}

// Tests 50 samples at steps of 1/50 of the parameter range, beginning at the start. A single one
// on the plane, within the tolerance, or behind it makes the answer false.
bool curveOnPlaneSide(const vgx::CPlaneCoef &plane, const vgx::CCurve3d &curve)
{
    const double t0 = curve.StartT(), t1 = curve.EndT();
    for (int i = 0; i < 50; ++i)
        if (sideOf(plane, curve.GetPoint(t0 + i * (t1 - t0) / 50), kSideTolerance) != 1)
            return false;
    return true;
}

// Appends to curves without clearing it and returns how many this call added. A polyhedron's edges
// are built from its face loops; other bodies are read through their B-rep form.
int edgesOnPlaneSide(const vgx::CBody *body, const vgx::CPlaneCoef &plane,
                     std::vector<vgx::CRefPtr<vgx::CCurve3d>> &curves)
{
    if (!body)
        return 0;
    int count = 0;
    if (const auto *poly = dynamic_cast<const vgx::CPolyhedronBody *>(body)) {
        // Faces may hold their own copies of shared vertices: an edge is
        // known by its ends' positions.
        using Key = std::array<long long, 3>;
        // Positions are rounded to steps of 1e-6, so 1.0 and 1.0000001 both become 1000000 and
        // count as the same place.
        const auto key = [](const vgx::CVec3d &p) {
            return Key{std::llround(p.x * 1e6), std::llround(p.y * 1e6), std::llround(p.z * 1e6)};
        };
        std::set<std::pair<Key, Key>> seen;
        const auto &vs = poly->Vertices();
        for (const auto &f : poly->Faces())
            for (size_t i = 0; i < f.size(); ++i) {
                // The modulo closes the loop: in a face of four corners, corner 3 is paired with
                // corner 0.
                uint32_t a = f[i], b = f[(i + 1) % f.size()];
                if (a >= vs.size() || b >= vs.size())
                    continue;
                const Key ka = key(vs[a]), kb = key(vs[b]);
                // Neighbouring faces may run along a shared edge in opposite directions. Putting
                // the smaller key first gives both the same entry, so the edge is tested once.
                if (!seen.insert({std::min(ka, kb), std::max(ka, kb)}).second)
                    continue;
                vgx::CRefPtr<vgx::CCurve3d> segment(new vgx::CLine3d(vs[a], vs[b]));
                if (curveOnPlaneSide(plane, *segment)) {
                    curves.push_back(segment);
                    ++count;
                }
            }
        return count;
    }
    vgx::CRefPtr<vgx::CBody> converted;
    const auto *brep = dynamic_cast<const vgx::CBrepBody *>(body);
    if (!brep) {
        // converted must outlive brep, which points at the object it owns.
        converted = vgx::CRefPtr<vgx::CBody>(body->CreateBrepBody());
        brep = dynamic_cast<const vgx::CBrepBody *>(converted.get());
    }
    if (!brep)
        return 0;
    for (int i = 0; i < brep->EdgeCount(); ++i) {
        vgx::CRefPtr<vgx::CCurve3d> c = brep->GetEdge(i)->Curve();
        if (curveOnPlaneSide(plane, *c)) {
            curves.push_back(c);
            ++count;
        }
    }
    return count;
}

// Chooses the operation by which operands contain a solid. ShellIntersectBody takes the shell
// first, so the operands change places when only a is solid.
vgx::CBody *intersectBodies(const vgx::CBody *a, const vgx::CBody *b)
{
    vgx::CBooleanOperate &op = booleanOperate();
    const bool solidA = hasSolid(a), solidB = hasSolid(b);
    if (!solidA && !solidB)
        return op.ShellIntersectShell(a, b);
    if (!solidA)
        return op.ShellIntersectBody(a, b);
    if (!solidB)
        return op.ShellIntersectBody(b, a);
    return op.Intersect(a, b, 0);
}

vgx::CBody *uniteBodies(const vgx::CBody *a, const vgx::CBody *b)
{
    return booleanOperate().Unite(a, b);
}

// The order matters: the result is what remains of a. The caller takes it over, as
// subtractToPolyhedron does with a CRefPtr.
vgx::CBody *subtractBodies(const vgx::CBody *a, const vgx::CBody *b)
{
    return booleanOperate().Subtract(a, b);
}

bool splitBodyByPlane(const vgx::CBody *body, const vgx::CPlaneCoef &plane, vgx::CRefPtr<vgx::CBody> &positive,
                      vgx::CRefPtr<vgx::CBody> &negative)
{
    return hasSolid(body) ? booleanOperate().SplitBody(body, plane, positive, negative)
                          : booleanOperate().SplitShell(body, plane, positive, negative);
}

// out is cleared first, so a failure cannot leave an earlier result in it. False also comes back
// when nothing remains of a, so it does not tell an empty remainder from a failed subtraction.
bool subtractToPolyhedron(const vgx::CBody *a, const vgx::CBody *b, vgx::CRefPtr<vgx::CPolyhedronBody> &out)
{
    out.reset();
    vgx::CRefPtr<vgx::CBody> rest(subtractBodies(a, b));
    if (!rest)
        return false;
    vgx::CRefPtr<vgx::CBody> poly(rest->CreatePolyhedronBody());
    auto *p = dynamic_cast<vgx::CPolyhedronBody *>(poly.get());
    if (!p || p->Faces().empty())
        return false;
    out = vgx::CRefPtr<vgx::CPolyhedronBody>(p);
    return true;
}

// Stays in force on the shared operator until it is set again. faceCutOutline is unaffected,
// having its own.
void setBooleanDistEpsilon(double epsilon)
{
    booleanOperate().SetDistEpsilon(epsilon);
}

// nearest is both input and output. Among the ends of the curve pieces inside the body, the one
// closest to reference replaces it if that is an improvement, and the gain is returned, not the
// distance itself. If nearest lies 10 from reference and a piece ends at 4, the result is 6. Zero
// means that nearest was left unchanged.
double distanceToBodyAlongCurve(const vgx::CCurve3d &curve, const vgx::CVec3d &reference, const vgx::CBody *body,
                                vgx::CVec3d &nearest)
{
    const TopoDS_Shape solid = vgx::ShapeOf(body);
    if (solid.IsNull())
        return 0;
    try {
        // The curve as an edge (lines exactly, others through their points).
        TopoDS_Shape edge;
        if (const auto *brepCurve = dynamic_cast<const vgx::CBrepCurve3d *>(&curve)) {
            edge = brepCurve->Edge();
        } else {
            const vgx::CVec3d p = curve.StartPoint(), q = curve.EndPoint();
            // Coincident ends cannot form a straight edge, so this returns before MakeEdge would
            // fail.
            if ((q - p).Length() < 1e-9)
                return 0;
            edge = BRepBuilderAPI_MakeEdge(gp_Pnt(p.x, p.y, p.z), gp_Pnt(q.x, q.y, q.z)).Edge();
        }
        const vgx::CBrepBody curveBody(edge);
        vgx::CRefPtr<vgx::CBody> inside(booleanOperate().ShellIntersectBody(&curveBody, body));
        const auto *pieces = dynamic_cast<const vgx::CBrepBody *>(inside.get());
        if (!pieces)
            return 0;
        // The ends of the pieces inside the body; pieces running along a
        // flat face (on its boundary all the way) are skipped.
        double best = std::numeric_limits<double>::infinity();
        vgx::CVec3d bestPoint;
        bool crossing = false;
        for (int i = 0; i < pieces->EdgeCount(); ++i) {
            const vgx::CRefPtr<vgx::CCurve3d> c = pieces->GetEdge(i)->Curve();
            if (c->Length() < 1e-6)
                continue; // a tangential touch
            const vgx::CVec3d mid = c->GetPoint((c->StartT() + c->EndT()) / 2);
            // The midpoint stands for the whole piece, because the ends of a piece normally lie on
            // the boundary anyway and could not tell a crossing from a run along a face.
            BRepClass3d_SolidClassifier classify(solid, gp_Pnt(mid.x, mid.y, mid.z), 1e-6);
            if (classify.State() == TopAbs_ON)
                continue; // along a face, not through the body
            crossing = true;
            for (const vgx::CVec3d &p : {c->StartPoint(), c->EndPoint()}) {
                const double d = (p - reference).Length();
                if (d < best) {
                    best = d;
                    bestPoint = p;
                }
            }
        }
        if (!crossing)
            return 0;
        const double old = (nearest - reference).Length();
        // Asking for a gain of more than 0.001 keeps rounding differences from moving the point.
        if (best < old - 0.001) {
            nearest = bestPoint;
            return old - best;
        }
        return 0;
    } catch (const Standard_Failure &) {
        return 0;
    }
}

bool planesOpposite(const vgx::CPlaneCoef &a, const vgx::CPlaneCoef &b, double tolerance)
{
    constexpr double angularTolerance = 1e-6;
    return (a.Normal() + b.Normal()).Length() < angularTolerance && std::fabs(a.d - b.d) <= tolerance;
}

// Extends box by the geometry's own box after applying matrix. Null geometry, an unsupported type
// or an invalid box leaves it unchanged.
void growBoundingBox(const vgx::CGeometry *geometry, const vgx::CMatrix4d &matrix, vgx::CBox3d &box)
{
    if (!geometry)
        return;
    const int type = geometry->GetType();
    if (!isSolidKind(type) && type != vgx::GEOM_TINY_POLYHEDRON)
        return;
    vgx::CBox3d own;
    if (!geometry->GetBoundingBox(own) || !own.IsValid())
        return;
    box.AddBox(matrix.IsIdentity() ? own : own.Transformed(matrix));
}

// Finds the lines where body cuts through one face. The face becomes a shell, body is subtracted
// from it, and the edges of the remainder that are not on the face's outline are appended to
// segments as straight lines between their ends. A bad face or vertex index, or a failed
// subtraction, adds nothing.
void faceCutOutline(const vgx::CPolyhedronBody &polyhedron, size_t face, const vgx::CBody *body,
                    std::vector<vgx::CRefPtr<vgx::CCurve3d>> &segments)
{
    if (face >= polyhedron.Faces().size() || !body)
        return;
    const auto &vs = polyhedron.Vertices();
    const auto &f = polyhedron.Faces()[face];
    std::vector<vgx::CVec3d> outline;
    for (uint32_t i : f) {
        if (i >= vs.size())
            return;
        outline.push_back(vs[i]);
    }
    // outline holds just this face's corners, so they are renumbered from 0: a face of vertices 7,
    // 9 and 12 becomes 0, 1, 2.
    const vgx::CFacetedBody single(outline, {[&] {
                                       std::vector<uint32_t> idx(outline.size());
                                       for (size_t i = 0; i < idx.size(); ++i)
                                           idx[i] = uint32_t(i);
                                       return idx;
                                   }()});
    vgx::CRefPtr<vgx::CBody> shell(single.CreateBrepBody());
    if (!shell)
        return;
    // A separate operator keeps the 0.1 epsilon from staying behind in the shared one.
    vgx::CBooleanOperate op(true, false, true, true);
    op.SetDistEpsilon(0.1);
    vgx::CRefPtr<vgx::CBody> rest(op.Subtract(shell.get(), body));
    const auto *cut = dynamic_cast<const vgx::CBrepBody *>(rest.get());
    if (!cut)
        return;
    // An edge of the face itself lies on its outline: marked and left out.
    const auto onOutline = [&](const vgx::CVec3d &p) {
        for (size_t i = 0; i < outline.size(); ++i) {
            const vgx::CLine3d side(outline[i], outline[(i + 1) % outline.size()]);
            double t = 0;
            const vgx::CVec3d q = side.Project(p, &t);
            // t runs from 0 to 1 along the side, and the small slack keeps the corners themselves.
            // Without the range test, points on the side's extension would count as outline.
            if (t >= -1e-9 && t <= 1 + 1e-9 && (q - p).Length() <= 0.1)
                return true;
        }
        return false;
    };
    for (int i = 0; i < cut->EdgeCount(); ++i) {
        const vgx::CRefPtr<vgx::CCurve3d> c = cut->GetEdge(i)->Curve();
        // The ends alone do not decide: a cut from one side of the face to another has both ends
        // on the outline, and only its midpoint lies off it.
        const bool faceEdge = onOutline(c->StartPoint()) && onOutline(c->EndPoint()) &&
                              onOutline(c->GetPoint((c->StartT() + c->EndT()) / 2));
        if (faceEdge)
            continue; // an "Edge" of the face itself
        segments.push_back(vgx::CRefPtr<vgx::CCurve3d>(new vgx::CLine3d(c->StartPoint(), c->EndPoint())));
    }
}

bool faceLiesOnPlane(const vgx::CPlaneCoef &plane, const vgx::CPolyhedronBody &polyhedron, size_t face,
                     double tolerance)
{
    if (face >= polyhedron.Faces().size())
        return false;
    const vgx::CFacetedBody faceted(polyhedron.Vertices(), polyhedron.Faces());
    const vgx::CVec3d n = faceted.FaceNormal(face);
    // The face must look the same way as the plane. One that is turned away, perpendicular or
    // without a usable normal is refused.
    if (!(n.Dot(plane.Normal()) > 0))
        return false;
    const auto &vs = polyhedron.Vertices();
    std::vector<vgx::CVec3d> distinct;
    for (uint32_t i : polyhedron.Faces()[face]) {
        if (i >= vs.size())
            return false;
        const vgx::CVec3d &p = vs[i];
        // Vertices within 2^-52 mm of each other count once.
        if (std::any_of(distinct.begin(), distinct.end(),
                        [&](const vgx::CVec3d &q) { return (q - p).SquaredLength() <= std::ldexp(1.0, -104); }))
            continue;
        distinct.push_back(p);
    }
    for (const vgx::CVec3d &p : distinct) {
        double d = std::fabs(plane.Distance(p));
        // A vertex fails only when its distance exceeds both tolerance and 1.5. With a tolerance
        // of 0.5 a distance of 1.2 still passes; with a tolerance of 2 so does 1.8.
        if (d <= tolerance)
            d = 0;
        if (d > 1.5)
            return false;
    }
    return true;
}

} // namespace GlobalUtils
