#pragma once
#include <vgx/CCurve2d.h>

namespace vgx {

// Circular arc: centre + r * (cos(s t), sin(s t)) for t in the range, with
// the sense s = +1 (counter-clockwise) or -1 (clockwise).
class CArc2d : public CCurve2d {
public:
    CArc2d() = default;
    // From a start to an end angle (radians); an end below the start runs
    // clockwise.
    CArc2d(const CVec2d &centre, double radius, double startAngle, double endAngle);
    // From p1 to p2 with radius |value| and an arc type: 1 counter-clockwise
    // and at most half a turn, 2 clockwise and at most half a turn,
    // 3 counter-clockwise and at least half a turn, 4 clockwise and at least
    // half a turn (other types read as 1). A radius below half the chord
    // gives the half circle.
    CArc2d(const CVec2d &p1, const CVec2d &p2, double value, int arcType);
    // From p1 to p2 with a bulge: tan(sweep / 4), positive counter-clockwise.
    CArc2d(const CVec2d &p1, const CVec2d &p2, double bulge);
    // About a centre from start towards end, counter-clockwise for a
    // direction >= 0, else clockwise; the radius is the start's distance and
    // equal angles give the full circle.
    CArc2d(const CVec2d &centre, const CVec2d &start, const CVec2d &end, int direction);

    const CVec2d &CenterPt() const { return m_centre; }
    double Radius() const { return m_radius; }
    int Sense() const { return m_sense; }
    double StartAngle() const { return m_sense * m_t0; }
    double EndAngle() const { return m_sense * m_t1; }
    // No circle could be made (equal end points, zero bulge): a point.
    bool IsDegenerate() const { return m_radius <= 0; }

    double StartT() const override { return m_t0; }
    double EndT() const override { return m_t1; }
    CVec2d GetPoint(double t) const override;
    CVec2d GetFirstDer(double t) const override;
    double GetNearestT(const CVec2d &p, double tol = g_DistEpsilon) const override;
    double Length() const override { return m_radius * (m_t1 - m_t0); }
    bool Offset(double dist) override;
    void Reverse() override;
    void Rotate(double angle, const CVec2d &about) override;

    int GetType() const override { return GEOM_ARC2D; }
    CGeometry *Clone() const override { return new CArc2d(*this); }
    bool SerializeNormal(XDbArchive &ar) override;
    // Similarity transforms only (false for others).
    bool Transform(const CMatrix4d &m) override;
    bool GetBoundingBox(CBox3d &box, bool exact = true) const override;

private:
    void set(const CVec2d &centre, double radius, double startAngle, double sweep);

    CVec2d m_centre;
    double m_radius = 0;
    double m_t0 = 0, m_t1 = 0;
    int m_sense = 1;
};

} // namespace vgx
