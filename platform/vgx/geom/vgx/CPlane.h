#pragma once
#include <vgx/CGeometry.h>
#include <vgx/CVec2.h>
#include <vgx/CVec3.h>

namespace vgx {

// Plane patch: origin + u * U + v * V for u and v in their ranges. Meshed
// as one quad facing U x V.
class CPlane : public CGeometry {
public:
    CPlane() = default;
    CPlane(const CVec3d &origin, const CVec3d &uDir, const CVec3d &vDir, const CVec2d &uRange = {0, 1},
           const CVec2d &vRange = {0, 1})
        : m_origin(origin), m_u(uDir), m_v(vDir), m_uRange(uRange), m_vRange(vRange) {}

    void SetRange(const CVec2d &uRange, const CVec2d &vRange) { m_uRange = uRange; m_vRange = vRange; }
    CVec3d PointAt(double u, double v) const { return m_origin + m_u * u + m_v * v; }
    CVec3d Normal() const { return m_u.Cross(m_v).Normalized(); }
    const CVec3d &Origin() const { return m_origin; }

    int GetType() const override { return GEOM_PLANE; }
    CGeometry *Clone() const override { return new CPlane(*this); }
    bool SerializeNormal(XDbArchive &ar) override;
    bool Transform(const CMatrix4d &m) override;
    bool GetBoundingBox(CBox3d &box, bool exact = true) const override;
    bool Tessellate(const CMeshParameter &param, CMeshBuffers &out) const override;

private:
    CVec3d m_origin, m_u{1, 0, 0}, m_v{0, 1, 0};
    CVec2d m_uRange{0, 1}, m_vRange{0, 1};
};

} // namespace vgx
