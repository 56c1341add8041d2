/*
 * Holds a triangle mesh whose placement lives in the vertices themselves, and turns it into a
 * B-rep solid on request. The conversion makes one kernel face per usable triangle, sews the faces
 * into a shell, closes that into a solid, turns it outwards if needed and merges coplanar faces.
 * Each stage needs the result of the one before, and a failure gives null.
 */
#include <vgx/CBrepBody.h>
#include <vgx/CTinyPolyhedronBody.h>

#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeSolid.hxx>
#include <BRepBuilderAPI_Sewing.hxx>
#include <BRepClass3d_SolidClassifier.hxx>
#include <ShapeUpgrade_UnifySameDomain.hxx>
#include <Standard_Failure.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>

namespace vgx {

bool CTinyPolyhedronBody::Transform(const CMatrix4d &m)
{
    for (auto &v : m_vertices) {
        // Computed in double but stored back as float, so repeated transforms accumulate rounding.
        const CVec3d p = m.TransformPoint(CVec3d(v[0], v[1], v[2]));
        v = {float(p.x), float(p.y), float(p.z)};
    }
    return true;
}

bool CTinyPolyhedronBody::GetBoundingBox(CBox3d &box, bool) const
{
    // Takes in vertices that no triangle uses as well.
    for (const auto &v : m_vertices)
        box.AddPoint(CVec3d(v[0], v[1], v[2]));
    return !m_vertices.empty();
}

CSolidBody *CTinyPolyhedronBody::CreatePolyhedronBody() const
{
    try {
        BRepBuilderAPI_Sewing sewing(1e-3);
        int faces = 0;
        for (const auto &t : m_triangles) {
            // Checked before any vertex is read; one bad index rejects the whole mesh, while a
            // degenerate triangle is merely left out.
            if (t[0] >= m_vertices.size() || t[1] >= m_vertices.size() || t[2] >= m_vertices.size())
                return nullptr;
            gp_Pnt p[3];
            for (int k = 0; k < 3; ++k) {
                const auto &v = m_vertices[t[k]];
                p[k] = gp_Pnt(v[0], v[1], v[2]);
            }
            if (p[0].Distance(p[1]) < 1e-6 || p[1].Distance(p[2]) < 1e-6 || p[0].Distance(p[2]) < 1e-6)
                continue;
            BRepBuilderAPI_MakePolygon poly(p[0], p[1], p[2], true);
            if (!poly.IsDone())
                continue;
            BRepBuilderAPI_MakeFace face(poly.Wire(), true);
            if (!face.IsDone())
                continue;
            sewing.Add(face.Face());
            ++faces;
        }
        // A tetrahedron, with four faces, is the smallest closed body of flat triangles.
        if (faces < 4)
            return nullptr;
        sewing.Perform();
        TopExp_Explorer shells(sewing.SewedShape(), TopAbs_SHELL);
        if (!shells.More())
            return nullptr;
        BRepBuilderAPI_MakeSolid makeSolid(TopoDS::Shell(shells.Current()));
        if (!makeSolid.IsDone())
            return nullptr;
        TopoDS_Solid solid = makeSolid.Solid();
        // A shell sewn inside out encloses the outside: turn it round.
        BRepClass3d_SolidClassifier classify(solid);
        classify.PerformInfinitePoint(1e-6);
        if (classify.State() == TopAbs_IN)
            solid.Reverse();
        // Merges edges and faces but does not concatenate B-splines: a cube of 12 triangles comes
        // out with 6 faces.
        ShapeUpgrade_UnifySameDomain unify(solid, true, true, false);
        unify.Build();
        return new CBrepBody(unify.Shape());
    } catch (const Standard_Failure &) {
        return nullptr;
    }
}

} // namespace vgx
