#include "vgx/CMeshParameter.h"

#include "vgx/CGeometry.h"
#include "vgx/CMeshBuffers.h"

#include <algorithm>
#include <cmath>

namespace vgx {

void CMeshBuffers::Append(const CMeshBuffers &o)
{
    const uint32_t base = uint32_t(positions.size());
    positions.insert(positions.end(), o.positions.begin(), o.positions.end());
    normals.insert(normals.end(), o.normals.begin(), o.normals.end());
    texCoords.insert(texCoords.end(), o.texCoords.begin(), o.texCoords.end());
    for (uint32_t i : o.triangles) triangles.push_back(base + i);
    for (uint32_t i : o.lines) lines.push_back(base + i);
}

int CMeshParameter::SegmentsFor(double angle) const
{
    const double a = std::fabs(angle);
    const double full = 2.0 * 3.14159265358979323846;
    const int cap = m_maxSegments > 0 ? std::max(1, int(std::ceil(m_maxSegments * a / full - 1e-9))) : 100000;
    int n = cap;
    if (m_maxAngle > 1e-9) n = std::min(cap, int(std::ceil(a / m_maxAngle - 1e-9)));
    const int least = a >= full - 1e-9 ? 3 : 1;
    return std::clamp(n, least, 100000);
}

bool CMeshParameter::GetMesh(const CGeometry *geometry, CMeshBuffers &out) const
{
    if (!geometry) return false;
    CMeshBuffers mesh;
    if (!geometry->Tessellate(*this, mesh)) return false;
    out.Append(mesh);
    return true;
}

bool CMeshParameter::GetMeshAndLines(const CGeometry *geometry, std::vector<CVec3f> &positions,
                                     std::vector<CVec3f> &normals, std::vector<uint32_t> &triangles,
                                     std::vector<uint32_t> &lines, double offset,
                                     std::vector<CVec2f> &texCoords) const
{
    CMeshBuffers mesh;
    if (!GetMesh(geometry, mesh)) return false;
    const uint32_t base = uint32_t(positions.size());
    for (size_t i = 0; i < mesh.positions.size(); ++i) {
        const CVec3f n = mesh.normals[i];
        positions.push_back(mesh.positions[i] + n * float(offset));
        normals.push_back(n);
        texCoords.push_back(mesh.texCoords[i]);
    }
    for (uint32_t i : mesh.triangles) triangles.push_back(base + i);
    for (uint32_t i : mesh.lines) lines.push_back(base + i);
    return true;
}

bool CMeshParameter::GetMeshAndLines(const CGeometry *geometry, std::vector<CVec3f> &positions,
                                     std::vector<CVec3f> &normals) const
{
    CMeshBuffers mesh;
    if (!GetMesh(geometry, mesh)) return false;
    for (uint32_t i : mesh.triangles) {
        positions.push_back(mesh.positions[i]);
        normals.push_back(mesh.normals[i]);
    }
    return true;
}

bool CMeshParameter::GetMeshAndLines(const CGeometry *geometry, std::vector<CVec3f> &positions,
                                     std::vector<CVec3f> &normals, std::vector<CVec3f> &points) const
{
    CMeshBuffers mesh;
    if (!GetMesh(geometry, mesh)) return false;
    positions.insert(positions.end(), mesh.positions.begin(), mesh.positions.end());
    normals.insert(normals.end(), mesh.normals.begin(), mesh.normals.end());
    points.insert(points.end(), mesh.positions.begin(), mesh.positions.end());
    return true;
}

} // namespace vgx
