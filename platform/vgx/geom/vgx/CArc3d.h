#pragma once
#include <vgx/CGeometry.h>
#include <vgx/CVec2.h>
#include <vgx/CVec3.h>

namespace vgx {

// Circular arc through three points (start, a point on it, end). The
// parameter is the angle in radians from the start, over Range().
// Collinear points give a degenerate arc that runs as the straight segment.
class CArc3d : public CGeometry {
public:
    CArc3d() = default;
    CArc3d(const CVec3d &start, const CVec3d &mid, const CVec3d &end) { Set(start, mid, end); }
    // Arc about a centre from a start point, turning by sweep radians about
    // the normal (right-handed).
    static CArc3d FromCenter(const CVec3d &centre, const CVec3d &normal, const CVec3d &start, double sweep);

    void Set(const CVec3d &start, const CVec3d &mid, const CVec3d &end);
    bool IsDegenerate() const { return m_degenerate; }
    const CVec3d &Center() const { return m_centre; }
    const CVec3d &Normal() const { return m_normal; }
    double Radius() const { return m_radius; }
    // [0, sweep].
    CVec2d Range() const { return {0.0, m_sweep}; }
    double Length() const;
    CVec3d GetPoint(double t) const;
    CVec3d StartPoint() const { return GetPoint(0); }
    CVec3d EndPoint() const { return GetPoint(m_sweep); }

    int GetType() const override { return GEOM_ARC3D; }
    CGeometry *Clone() const override { return new CArc3d(*this); }
    bool SerializeNormal(XDbArchive &ar) override;
    bool Transform(const CMatrix4d &m) override;
    bool GetBoundingBox(CBox3d &box, bool exact = true) const override;
    bool Tessellate(const CMeshParameter &param, CMeshBuffers &out) const override;

private:
    CVec3d m_start, m_mid, m_end;
    CVec3d m_centre, m_normal{0, 0, 1}, m_xAxis{1, 0, 0};
    double m_radius = 0, m_sweep = 0;
    bool m_degenerate = true;
};

} // namespace vgx
