#pragma once
#include <vgx/CPlaneCoef.h>
#include <vgx/CVec3.h>

#include <TopoDS_Shape.hxx>

#include <vector>

namespace vgx {

// A convex solid bounded by planar polygons (counter-clockwise seen from
// outside), with the outward unit plane of each face. Booleans and the
// position test of such solids need no general fuse: the common part is
// the one solid clipped by the other's planes.
struct CConvexPolyhedron {
    std::vector<std::vector<CVec3d>> faces;
    std::vector<CPlaneCoef> planes;

    bool IsEmpty() const { return faces.size() < 4; }
    double Volume() const;
    // The part on the plane's non-positive side.
    CConvexPolyhedron Clipped(const CPlaneCoef &plane) const;
    // The common part of two convex solids.
    CConvexPolyhedron Common(const CConvexPolyhedron &other) const;
    // The largest gap between the two along the face normals and the
    // crossings of their edge directions (at most their distance; above 0
    // only when they are apart).
    double SeparatingGap(const CConvexPolyhedron &other) const;
    // A closed solid shape of the faces (shared vertices and edges).
    TopoDS_Shape ToShape() const;

    // The convex form of a shape: false unless it is one solid of planar
    // faces with straight edges and no vertex lies outside a face plane.
    static bool FromShape(const TopoDS_Shape &shape, CConvexPolyhedron &out);
};

// A shape of planar polygons (vertices within 1e-6 welded, edges shared):
// a solid when every edge joins two faces, else the faces. Null when no
// polygon makes a face.
TopoDS_Shape ShapeOfPolygons(const std::vector<std::vector<CVec3d>> &polygons);

} // namespace vgx
