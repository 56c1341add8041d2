#pragma once
#include <vgx/CBody.h>
#include <vgx/CMatrix4.h>
#include <vgx/CRefPtr.h>
#include <vgx/CVec2.h>

#include <TopoDS_Shape.hxx>

#include <vector>

namespace vgx {

// Kind codes of the solid bodies (see the layer's README).
enum EnSolidGeometryType {
    GEOM_EXTRUSION_BODY = 1308,
    GEOM_BOX_BODY = 1401,
    GEOM_CYLINDER_SOLID = 1403,
    GEOM_BREP_BODY = 1505,
    GEOM_TINY_POLYHEDRON = 1506,
};

// Kind asked of a body that has a boundary representation.
constexpr int BODY_KIND_BREP = 4127;

// A solid with a boundary representation: its defining data in its own
// frame and a placement (row-vector matrix) applied on top.
class CSolidBody : public CBody {
public:
    // A body of its own (a copy) that the caller may transform.
    CRefPtr<CSolidBody> Body() const;
    bool IsKindOf(int kind) const { return kind == BODY_KIND_BREP; }
    // The placed boundary representation.
    TopoDS_Shape GetBrep() const;
    const CMatrix4d &Placement() const { return m_placement; }

    bool Transform(const CMatrix4d &m) override;
    // A B-rep body of the placed shape, and a faceted polyhedron of it
    // (planar faces with straight edges as polygons, others meshed).
    CBody *CreateBrepBody() const override;
    CBody *CreatePolyhedronBody() const override;
    bool GetBoundingBox(CBox3d &box, bool exact = true) const override;

    // Upright prisms (boxes, upright round solids, extruded profiles) give
    // the loops of their plan profile in their own frame, curves divided as
    // the mesher would divide them; false for other bodies.
    virtual bool PlanProfile(std::vector<std::vector<CVec2d>> &loops, double lengthTolerance,
                             double angleTolerance) const;

protected:
    ~CSolidBody() override = default;
    // The shape in the body's own frame.
    virtual TopoDS_Shape MakeShape() const = 0;

private:
    CMatrix4d m_placement;
};

// Segments a curve of that sweep and radius is divided into: chords within
// the length tolerance and turning at most the angle tolerance.
int CurveSegments(double sweep, double radius, double lengthTolerance, double angleTolerance);

// The kernel shape of a body: solids as placed, meshes and polyhedra
// through their solid form; null for other kinds or when that fails.
TopoDS_Shape ShapeOf(const CBody *body);

// The shape moved by a row-vector matrix (a general affine map when the
// matrix is not a rigid motion with uniform scale).
TopoDS_Shape TransformShape(const TopoDS_Shape &shape, const CMatrix4d &m);

} // namespace vgx
