#pragma once
#include <vgx/CBody.h>
#include <vgx/CSolidBody.h>

#include <array>
#include <cstdint>
#include <vector>

namespace vgx {

// Compact triangle mesh of a closed body (single-precision vertices,
// counter-clockwise triangles seen from outside).
class CTinyPolyhedronBody : public CBody {
public:
    CTinyPolyhedronBody(std::vector<std::array<float, 3>> vertices, std::vector<std::array<uint32_t, 3>> triangles)
        : m_vertices(std::move(vertices)), m_triangles(std::move(triangles)) {}
    int GetType() const override { return GEOM_TINY_POLYHEDRON; }
    CGeometry *Clone() const override { return new CTinyPolyhedronBody(*this); }
    bool Transform(const CMatrix4d &m) override;
    bool GetBoundingBox(CBox3d &box, bool exact = true) const override;

    // The mesh as a solid: triangles sewn into a shell, closed into a solid,
    // coplanar neighbours unified into one face. Null when the triangles do
    // not close.
    CSolidBody *CreatePolyhedronBody() const override;
    CBody *CreateBrepBody() const override { return CreatePolyhedronBody(); }

    const std::vector<std::array<float, 3>> &Vertices() const { return m_vertices; }
    const std::vector<std::array<uint32_t, 3>> &Triangles() const { return m_triangles; }

private:
    std::vector<std::array<float, 3>> m_vertices;
    std::vector<std::array<uint32_t, 3>> m_triangles;
};

} // namespace vgx
