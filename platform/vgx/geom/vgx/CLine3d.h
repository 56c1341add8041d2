/*
 * Holds a 3-D segment as its two end points and evaluates it linearly, so t is a fraction of the
 * length here, not a distance as in CLine2d.
 */
#pragma once
#include <vgx/CCurve3d.h>
#include <vgx/CVec3.h>

namespace vgx {

// Segment between two points; parameter t in [0, 1].
class CLine3d : public CCurve3d {
public:
    CLine3d() = default;
    CLine3d(const CVec3d &start, const CVec3d &end) : m_start(start), m_end(end) {}

    const CVec3d &StartPoint() const { return m_start; }
    const CVec3d &EndPoint() const { return m_end; }
    double Length() const override { return (m_end - m_start).Length(); }
    double StartT() const override { return 0.0; }
    double EndT() const override { return 1.0; }
    CVec3d GetPoint(double t) const override { return m_start + (m_end - m_start) * t; }
    // Unit length, unlike the plain difference that GetPoint scales by t: from (0, 0, 0) to (4, 0,
    // 0) this gives (1, 0, 0), while GetPoint(0.5) gives (2, 0, 0).
    CVec3d Direction() const { return (m_end - m_start).Normalized(); }
    // Closest point on the infinite line, and its parameter.
    CVec3d Project(const CVec3d &p, double *t = nullptr) const;

    int GetType() const override { return GEOM_LINE3D; }
    CGeometry *Clone() const override { return new CLine3d(*this); }
    bool SerializeNormal(XDbArchive &ar) override;
    bool Transform(const CMatrix4d &m) override;
    bool GetBoundingBox(CBox3d &box, bool exact = true) const override;
    bool Tessellate(const CMeshParameter &param, CMeshBuffers &out) const override;

private:
    CVec3d m_start, m_end;
};

} // namespace vgx
