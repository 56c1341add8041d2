#pragma once
#include <vgx/CSolidBody.h>
#include <vgx/CVec3.h>

namespace vgx {

// Upright round solid from the centre of its base, its radius and height.
class CCylinderSolid : public CSolidBody {
public:
    CCylinderSolid(const CVec3d &baseCentre, double radius, double height)
        : m_base(baseCentre), m_radius(radius), m_height(height) {}
    int GetType() const override { return GEOM_CYLINDER_SOLID; }
    CGeometry *Clone() const override { return new CCylinderSolid(*this); }
    bool PlanProfile(std::vector<std::vector<CVec2d>> &loops, double lengthTolerance,
                     double angleTolerance) const override;

protected:
    TopoDS_Shape MakeShape() const override;

private:
    CVec3d m_base;
    double m_radius, m_height;
};

} // namespace vgx
