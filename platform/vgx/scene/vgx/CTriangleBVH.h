#pragma once
#include <vgx/CBox3.h>
#include <vgx/CBoxTree.h>
#include <vgx/CRay3f.h>
#include <vgx/CVec3.h>

#include <cstdint>
#include <vector>

namespace vgx {

// Bounding-volume hierarchy over triangles (or segments) of one mesh, for
// ray casting.
class CTriangleBVH {
public:
    struct Hit {
        float t = 0; // distance along the unit ray direction
        uint32_t primitive = 0;
        CVec3f point, normal;
    };

    // triangles: index triples; segments: index pairs.
    void BuildTriangles(const std::vector<CVec3f> &positions, const std::vector<uint32_t> &triangles);
    void BuildSegments(const std::vector<CVec3f> &positions, const std::vector<uint32_t> &segments);
    // Hits along the ray (origin, unit direction) up to maxT. Segments and
    // points count within tolerance of the ray. With nearestOnly just one.
    void Intersect(const CVec3f &origin, const CVec3f &dir, float tolerance, float maxT, bool nearestOnly,
                   std::vector<Hit> &hits) const;
    bool Empty() const { return m_tree.Empty(); }

private:
    void build(int arity);
    bool testPrim(uint32_t p, const CVec3f &o, const CVec3f &d, float tol, Hit &hit) const;

    int m_arity = 3;
    std::vector<CVec3f> m_pos;
    std::vector<uint32_t> m_index;
    CBoxTree m_tree; // over the primitives with finite, valid corners
};

// Ray against box (slabs); entry distance in tmin. Inflated by tolerance.
bool RayBoxIntersect(const CVec3f &o, const CVec3f &invDir, const CBox3f &box, float tolerance, float maxT,
                     float &tmin);

} // namespace vgx
