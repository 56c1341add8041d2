/*
 * Describes a bounded patch of a plane by an origin, two axes and a range along each. Bounds and
 * mesh are both built from the four corners that PointAt gives for the range limits, so no
 * subdivision is needed.
 */
#include "vgx/CPlane.h"

#include "GeomUtil.h"
#include "vgx/CMeshBuffers.h"

namespace vgx {

using namespace geomutil;

bool CPlane::SerializeNormal(XDbArchive &ar)
{
    if (!typeCode(ar, GEOM_PLANE)) return false;
    serialize(ar, m_origin);
    serialize(ar, m_u);
    serialize(ar, m_v);
    ar.Serialize(m_uRange.x);
    ar.Serialize(m_uRange.y);
    ar.Serialize(m_vRange.x);
    ar.Serialize(m_vRange.y);
    return ar.Good();
}

bool CPlane::Transform(const CMatrix4d &m)
{
    m_origin = m.TransformPoint(m_origin);
    // The axes are not normalised again: they carry any scaling, and the ranges stay as they are.
    m_u = m.TransformVector(m_u);
    m_v = m.TransformVector(m_v);
    return true;
}

bool CPlane::GetBoundingBox(CBox3d &box, bool) const
{
    box.AddPoint(PointAt(m_uRange.x, m_vRange.x));
    box.AddPoint(PointAt(m_uRange.y, m_vRange.x));
    box.AddPoint(PointAt(m_uRange.x, m_vRange.y));
    box.AddPoint(PointAt(m_uRange.y, m_vRange.y));
    return true;
}

bool CPlane::Tessellate(const CMeshParameter &, CMeshBuffers &out) const
{
    const CVec3d n = Normal();
    // Zero or parallel axes span no area, so there is nothing to mesh.
    if (n.SquaredLength() == 0) return false;
    const uint32_t a = out.AddVertex(f(PointAt(m_uRange.x, m_vRange.x)), f(n), {0, 0});
    out.AddVertex(f(PointAt(m_uRange.y, m_vRange.x)), f(n), {1, 0});
    out.AddVertex(f(PointAt(m_uRange.y, m_vRange.y)), f(n), {1, 1});
    out.AddVertex(f(PointAt(m_uRange.x, m_vRange.y)), f(n), {0, 1});
    // The corners run round the edge, so both triangles share the diagonal from a to a + 2.
    out.AddTriangle(a, a + 1, a + 2);
    out.AddTriangle(a, a + 2, a + 3);
    for (uint32_t i = 0; i < 4; ++i) out.AddLine(a + i, a + (i + 1) % 4);
    return true;
}

} // namespace vgx
