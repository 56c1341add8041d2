/*
 * Holds a straight segment as two end points and works on them directly, for projection, storage,
 * transform, bounds and a single mesh line.
 */
#include "vgx/CLine3d.h"

#include "GeomUtil.h"
#include "vgx/CMeshBuffers.h"

namespace vgx {

using namespace geomutil;

CVec3d CLine3d::Project(const CVec3d &p, double *t) const
{
    const CVec3d d = m_end - m_start;
    const double l2 = d.SquaredLength();
    // The parameter is a fraction of the segment and is not clamped: from (0,0,0) to (4,0,0),
    // point (6,1,0) gives 1.5. Zero length gives 0, hence the start.
    const double s = l2 > 0 ? (p - m_start).Dot(d) / l2 : 0.0;
    if (t) *t = s;
    return m_start + d * s;
}

bool CLine3d::SerializeNormal(XDbArchive &ar)
{
    if (!typeCode(ar, GEOM_LINE3D)) return false;
    serialize(ar, m_start);
    serialize(ar, m_end);
    return ar.Good();
}

bool CLine3d::Transform(const CMatrix4d &m)
{
    m_start = m.TransformPoint(m_start);
    m_end = m.TransformPoint(m_end);
    return true;
}

bool CLine3d::GetBoundingBox(CBox3d &box, bool) const
{
    box.AddPoint(m_start);
    box.AddPoint(m_end);
    return true;
}

bool CLine3d::Tessellate(const CMeshParameter &, CMeshBuffers &out) const
{
    const uint32_t a = out.AddVertex(f(m_start), {0, 0, 0});
    out.AddVertex(f(m_end), {0, 0, 0});
    out.AddLine(a, a + 1);
    return true;
}

} // namespace vgx
