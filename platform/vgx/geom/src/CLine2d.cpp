/*
 * Represents a plane line as an origin, a direction and a parameter range. With a unit direction,
 * parameters are distances from the origin, and the edits below keep that relation. The origin
 * need not be an end of the line, since the range may start elsewhere.
 */
#include "vgx/CLine2d.h"

#include "GeomUtil.h"

#include <algorithm>
#include <cmath>

namespace vgx {

namespace {

CVec2d turned(const CVec2d &v, double c, double s) { return {v.x * c - v.y * s, v.x * s + v.y * c}; }

} // namespace

CLine2d::CLine2d(const CVec2d &p1, const CVec2d &p2) : m_origin(p1)
{
    const CVec2d d = p2 - p1;
    m_t1 = d.Length();
    // Coincident points leave no direction, a case GetNearestT checks for.
    m_dir = m_t1 > 0 ? d / m_t1 : CVec2d();
}

CLine2d::CLine2d(const CVec2d &origin, const CVec2d &direction, const CVec2d &range)
    : m_origin(origin), m_dir(direction), m_t0(std::min(range.x, range.y)), m_t1(std::max(range.x, range.y))
{
    // A direction that is unit already stays as it is, bit for bit.
    const double l = direction.Length();
    if (std::fabs(l - 1) > 1e-15) m_dir = direction.Normalized();
}

double CLine2d::GetNearestT(const CVec2d &p, double) const
{
    if (m_dir.SquaredLength() == 0) return m_t0;
    // clamp requires m_t0 <= m_t1, which is why the range constructor sorts its limits.
    return std::clamp((p - m_origin).Dot(m_dir), m_t0, m_t1);
}

bool CLine2d::Offset(double dist)
{
    // A positive distance moves to the left of the direction: along (1,0), 2 shifts y by +2.
    m_origin += CVec2d(-m_dir.y, m_dir.x) * dist;
    return true;
}

void CLine2d::Reverse()
{
    m_dir = -m_dir;
    const double t0 = m_t0;
    // With the direction negated each point has the negated parameter, so range 1 to 4 becomes -4
    // to -1.
    m_t0 = -m_t1;
    m_t1 = -t0;
}

void CLine2d::Rotate(double angle, const CVec2d &about)
{
    const double c = std::cos(angle), s = std::sin(angle);
    m_origin = about + turned(m_origin - about, c, s);
    m_dir = turned(m_dir, c, s);
}

bool CLine2d::SerializeNormal(XDbArchive &ar)
{
    if (!geomutil::typeCode(ar, GEOM_LINE2D)) return false;
    ar.Serialize(m_origin.x);
    ar.Serialize(m_origin.y);
    ar.Serialize(m_dir.x);
    ar.Serialize(m_dir.y);
    ar.Serialize(m_t0);
    ar.Serialize(m_t1);
    return ar.Good();
}

bool CLine2d::Transform(const CMatrix4d &m)
{
    const CVec3d o = m.TransformPoint({m_origin.x, m_origin.y, 0});
    const CVec3d d = m.TransformVector({m_dir.x, m_dir.y, 0});
    const double k = std::hypot(d.x, d.y);
    m_origin = {o.x, o.y};
    if (k > 0) {
        m_dir = {d.x / k, d.y / k};
        // The direction is made unit again and the stretch goes into the range: doubling turns 0
        // to 5 into 0 to 10.
        m_t0 *= k;
        m_t1 *= k;
    }
    return true;
}

} // namespace vgx
