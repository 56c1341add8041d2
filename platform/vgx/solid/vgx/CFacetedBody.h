#pragma once
#include <vgx/CPolyhedronBody.h>

#include <TopoDS_Shape.hxx>

namespace vgx {

class CBrepBody;

// A polyhedron of planar polygon faces that can rebuild a boundary
// representation of itself: a solid when its faces close, else the faces.
class CFacetedBody : public CPolyhedronBody {
public:
    using CPolyhedronBody::CPolyhedronBody;
    CGeometry *Clone() const override { return new CFacetedBody(*this); }
    CBody *CreateBrepBody() const override;
    CBody *CreatePolyhedronBody() const override { return static_cast<CBody *>(Clone()); }

    // Unit normal of a face (Newell), zero for a degenerate one.
    CVec3d FaceNormal(size_t face) const;
};

// The faceted form of a kernel shape: planar faces with straight edges as
// polygons, other faces meshed (0.1, pi/100); null for a shape without faces.
CFacetedBody *FacetedFromShape(const TopoDS_Shape &shape);

} // namespace vgx
