#pragma once
#include <vgx/CBody.h>
#include <vgx/CVec3.h>

#include <vector>

namespace vgx {

// Body given by vertices and planar polygon faces (each a loop of vertex
// indices, counter-clockwise seen from outside). Faces are meshed flat;
// face boundaries become lines.
class CPolyhedronBody : public CBody {
public:
    CPolyhedronBody() = default;
    CPolyhedronBody(std::vector<CVec3d> vertices, std::vector<std::vector<uint32_t>> faces)
        : m_vertices(std::move(vertices)), m_faces(std::move(faces)) {}

    const std::vector<CVec3d> &Vertices() const { return m_vertices; }
    const std::vector<std::vector<uint32_t>> &Faces() const { return m_faces; }
    void SetData(std::vector<CVec3d> vertices, std::vector<std::vector<uint32_t>> faces) {
        m_vertices = std::move(vertices);
        m_faces = std::move(faces);
    }

    int GetType() const override { return GEOM_POLYHEDRON; }
    CGeometry *Clone() const override { return new CPolyhedronBody(*this); }
    bool SerializeNormal(XDbArchive &ar) override;
    bool Transform(const CMatrix4d &m) override;
    bool GetBoundingBox(CBox3d &box, bool exact = true) const override;
    bool Tessellate(const CMeshParameter &param, CMeshBuffers &out) const override;

private:
    std::vector<CVec3d> m_vertices;
    std::vector<std::vector<uint32_t>> m_faces;
};

} // namespace vgx
