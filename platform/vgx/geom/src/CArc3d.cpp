/*
 * Keeps a circular arc in space as three points plus the circle derived from them: centre, normal,
 * radius, x axis and sweep. GetPoint evaluates from the derived fields, so they must be set before
 * it is called; bounds and tessellation sample through it. Loading and transforming touch only the
 * three points and run Set again to derive the rest.
 */
#include "vgx/CArc3d.h"

#include "GeomUtil.h"
#include "vgx/CMeshBuffers.h"
#include "vgx/CMeshParameter.h"

namespace vgx {

using namespace geomutil;

void CArc3d::Set(const CVec3d &start, const CVec3d &mid, const CVec3d &end)
{
    m_start = start;
    m_mid = mid;
    m_end = end;
    const CVec3d a = mid - start, b = end - start;
    const CVec3d n = a.Cross(b);
    const double n2 = n.SquaredLength();
    const double scale = std::max(a.SquaredLength(), b.SquaredLength());
    // The test is relative to size: for sides of equal length it fails below a sine of about
    // 1e-12, however large the arc. The negated comparison also sends NaN input to the degenerate
    // branch.
    m_degenerate = !(n2 > 1e-24 * scale * scale) || scale == 0;
    if (m_degenerate) {
        m_centre = (start + end) * 0.5;
        m_radius = 0;
        m_sweep = 0;
        return;
    }
    // Circumcentre of the three points.
    const CVec3d c = start + (b.Cross(n) * a.SquaredLength() + n.Cross(a) * b.SquaredLength()) / (2.0 * n2);
    m_centre = c;
    m_normal = n.Normalized();
    m_radius = (start - c).Length();
    m_xAxis = (start - c).Normalized();
    const CVec3d y = m_normal.Cross(m_xAxis);
    const CVec3d e = end - c;
    // The normal comes from the order of the points, so turning about it from start to end passes
    // mid. atan2 gives at most half a turn either way; for start (1,0), mid (-1,0), end (0,-1) it
    // yields -90 degrees, which becomes 270.
    double sweep = std::atan2(e.Dot(y), e.Dot(m_xAxis));
    if (sweep <= 0) sweep += 2 * kPi;
    m_sweep = sweep;
}

CArc3d CArc3d::FromCenter(const CVec3d &centre, const CVec3d &normal, const CVec3d &start, double sweep)
{
    CArc3d arc;
    const CVec3d n = normal.Normalized();
    const CVec3d r = start - centre;
    arc.m_start = start;
    arc.m_centre = centre;
    arc.m_normal = n;
    arc.m_radius = r.Length();
    arc.m_xAxis = r.Normalized();
    arc.m_sweep = sweep;
    arc.m_degenerate = arc.m_radius == 0 || n.SquaredLength() == 0;
    arc.m_mid = arc.GetPoint(sweep / 2);
    arc.m_end = arc.GetPoint(sweep);
    return arc;
}

double CArc3d::Length() const
{
    return m_degenerate ? (m_end - m_start).Length() : m_radius * std::fabs(m_sweep);
}

CVec3d CArc3d::GetPoint(double t) const
{
    // For a degenerate arc t is a distance along the chord, not an angle, so callers walk it from
    // 0 to Length().
    if (m_degenerate) {
        const double l = (m_end - m_start).Length();
        return l > 0 ? m_start + (m_end - m_start) * (t / l) : m_start;
    }
    const CVec3d y = m_normal.Cross(m_xAxis);
    return m_centre + (m_xAxis * std::cos(t) + y * std::sin(t)) * m_radius;
}

bool CArc3d::SerializeNormal(XDbArchive &ar)
{
    if (!typeCode(ar, GEOM_ARC3D)) return false;
    serialize(ar, m_start);
    serialize(ar, m_mid);
    serialize(ar, m_end);
    if (ar.IsLoading()) Set(m_start, m_mid, m_end);
    return ar.Good();
}

bool CArc3d::Transform(const CMatrix4d &m)
{
    Set(m.TransformPoint(m_start), m.TransformPoint(m_mid), m.TransformPoint(m_end));
    return true;
}

bool CArc3d::GetBoundingBox(CBox3d &box, bool) const
{
    const int n = 64;
    const double range = m_degenerate ? Length() : m_sweep;
    for (int i = 0; i <= n; ++i) box.AddPoint(GetPoint(range * i / n));
    return true;
}

bool CArc3d::Tessellate(const CMeshParameter &param, CMeshBuffers &out) const
{
    const int n = m_degenerate ? 1 : param.SegmentsFor(m_sweep);
    const double range = m_degenerate ? Length() : m_sweep;
    // The buffer may already hold other vertices, so line indices count from here.
    const uint32_t base = uint32_t(out.positions.size());
    for (int i = 0; i <= n; ++i) out.AddVertex(f(GetPoint(range * i / n)), {0, 0, 0});
    for (int i = 0; i < n; ++i) out.AddLine(base + uint32_t(i), base + uint32_t(i) + 1);
    return true;
}

} // namespace vgx
