#pragma once
#include <vgx/CVec2.h>
#include <vgx/CVec3.h>

#include <cstdint>
#include <vector>

namespace vgx {

// Output of tessellation: triangle list (three indices each), line list
// (two indices each), and per-vertex normals and texture coordinates.
struct CMeshBuffers {
    std::vector<CVec3f> positions;
    std::vector<CVec3f> normals;
    std::vector<CVec2f> texCoords;
    std::vector<uint32_t> triangles;
    std::vector<uint32_t> lines;

    uint32_t AddVertex(const CVec3f &p, const CVec3f &n, const CVec2f &uv = {}) {
        positions.push_back(p);
        normals.push_back(n);
        texCoords.push_back(uv);
        return uint32_t(positions.size() - 1);
    }
    void AddTriangle(uint32_t a, uint32_t b, uint32_t c) {
        triangles.push_back(a);
        triangles.push_back(b);
        triangles.push_back(c);
    }
    void AddLine(uint32_t a, uint32_t b) {
        lines.push_back(a);
        lines.push_back(b);
    }
    // Appends another buffer, renumbering its indices.
    void Append(const CMeshBuffers &o);
};

} // namespace vgx
