#pragma once
#include <vgx/CBody.h>
#include <vgx/CVec3.h>

namespace vgx {

// Closed cylinder between two axis points with a radius; meshed with its
// side and both caps, the two rims as lines.
class CCylinderBody : public CBody {
public:
    CCylinderBody() = default;
    CCylinderBody(const CVec3d &bottom, const CVec3d &top, double radius) : m_bottom(bottom), m_top(top), m_radius(radius) {}

    const CVec3d &Bottom() const { return m_bottom; }
    const CVec3d &Top() const { return m_top; }
    double Radius() const { return m_radius; }

    int GetType() const override { return GEOM_CYLINDER; }
    CGeometry *Clone() const override { return new CCylinderBody(*this); }
    bool SerializeNormal(XDbArchive &ar) override;
    bool Transform(const CMatrix4d &m) override;
    bool GetBoundingBox(CBox3d &box, bool exact = true) const override;
    bool Tessellate(const CMeshParameter &param, CMeshBuffers &out) const override;

private:
    CVec3d m_bottom{0, 0, -0.5}, m_top{0, 0, 0.5};
    double m_radius = 0.5;
    // An affine transform may turn the circle into an ellipse: its two
    // in-plane half axes are kept.
    CVec3d m_axisU{0, 0, 0}, m_axisV{0, 0, 0};
    void halfAxes(CVec3d &u, CVec3d &v) const;
};

} // namespace vgx
