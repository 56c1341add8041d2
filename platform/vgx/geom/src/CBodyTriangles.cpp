/*
 * Tessellates a body once and copies the result into vertex, normal and triangle lists. A null
 * body or a failed tessellation leaves them empty, and validity requires at least one triangle.
 */
#include "vgx/CBodyTriangles.h"

#include "vgx/CBody.h"
#include "vgx/CMeshBuffers.h"

namespace vgx {

CBodyTriangles::CBodyTriangles(const CBody *body, double maxSegments, double maxAngle, int epsilonType)
{
    CMeshBuffers mesh;
    const CMeshParameter param(maxSegments, maxAngle, epsilonType);
    if (!body || !body->Tessellate(param, mesh)) return;
    m_vertices.reserve(mesh.positions.size());
    for (size_t i = 0; i < mesh.positions.size(); ++i) {
        m_vertices.emplace_back(mesh.positions[i]);
        m_normals.emplace_back(mesh.normals[i]);
    }
    for (size_t i = 0; i + 2 < mesh.triangles.size(); i += 3)
        m_triangles.push_back({mesh.triangles[i], mesh.triangles[i + 1], mesh.triangles[i + 2]});
    m_valid = !m_triangles.empty();
}

} // namespace vgx
