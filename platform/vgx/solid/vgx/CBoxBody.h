#pragma once
#include <vgx/CSolidBody.h>
#include <vgx/CVec3.h>

namespace vgx {

// Axis-aligned box from its lowest corner and its size.
class CBoxBody : public CSolidBody {
public:
    CBoxBody(const CVec3d &corner, const CVec3d &size) : m_corner(corner), m_size(size) {}
    int GetType() const override { return GEOM_BOX_BODY; }
    CGeometry *Clone() const override { return new CBoxBody(*this); }
    bool PlanProfile(std::vector<std::vector<CVec2d>> &loops, double lengthTolerance,
                     double angleTolerance) const override;
    // The placed corners' box, without building the shape.
    bool GetBoundingBox(CBox3d &box, bool exact = true) const override;

protected:
    TopoDS_Shape MakeShape() const override;

private:
    CVec3d m_corner, m_size;
};

} // namespace vgx
