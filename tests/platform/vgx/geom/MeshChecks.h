#pragma once
#include <vgx/CMeshBuffers.h>

#include <map>
#include <utility>

// Signed volume of a closed triangle mesh (positive when wound outwards).
inline double signedVolume(const vgx::CMeshBuffers &m)
{
    double v = 0;
    for (size_t i = 0; i + 2 < m.triangles.size(); i += 3) {
        const vgx::CVec3d a(m.positions[m.triangles[i]]), b(m.positions[m.triangles[i + 1]]),
            c(m.positions[m.triangles[i + 2]]);
        v += a.Dot(b.Cross(c)) / 6.0;
    }
    return v;
}

// Number of directed edges without their opposite (0 for a closed,
// consistently wound mesh). Vertices are matched by position.
inline int openEdges(const vgx::CMeshBuffers &m)
{
    using P = std::tuple<float, float, float>;
    auto key = [&](uint32_t i) { return P(m.positions[i].x, m.positions[i].y, m.positions[i].z); };
    std::map<std::pair<P, P>, int> edges;
    for (size_t i = 0; i + 2 < m.triangles.size(); i += 3)
        for (int k = 0; k < 3; ++k) {
            const P a = key(m.triangles[i + k]), b = key(m.triangles[i + (k + 1) % 3]);
            ++edges[{a, b}];
        }
    int open = 0;
    for (const auto &e : edges)
        if (edges.count({e.first.second, e.first.first}) == 0) open += e.second;
    return open;
}
