/*
 * Keeps a sphere as centre and radius and meshes it as a grid of latitude rows and longitude
 * columns, with the normals taken from the unit directions.
 */
#include "vgx/CSphere.h"

#include "GeomUtil.h"
#include "vgx/CMeshBuffers.h"
#include "vgx/CMeshParameter.h"

namespace vgx {

using namespace geomutil;

bool CSphere::SerializeNormal(XDbArchive &ar)
{
    if (!typeCode(ar, GEOM_SPHERE)) return false;
    serialize(ar, m_centre);
    ar.Serialize(m_radius);
    return ar.Good();
}

bool CSphere::Transform(const CMatrix4d &m)
{
    // Uniform part of the scale: the mean of the row lengths.
    const double s = (m.Row(0).Length() + m.Row(1).Length() + m.Row(2).Length()) / 3.0;
    // The centre takes the whole matrix, the radius just the mean scale: axis scales 2, 2 and 1
    // multiply it by 5/3.
    m_centre = m.TransformPoint(m_centre);
    m_radius *= s;
    return true;
}

bool CSphere::GetBoundingBox(CBox3d &box, bool) const
{
    const CVec3d r(m_radius, m_radius, m_radius);
    box.AddPoint(m_centre - r);
    box.AddPoint(m_centre + r);
    return true;
}

bool CSphere::Tessellate(const CMeshParameter &param, CMeshBuffers &out) const
{
    // The negated test also turns away a NaN radius.
    if (!(m_radius > 0) || !std::isfinite(m_radius)) return false;
    const int slices = param.SegmentsFor(2 * kPi);
    const int stacks = std::max(2, param.SegmentsFor(kPi));
    for (int i = 0; i <= stacks; ++i) {
        const double phi = kPi * i / stacks; // from +Z down
        for (int j = 0; j <= slices; ++j) {
            // The last column repeats the first one's position exactly, with u = 1 instead of 0,
            // so the texture does not run backwards across the seam.
            const double th = 2 * kPi * (j % slices) / slices;
            const CVec3d n(std::sin(phi) * std::cos(th), std::sin(phi) * std::sin(th), std::cos(phi));
            out.AddVertex(f(m_centre + n * m_radius), f(n), CVec2f(float(j) / slices, 1.0f - float(i) / stacks));
        }
    }
    const uint32_t row = uint32_t(slices + 1);
    for (int i = 0; i < stacks; ++i)
        for (int j = 0; j < slices; ++j) {
            const uint32_t a = uint32_t(i) * row + uint32_t(j), b = a + row;
            // Rows 0 and stacks lie on the poles, where one triangle of each quad would have no
            // area. With 8 slices and 4 stacks this leaves 48 triangles over 45 vertices.
            if (i != 0) out.AddTriangle(a, b, a + 1);
            if (i != stacks - 1) out.AddTriangle(a + 1, b, b + 1);
        }
    return true;
}

} // namespace vgx
