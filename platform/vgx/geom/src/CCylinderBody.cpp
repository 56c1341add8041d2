/*
 * Describes a cylinder by two end centres and a section spanned by two half axes. Until a
 * transform stores explicit half axes, halfAxes derives them from the axis and the radius;
 * afterwards the section may be elliptic. Bounds, transform and tessellation all get the section
 * from halfAxes, so both states share one path.
 */
#include "vgx/CCylinderBody.h"

#include "GeomUtil.h"
#include "vgx/CMeshBuffers.h"
#include "vgx/CMeshParameter.h"

namespace vgx {

using namespace geomutil;

void CCylinderBody::halfAxes(CVec3d &u, CVec3d &v) const
{
    // Stored axes win only when both are non-zero; otherwise the section is a circle of m_radius.
    if (m_axisU.SquaredLength() > 0 && m_axisV.SquaredLength() > 0) {
        u = m_axisU;
        v = m_axisV;
        return;
    }
    basis((m_top - m_bottom).Normalized(), u, v);
    u *= m_radius;
    v *= m_radius;
}

bool CCylinderBody::SerializeNormal(XDbArchive &ar)
{
    if (!typeCode(ar, GEOM_CYLINDER)) return false;
    serialize(ar, m_bottom);
    serialize(ar, m_top);
    ar.Serialize(m_radius);
    serialize(ar, m_axisU);
    serialize(ar, m_axisV);
    return ar.Good();
}

bool CCylinderBody::Transform(const CMatrix4d &m)
{
    CVec3d u, v;
    // Read the half axes before the end points move, because they may be derived from the old
    // axis.
    halfAxes(u, v);
    m_axisU = m.TransformVector(u);
    m_axisV = m.TransformVector(v);
    m_bottom = m.TransformPoint(m_bottom);
    m_top = m.TransformPoint(m_top);
    // Both axes now carry the true section; the radius becomes their mean length, and Tessellate
    // still requires it to be positive.
    m_radius = (m_axisU.Length() + m_axisV.Length()) / 2;
    return true;
}

bool CCylinderBody::GetBoundingBox(CBox3d &box, bool) const
{
    CVec3d u, v;
    halfAxes(u, v);
    CVec3d r;
    // The section u cos t + v sin t reaches sqrt(u² + v²) along each coordinate, so components 3
    // and 4 give 5. This bounds the rim without sampling it.
    for (int i = 0; i < 3; ++i) r[i] = std::sqrt(u[i] * u[i] + v[i] * v[i]);
    box.AddPoint(m_bottom - r);
    box.AddPoint(m_bottom + r);
    box.AddPoint(m_top - r);
    box.AddPoint(m_top + r);
    return true;
}

bool CCylinderBody::Tessellate(const CMeshParameter &param, CMeshBuffers &out) const
{
    const CVec3d axis = m_top - m_bottom;
    if (axis.Length() < 1e-12 || !(m_radius > 0)) return false;
    CVec3d u, v;
    halfAxes(u, v);
    const CVec3d dir = axis.Normalized();
    const int n = param.SegmentsFor(2 * kPi);
    // Side: outward normals of the (possibly elliptic) section.
    const uint32_t side = uint32_t(out.positions.size());
    for (int j = 0; j <= n; ++j) {
        const double t = 2 * kPi * (j % n) / n; // the seam closes exactly
        const CVec3d off = u * std::cos(t) + v * std::sin(t);
        const CVec3d tangent = v * std::cos(t) - u * std::sin(t);
        // On an ellipse the normal does not point along the offset from the centre, so it is taken
        // from the tangent and then turned outwards.
        CVec3d nrm = tangent.Cross(dir).Normalized();
        if (nrm.Dot(off) < 0) nrm = -nrm;
        const float s = float(j) / n;
        out.AddVertex(f(m_bottom + off), f(nrm), {s, 0});
        out.AddVertex(f(m_top + off), f(nrm), {s, 1});
    }
    for (int j = 0; j < n; ++j) {
        // Each column holds a bottom and a top vertex, so column j starts at 2j. There are n + 1
        // columns: the last repeats the first position with s = 1.
        const uint32_t a = side + 2 * uint32_t(j);
        out.AddTriangle(a, a + 2, a + 1);
        out.AddTriangle(a + 1, a + 2, a + 3);
        out.AddLine(a, a + 2);
        out.AddLine(a + 1, a + 3);
    }
    // Caps, wound to face outwards.
    for (int cap = 0; cap < 2; ++cap) {
        const CVec3d c = cap ? m_top : m_bottom;
        const CVec3d nrm = cap ? dir : -dir;
        // Caps get vertices of their own, since the rim needs flat normals here and radial ones on
        // the side.
        const uint32_t centre = out.AddVertex(f(c), f(nrm), {0.5f, 0.5f});
        for (int j = 0; j <= n; ++j) {
            const double t = 2 * kPi * (j % n) / n;
            out.AddVertex(f(c + u * std::cos(t) + v * std::sin(t)), f(nrm),
                          {0.5f + 0.5f * float(std::cos(t)), 0.5f + 0.5f * float(std::sin(t))});
        }
        for (int j = 0; j < n; ++j) {
            const uint32_t a = centre + 1 + uint32_t(j);
            // The bottom normal opposes the top one, and a mirroring transform flips the turn from
            // u to v, so the winding is chosen by test.
            const bool ccw = (u.Cross(v)).Dot(nrm) > 0;
            if (ccw)
                out.AddTriangle(centre, a, a + 1);
            else
                out.AddTriangle(centre, a + 1, a);
        }
    }
    return true;
}

} // namespace vgx
