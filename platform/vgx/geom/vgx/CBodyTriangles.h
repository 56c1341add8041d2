#pragma once
#include <vgx/CMeshParameter.h>
#include <vgx/CVec3.h>

#include <array>
#include <vector>

namespace vgx {

class CBody;

// Triangulation of a body at the given settings: double vertices with
// normals and triangles as index triples.
class CBodyTriangles {
public:
    CBodyTriangles(const CBody *body, double maxSegments, double maxAngle, int epsilonType = 0);

    bool IsValid() const { return m_valid; }
    const std::vector<CVec3d> &Vertices() const { return m_vertices; }
    const std::vector<CVec3d> &Normals() const { return m_normals; }
    const std::vector<std::array<uint32_t, 3>> &Triangles() const { return m_triangles; }

private:
    bool m_valid = false;
    std::vector<CVec3d> m_vertices;
    std::vector<CVec3d> m_normals;
    std::vector<std::array<uint32_t, 3>> m_triangles;
};

} // namespace vgx
