#pragma once
#include <vgx/CCurve2d.h>

namespace vgx {

// Straight piece: origin + t * unit direction, t in the range.
class CLine2d : public CCurve2d {
public:
    CLine2d() = default;
    // From p1 (t = 0) to p2 (t = distance); equal points give a point.
    CLine2d(const CVec2d &p1, const CVec2d &p2);
    // From an origin along a direction (normalised) over [t0, t1].
    CLine2d(const CVec2d &origin, const CVec2d &direction, const CVec2d &range);

    const CVec2d &Origin() const { return m_origin; }
    const CVec2d &Direction() const { return m_dir; }

    double StartT() const override { return m_t0; }
    double EndT() const override { return m_t1; }
    CVec2d GetPoint(double t) const override { return m_origin + m_dir * t; }
    CVec2d GetFirstDer(double) const override { return m_dir; }
    double GetNearestT(const CVec2d &p, double tol = g_DistEpsilon) const override;
    double Length() const override { return m_t1 - m_t0; }
    bool Offset(double dist) override;
    void Reverse() override;
    void Rotate(double angle, const CVec2d &about) override;

    int GetType() const override { return GEOM_LINE2D; }
    CGeometry *Clone() const override { return new CLine2d(*this); }
    bool SerializeNormal(XDbArchive &ar) override;
    bool Transform(const CMatrix4d &m) override;

private:
    CVec2d m_origin, m_dir;
    double m_t0 = 0, m_t1 = 0;
};

} // namespace vgx
