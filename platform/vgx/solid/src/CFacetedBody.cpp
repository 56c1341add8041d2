/*
 * Converts bodies between exact B-rep shapes and lists of vertices with indexed faces.
 * FacetedFromShape keeps a simple planar face as one polygon and takes triangles from a mesh for
 * the others, while CFacetedBody::CreateBrepBody goes the other way through ShapeOfPolygons.
 * ShapeOf is the common entry that brings the supported body types to a TopoDS_Shape, using those
 * conversions where a body holds no shape itself. Face winding carries the outward direction
 * throughout, so the conversions take care to preserve it.
 */
#include <vgx/CBrepBody.h>
#include <vgx/CConvexPolyhedron.h>
#include <vgx/CFacetedBody.h>
#include <vgx/CTinyPolyhedronBody.h>

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeSolid.hxx>
#include <BRepBuilderAPI_Sewing.hxx>
#include <BRepClass3d_SolidClassifier.hxx>
#include <BRepGProp_Face.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepTools.hxx>
#include <BRepTools_WireExplorer.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Poly_Triangulation.hxx>
#include <Standard_Failure.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Shell.hxx>

#include <algorithm>
#include <cmath>

namespace vgx {

// Sums Newell terms over the edges, which also works for concave polygons. For the unit square
// (0,0,0), (1,0,0), (1,1,0), (0,1,0) only the third edge adds to z, (1 - 0) * (1 + 1) = 2, twice
// the area, and the result is (0,0,1). A bad index or a face of almost no area gives the zero
// vector, which callers must test for.
CVec3d CFacetedBody::FaceNormal(size_t face) const
{
    const auto &vs = Vertices();
    const auto &f = Faces()[face];
    CVec3d n(0, 0, 0);
    for (size_t i = 0; i < f.size(); ++i) {
        if (f[i] >= vs.size() || f[(i + 1) % f.size()] >= vs.size())
            return {0, 0, 0};
        const CVec3d &p = vs[f[i]], &q = vs[f[(i + 1) % f.size()]];
        n.x += (p.y - q.y) * (p.z + q.z);
        n.y += (p.z - q.z) * (p.x + q.x);
        n.z += (p.x - q.x) * (p.y + q.y);
    }
    const double l = n.Length();
    return l > 1e-12 ? n / l : CVec3d(0, 0, 0);
}

CBody *CFacetedBody::CreateBrepBody() const
{
    std::vector<std::vector<CVec3d>> polygons;
    const auto &vs = Vertices();
    for (const auto &f : Faces()) {
        std::vector<CVec3d> poly;
        for (uint32_t i : f) {
            if (i >= vs.size()) {
                // One bad index discards the whole polygon: the cleared list fails the size check
                // below, so no face is built from part of its corners.
                poly.clear();
                break;
            }
            poly.push_back(vs[i]);
        }
        if (poly.size() >= 3)
            polygons.push_back(std::move(poly));
    }
    const TopoDS_Shape shape = ShapeOfPolygons(polygons);
    return shape.IsNull() ? nullptr : new CBrepBody(shape);
}

namespace {

// Outer polygon of a planar face bounded by straight edges only, counter-
// clockwise about its outward normal; false for any other face.
bool planarPolygon(const TopoDS_Face &face, std::vector<CVec3d> &points)
{
    BRepAdaptor_Surface surface(face, false);
    if (surface.GetType() != GeomAbs_Plane)
        return false;
    int wires = 0;
    for (TopExp_Explorer w(face, TopAbs_WIRE); w.More(); w.Next())
        ++wires;
    // A face with a hole has a second wire, which a single list of points cannot express, so it is
    // left to the mesh.
    if (wires != 1)
        return false;
    const TopoDS_Wire wire = BRepTools::OuterWire(face);
    // The wire explorer follows the edges in connected order, and CurrentVertex is where the
    // current edge joins the previous one, so each corner is added once.
    for (BRepTools_WireExplorer e(wire, face); e.More(); e.Next()) {
        BRepAdaptor_Curve c(e.Current());
        if (c.GetType() != GeomAbs_Line)
            return false;
        const gp_Pnt p = BRep_Tool::Pnt(e.CurrentVertex());
        points.emplace_back(p.X(), p.Y(), p.Z());
    }
    if (points.size() < 3)
        return false;
    // Newell normal against the face's outward normal.
    CVec3d n(0, 0, 0);
    // The sum stays unnormalised because only the sign of its dot product with the face normal is
    // used.
    for (size_t i = 0; i < points.size(); ++i) {
        const CVec3d &p = points[i], &q = points[(i + 1) % points.size()];
        n.x += (p.y - q.y) * (p.z + q.z);
        n.y += (p.z - q.z) * (p.x + q.x);
        n.z += (p.x - q.x) * (p.y + q.y);
    }
    BRepGProp_Face prop(face);
    double u0, u1, v0, v1;
    prop.Bounds(u0, u1, v0, v1);
    gp_Pnt mid;
    gp_Vec normal;
    // This normal takes the face's orientation into account, and on a plane any parameter will do,
    // so the middle of the bounds is enough.
    prop.Normal((u0 + u1) / 2, (v0 + v1) / 2, mid, normal);
    if (n.x * normal.X() + n.y * normal.Y() + n.z * normal.Z() < 0)
        std::reverse(points.begin(), points.end());
    return true;
}

} // namespace

// Builds the face list with separate vertices for each face, so a cube gives 24 vertices and not
// 8. Returns null for a null shape, when no face could be converted, or when the kernel throws.
CFacetedBody *FacetedFromShape(const TopoDS_Shape &shape)
{
    if (shape.IsNull())
        return nullptr;
    try {
        std::vector<CVec3d> vs;
        std::vector<std::vector<uint32_t>> fs;
        bool meshed = false;
        for (TopExp_Explorer e(shape, TopAbs_FACE); e.More(); e.Next()) {
            const TopoDS_Face face = TopoDS::Face(e.Current());
            // Must be fresh for each face, because planarPolygon can return false after it has
            // already added some points.
            std::vector<CVec3d> points;
            if (planarPolygon(face, points)) {
                std::vector<uint32_t> f;
                for (const CVec3d &p : points) {
                    f.push_back(uint32_t(vs.size()));
                    vs.push_back(p);
                }
                fs.push_back(std::move(f));
                continue;
            }
            // Meshing waits for the first face that needs it and then covers the whole shape once,
            // so purely planar shapes skip it and neighbouring curved faces share the same points
            // along their common edges.
            if (!meshed) {
                BRepMesh_IncrementalMesh(shape, 0.1, false, 0.031415926535897934, false);
                meshed = true;
            }
            TopLoc_Location loc;
            const Handle(Poly_Triangulation) tri = BRep_Tool::Triangulation(face, loc);
            if (tri.IsNull())
                continue;
            const uint32_t base = uint32_t(vs.size());
            for (int i = 1; i <= tri->NbNodes(); ++i) {
                // Mesh nodes are stored in the face's local frame, so the location has to be
                // applied to put them in place.
                const gp_Pnt p = tri->Node(i).Transformed(loc.Transformation());
                vs.emplace_back(p.X(), p.Y(), p.Z());
            }
            // Triangles wind after the underlying surface, not the face; swapping two corners of a
            // reversed face turns them outward again.
            const bool reversed = face.Orientation() == TopAbs_REVERSED;
            for (int i = 1; i <= tri->NbTriangles(); ++i) {
                int n1, n2, n3;
                tri->Triangle(i).Get(n1, n2, n3);
                if (reversed)
                    std::swap(n2, n3);
                // Node numbers start at 1 within each face: with base = 8, node 1 becomes vertex
                // 8.
                fs.push_back({base + uint32_t(n1 - 1), base + uint32_t(n2 - 1), base + uint32_t(n3 - 1)});
            }
        }
        if (fs.empty())
            return nullptr;
        return new CFacetedBody(std::move(vs), std::move(fs));
    } catch (const Standard_Failure &) {
        return nullptr;
    }
}

CBody *CSolidBody::CreateBrepBody() const
{
    const TopoDS_Shape shape = GetBrep();
    return shape.IsNull() ? nullptr : new CBrepBody(shape);
}

CBody *CSolidBody::CreatePolyhedronBody() const
{
    if (const auto *brep = dynamic_cast<const CBrepBody *>(this))
        return FacetedFromShape(brep->Shape());
    return FacetedFromShape(GetBrep());
}

// Returns a null shape for a null body or a type not handled here. The temporary bodies made for
// the last two cases are released on return, while the shape keeps its own hold on the geometry.
// The recursion ends after one step, since CreateBrepBody yields a CBrepBody.
TopoDS_Shape ShapeOf(const CBody *body)
{
    if (!body)
        return {};
    if (const auto *brep = dynamic_cast<const CBrepBody *>(body))
        return brep->Shape();
    if (const auto *solid = dynamic_cast<const CSolidBody *>(body))
        return solid->GetBrep();
    if (const auto *mesh = dynamic_cast<const CTinyPolyhedronBody *>(body)) {
        CRefPtr<CSolidBody> s(mesh->CreatePolyhedronBody());
        return s ? s->GetBrep() : TopoDS_Shape();
    }
    if (const auto *faceted = dynamic_cast<const CFacetedBody *>(body)) {
        CRefPtr<CBody> b(faceted->CreateBrepBody());
        return b ? ShapeOf(b.get()) : TopoDS_Shape();
    }
    return {};
}

} // namespace vgx
