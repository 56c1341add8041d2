#pragma once
#include <vgx/CPolygon.h>
#include <vgx/CSolidBody.h>

namespace vgx {

// A plane profile (outer loops and holes, lines and arcs) at a base
// height, extruded upwards.
class CExtrusionBody : public CSolidBody {
public:
    CExtrusionBody(CPolygon *profile, double baseZ, double height)
        : m_profile(profile), m_baseZ(baseZ), m_height(height) {}
    int GetType() const override { return GEOM_EXTRUSION_BODY; }
    CGeometry *Clone() const override { return new CExtrusionBody(*this); }
    bool PlanProfile(std::vector<std::vector<CVec2d>> &loops, double lengthTolerance,
                     double angleTolerance) const override;

protected:
    TopoDS_Shape MakeShape() const override;

private:
    CRefPtr<CPolygon> m_profile;
    double m_baseZ, m_height;
};

} // namespace vgx
