/*
 * Handles convex solids with flat faces as plain vertex loops, so that clipping, volume and
 * separation need no general modelling kernel. FromShape reads a solid and refuses one that does
 * not fit; ToShape turns the loops back into a shape by way of ShapeOfPolygons. In between, faces
 * and planes run in parallel: entry k of one belongs to entry k of the other, loops run
 * counter-clockwise seen from outside, and a plane evaluates positive outside. Common depends on
 * this, since it clips one polyhedron by each plane of the other.
 */
#include <vgx/CConvexPolyhedron.h>

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepGProp_Face.hxx>
#include <BRepTools.hxx>
#include <BRepTools_WireExplorer.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Standard_Failure.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>
#include <TopoDS_Vertex.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Pln.hxx>

#include <algorithm>
#include <cmath>
#include <array>
#include <map>
#include <unordered_map>

namespace vgx {

namespace {

// How far from zero a plane's value may be for a point to count as on it; this is a length only
// when the plane's normal has unit length.
constexpr double kEps = 1e-7;

// Normal of a closed loop by Newell's sums, with twice the loop's area as its length: a
// counter-clockwise unit square in xy gives (0, 0, 2). It needs no choice of three corners, so
// collinear points do no harm.
CVec3d newell(const std::vector<CVec3d> &f)
{
    CVec3d n(0, 0, 0);
    for (size_t i = 0; i < f.size(); ++i) {
        const CVec3d &p = f[i], &q = f[(i + 1) % f.size()];
        n.x += (p.y - q.y) * (p.z + q.z);
        n.y += (p.z - q.z) * (p.x + q.x);
        n.z += (p.x - q.x) * (p.y + q.y);
    }
    return n;
}

} // namespace

double CConvexPolyhedron::Volume() const
{
    if (IsEmpty())
        return 0;
    // Each face is fanned into triangles that form tetrahedra with this corner. In a unit cube the
    // three faces touching it add nothing and the other three add 2 each, so 6 / 6 = 1.
    const CVec3d o = faces[0][0];
    double v = 0;
    for (const auto &f : faces)
        for (size_t i = 1; i + 1 < f.size(); ++i)
            v += (f[0] - o).Dot((f[i] - o).Cross(f[i + 1] - o));
    return std::fabs(v) / 6;
}

// Keeps the part where the plane evaluates to zero or less. Each face loop is cut on its own, the
// points met on the plane are collected, and these then form the face that closes the cut.
CConvexPolyhedron CConvexPolyhedron::Clipped(const CPlaneCoef &plane) const
{
    CConvexPolyhedron out;
    std::vector<CVec3d> onPlane;
    bool faceOnPlane = false;
    for (size_t k = 0; k < faces.size(); ++k) {
        const auto &f = faces[k];
        faceOnPlane |= std::all_of(f.begin(), f.end(), [&](const CVec3d &p) { return std::fabs(plane.Evaluate(p)) <= kEps; });
        std::vector<CVec3d> kept;
        for (size_t i = 0; i < f.size(); ++i) {
            const CVec3d &p = f[i], &q = f[(i + 1) % f.size()];
            const double dp = plane.Evaluate(p), dq = plane.Evaluate(q);
            if (dp <= kEps) {
                kept.push_back(p);
                if (dp >= -kEps)
                    onPlane.push_back(p);
            }
            // Both ends must be clearly off the plane; an end lying on it was already kept as a
            // vertex and would otherwise appear twice. With dp = -1 and dq = 3 the crossing is at
            // 1 / 4 of the edge.
            if ((dp < -kEps && dq > kEps) || (dp > kEps && dq < -kEps)) {
                const CVec3d x = p + (q - p) * (dp / (dp - dq));
                kept.push_back(x);
                onPlane.push_back(x);
            }
        }
        // Drops faces reduced to an edge, a point or a sliver; the face and its plane are added
        // together to keep the lists in step.
        if (kept.size() >= 3 && newell(kept).Length() > 1e-9) {
            out.faces.push_back(std::move(kept));
            out.planes.push_back(planes[k]);
        }
    }
    // With a face on the plane, a body on the kept side returns with its faces, while one on the
    // far side keeps just that face and so becomes empty. A single touching vertex can be listed
    // three times, once per face; it passes this test but is welded to one point below and makes
    // no cap.
    if ((out.faces.size() == faces.size() && onPlane.size() < 3) || faceOnPlane)
        return out.faces.size() < 4 ? CConvexPolyhedron() : out; // no new face: a face lies on the plane or it misses
    // The cap: the points on the plane, around their centre.
    const CVec3d n = plane.Normal().Normalized();
    std::vector<CVec3d> cap;
    // Neighbouring faces report the same cut point, so points closer than 1e-6 are merged.
    for (const CVec3d &p : onPlane)
        if (std::none_of(cap.begin(), cap.end(), [&](const CVec3d &q) { return (q - p).SquaredLength() < 1e-12; }))
            cap.push_back(p);
    if (cap.size() >= 3) {
        CVec3d c(0, 0, 0);
        for (const CVec3d &p : cap)
            c += p;
        c = c / double(cap.size());
        // u and w span the plane with w = n x u, so rising angles run counter-clockwise seen from
        // the tip of n, which is outside. Sorting by angle gives the true outline because the cut
        // of a convex body is convex.
        const CVec3d u = (cap[0] - c).Normalized(), w = n.Cross(u);
        std::sort(cap.begin(), cap.end(), [&](const CVec3d &a, const CVec3d &b) {
            return std::atan2((a - c).Dot(w), (a - c).Dot(u)) < std::atan2((b - c).Dot(w), (b - c).Dot(u));
        });
        if (newell(cap).Length() > 1e-9) {
            out.faces.push_back(std::move(cap));
            // d is divided by the same length as the normal, so the plane stays where it was and
            // becomes unit length.
            out.planes.push_back(CPlaneCoef(n.x, n.y, n.z, plane.d / plane.Normal().Length()));
        }
    }
    // No closed polyhedron has fewer than four faces. A body wholly beyond the plane also ends
    // here, with none.
    if (out.faces.size() < 4)
        return {};
    return out;
}

// A convex body is the common part of its face planes' inner sides, so clipping by each in turn
// leaves the overlap. Cubes spanning 0..1 and 0.5..1.5 in x leave 0.5..1.
CConvexPolyhedron CConvexPolyhedron::Common(const CConvexPolyhedron &other) const
{
    CConvexPolyhedron r = *this;
    for (const CPlaneCoef &p : other.planes) {
        r = r.Clipped(p);
        if (r.IsEmpty())
            return {};
    }
    return r;
}

// Separating-axis test: the largest gap over the face normals of both bodies and the cross
// products of their edges. Positive means apart, negative means overlapping by that depth along
// the best axis: x ranges 0..1 and 3..4 give 2, 0..1 and 0.75..2 give -0.25. For separated bodies
// it is a lower bound of the distance, which can be larger corner to corner.
double CConvexPolyhedron::SeparatingGap(const CConvexPolyhedron &other) const
{
    const auto range = [](const CConvexPolyhedron &s, const CVec3d &axis, double &lo, double &hi) {
        lo = 1e300;
        hi = -1e300;
        for (const auto &f : s.faces)
            for (const CVec3d &p : f) {
                const double d = p.Dot(axis);
                lo = std::min(lo, d);
                hi = std::max(hi, d);
            }
    };
    double best = -1e300;
    const auto test = [&](CVec3d axis) {
        const double l = axis.Length();
        // Parallel edges have no cross product and give no axis.
        if (l < 1e-9)
            return;
        axis = axis / l;
        double a0, a1, b0, b1;
        range(*this, axis, a0, a1);
        range(other, axis, b0, b1);
        // Both orders are tried, so the sign of the axis does not matter.
        best = std::max(best, std::max(b0 - a1, a0 - b1));
    };
    for (const CPlaneCoef &p : planes)
        test(p.Normal());
    for (const CPlaneCoef &p : other.planes)
        test(p.Normal());
    const auto directions = [](const CConvexPolyhedron &s) {
        std::vector<CVec3d> d;
        for (const auto &f : s.faces)
            for (size_t i = 0; i < f.size(); ++i) {
                const CVec3d e = (f[(i + 1) % f.size()] - f[i]).Normalized();
                // Parallel and opposite edges give the same axes, so one of each is enough: a box
                // has 3 directions, and two boxes need 9 cross products.
                if (std::none_of(d.begin(), d.end(), [&](const CVec3d &x) { return x.Cross(e).Length() < 1e-9; }))
                    d.push_back(e);
            }
        return d;
    };
    const auto da = directions(*this), db = directions(other);
    for (const CVec3d &a : da)
        for (const CVec3d &b : db)
            test(a.Cross(b));
    return best;
}

// Accepts exactly one solid with flat faces, straight edges and no holes in its faces. The output
// is filled along the way, so it is meaningful only after true.
bool CConvexPolyhedron::FromShape(const TopoDS_Shape &shape, CConvexPolyhedron &out)
{
    out = {};
    if (shape.IsNull())
        return false;
    try {
        int solids = 0;
        for (TopExp_Explorer e(shape, TopAbs_SOLID); e.More(); e.Next())
            ++solids;
        if (solids != 1)
            return false;
        for (TopExp_Explorer e(shape, TopAbs_FACE); e.More(); e.Next()) {
            const TopoDS_Face face = TopoDS::Face(e.Current());
            if (BRepAdaptor_Surface(face, false).GetType() != GeomAbs_Plane)
                return false;
            int wires = 0;
            for (TopExp_Explorer w(face, TopAbs_WIRE); w.More(); w.Next())
                ++wires;
            if (wires != 1)
                return false;
            std::vector<CVec3d> points;
            for (BRepTools_WireExplorer w(BRepTools::OuterWire(face), face); w.More(); w.Next()) {
                if (BRepAdaptor_Curve(w.Current()).GetType() != GeomAbs_Line)
                    return false;
                const gp_Pnt p = BRep_Tool::Pnt(w.CurrentVertex());
                points.emplace_back(p.X(), p.Y(), p.Z());
            }
            if (points.size() < 3)
                return false;
            CVec3d n = newell(points);
            // This normal takes the face's orientation in the solid into account. Where the loop
            // disagrees, points and normal are turned together so that both face outward.
            BRepGProp_Face prop(face);
            double u0, u1, v0, v1;
            prop.Bounds(u0, u1, v0, v1);
            gp_Pnt mid;
            gp_Vec normal;
            prop.Normal((u0 + u1) / 2, (v0 + v1) / 2, mid, normal);
            if (n.x * normal.X() + n.y * normal.Y() + n.z * normal.Z() < 0) {
                std::reverse(points.begin(), points.end());
                n = -n;
            }
            const double l = n.Length();
            if (l < 1e-12)
                return false;
            out.planes.push_back(CPlaneCoef::FromPointNormal(points[0], n / l));
            out.faces.push_back(std::move(points));
        }
        // Convex: no vertex outside any face plane.
        for (const CPlaneCoef &p : out.planes)
            for (const auto &f : out.faces)
                for (const CVec3d &v : f)
                    if (p.Evaluate(v) > 1e-6)
                        return false;
        return !out.IsEmpty();
    } catch (const Standard_Failure &) {
        return false;
    }
}

TopoDS_Shape CConvexPolyhedron::ToShape() const
{
    return ShapeOfPolygons(faces);
}

// Builds a solid when the polygons close up, otherwise a compound of the faces. Vertices and edges
// are shared between neighbours, since equal coordinates alone would not connect the faces.
TopoDS_Shape ShapeOfPolygons(const std::vector<std::vector<CVec3d>> &polygons)
{
    try {
        // Weld the vertices.
        std::vector<CVec3d> points;
        std::map<std::array<long long, 3>, int> index;
        // Points that round to the same 1e-6 step become one vertex: x = 1 and x = 1.0000004 both
        // give 1000000.
        const auto key = [](const CVec3d &p) {
            return std::array<long long, 3>{std::llround(p.x * 1e6), std::llround(p.y * 1e6), std::llround(p.z * 1e6)};
        };
        std::vector<std::vector<int>> faces;
        for (const auto &poly : polygons) {
            std::vector<int> f;
            for (const CVec3d &p : poly) {
                const auto k = key(p);
                auto it = index.find(k);
                if (it == index.end()) {
                    it = index.emplace(k, int(points.size())).first;
                    points.push_back(p);
                }
                // Welding can make neighbours in a loop equal, and an edge needs two different
                // vertices.
                if (f.empty() || f.back() != it->second)
                    f.push_back(it->second);
            }
            while (f.size() > 1 && f.front() == f.back())
                f.pop_back();
            if (f.size() >= 3)
                faces.push_back(std::move(f));
        }
        std::vector<TopoDS_Vertex> vertices;
        for (const CVec3d &p : points)
            vertices.push_back(BRepBuilderAPI_MakeVertex(gp_Pnt(p.x, p.y, p.z)).Vertex());
        std::map<std::pair<int, int>, std::pair<TopoDS_Edge, int>> edges;
        BRep_Builder builder;
        TopoDS_Shell shell;
        builder.MakeShell(shell);
        int made = 0;
        for (const auto &f : faces) {
            BRepBuilderAPI_MakeWire wire;
            for (size_t i = 0; i < f.size(); ++i) {
                const int a = f[i], b = f[(i + 1) % f.size()];
                // The lower index comes first, so both faces along an edge find the same entry.
                // minmax returns references, so a and b must stay named variables while k is used.
                const auto k = std::minmax(a, b);
                auto it = edges.find(k);
                if (it == edges.end())
                    it = edges.emplace(k, std::make_pair(BRepBuilderAPI_MakeEdge(vertices[k.first], vertices[k.second]).Edge(), 0))
                             .first;
                ++it->second.second;
                // The stored edge runs from the lower to the higher index; a face passing it the
                // other way takes it reversed.
                wire.Add(a == k.first ? it->second.first : TopoDS::Edge(it->second.first.Reversed()));
            }
            if (!wire.IsDone())
                continue;
            std::vector<CVec3d> poly;
            for (int i : f)
                poly.push_back(points[size_t(i)]);
            // The face's normal follows the winding of the polygon, so outward loops give outward
            // faces.
            const CVec3d n = newell(poly).Normalized();
            const gp_Pln plane(gp_Pnt(poly[0].x, poly[0].y, poly[0].z), gp_Dir(n.x, n.y, n.z));
            BRepBuilderAPI_MakeFace face(plane, wire.Wire(), true);
            if (!face.IsDone())
                continue;
            builder.Add(shell, face.Face());
            ++made;
        }
        if (made == 0)
            return {};
        // In a closed surface each edge borders exactly two faces; a count of 1 marks an open rim,
        // and more than 2 a place where several sheets meet.
        const bool closed = std::all_of(edges.begin(), edges.end(), [](const auto &e) { return e.second.second == 2; });
        if (!closed) {
            TopoDS_Compound compound;
            builder.MakeCompound(compound);
            for (TopExp_Explorer e(shell, TopAbs_FACE); e.More(); e.Next())
                builder.Add(compound, e.Current());
            return compound;
        }
        shell.Closed(true);
        TopoDS_Solid solid;
        builder.MakeSolid(solid);
        builder.Add(solid, shell);
        return solid;
    } catch (const Standard_Failure &) {
        return {};
    }
}

} // namespace vgx
