/*
 * Finds where a ray meets triangles or line segments, using a box tree to skip most of the
 * geometry. Both build methods copy their arrays and differ only in arity, the number of indices
 * per primitive; a new build replaces the old data. Intersect() walks the tree and leaves the
 * exact test to testPrim(). The ray direction must have unit length, as the segment test relies on
 * it.
 */
#include "vgx/CTriangleBVH.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vgx {

// Narrows the range 0 to maxT by the ray's stretch inside each pair of planes and misses once it
// is empty. From x = -2 with inverse 1, a box from 0 to 1 and no tolerance give 2 to 3. tmin is 0
// when the origin is inside, and is set only on a hit.
bool RayBoxIntersect(const CVec3f &o, const CVec3f &inv, const CBox3f &box, float tol, float maxT, float &tmin)
{
    float t0 = 0.0f, t1 = maxT;
    for (int a = 0; a < 3; ++a) {
        const float lo = box.m_min[a] - tol, hi = box.m_max[a] + tol;
        // The ray runs parallel to these planes, so only the origin's position counts. Multiplying
        // would give NaN for an origin exactly on a plane.
        if (std::isinf(inv[a])) {
            if (o[a] < lo || o[a] > hi) return false;
            continue;
        }
        float ta = (lo - o[a]) * inv[a], tb = (hi - o[a]) * inv[a];
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t0 > t1) return false;
    }
    tmin = t0;
    return true;
}

void CTriangleBVH::BuildTriangles(const std::vector<CVec3f> &positions, const std::vector<uint32_t> &triangles)
{
    m_pos = positions;
    m_index = triangles;
    build(3);
}

void CTriangleBVH::BuildSegments(const std::vector<CVec3f> &positions, const std::vector<uint32_t> &segments)
{
    m_pos = positions;
    m_index = segments;
    build(2);
}

void CTriangleBVH::build(int arity)
{
    m_arity = arity;
    const size_t count = m_index.size() / size_t(arity);
    std::vector<CBox3f> boxes(count);
    std::vector<uint32_t> prims;
    prims.reserve(count);
    for (size_t p = 0; p < count; ++p) {
        bool ok = true;
        for (int k = 0; k < arity; ++k) {
            const uint32_t i = m_index[p * size_t(arity) + size_t(k)];
            // A primitive with an index out of range or a non-finite corner is left out of the
            // tree. Its box entry remains, so boxes stay numbered like the primitives.
            if (i >= m_pos.size() || !std::isfinite(m_pos[i].x) || !std::isfinite(m_pos[i].y) || !std::isfinite(m_pos[i].z)) {
                ok = false;
                break;
            }
            boxes[p].AddPoint(m_pos[i]);
        }
        if (ok) prims.push_back(uint32_t(p));
    }
    m_tree.Build(boxes, std::move(prims));
}

bool CTriangleBVH::testPrim(uint32_t p, const CVec3f &o, const CVec3f &d, float tol, Hit &hit) const
{
    const uint32_t *ix = &m_index[size_t(p) * size_t(m_arity)];
    if (m_arity == 3) {
        // Moeller-Trumbore, both faces.
        const CVec3f &a = m_pos[ix[0]], &b = m_pos[ix[1]], &c = m_pos[ix[2]];
        const CVec3f e1 = b - a, e2 = c - a;
        const CVec3f pv = d.Cross(e2);
        const float det = e1.Dot(pv);
        // Nearly zero when the ray is parallel to the triangle or the triangle has no area. The
        // sign is ignored, so back faces are hit too.
        if (std::fabs(det) < 1e-20f) return false;
        const float inv = 1.0f / det;
        const CVec3f tv = o - a;
        const float u = tv.Dot(pv) * inv;
        // The small slack keeps a ray along an edge shared by two triangles from slipping between
        // them through rounding.
        if (u < -1e-6f || u > 1 + 1e-6f) return false;
        const CVec3f qv = tv.Cross(e1);
        const float v = d.Dot(qv) * inv;
        if (v < -1e-6f || u + v > 1 + 1e-6f) return false;
        const float t = e2.Dot(qv) * inv;
        if (t < 0) return false;
        hit.t = t;
        hit.point = o + d * t;
        CVec3f n = e1.Cross(e2).Normalized();
        if (n.Dot(d) > 0) n = -n; // facing the ray
        hit.normal = n;
        hit.primitive = p;
        return true;
    }
    // Segment: closest approach between the ray and the segment.
    const CVec3f &a = m_pos[ix[0]], &b = m_pos[ix[1]];
    const CVec3f u = b - a;
    const CVec3f w = o - a;
    const float uu = u.Dot(u), ud = u.Dot(d), uw = u.Dot(w), dw = d.Dot(w);
    // Near zero when ray and segment are parallel; the division below would then be meaningless,
    // so the start of the segment is tried first.
    const float denom = uu - ud * ud; // d is unit
    float s = 0, t = 0;
    if (uu < 1e-20f) {
        s = 0;
        t = -dw;
    } else if (std::fabs(denom) < 1e-12f * uu) {
        s = 0;
        t = -dw;
    } else {
        // For a ray from the origin along x and a segment from (2,-1,0) to (2,3,0), s = 4 / 16 =
        // 0.25 and t = 2, which meet at (2,0,0).
        s = std::clamp((uw - ud * dw) / denom, 0.0f, 1.0f);
        t = s * ud - dw;
    }
    if (uu >= 1e-20f) s = std::clamp((t * ud + uw) / uu, 0.0f, 1.0f);
    // Measured again from the final s and held at 0, so a point behind the origin is compared with
    // the origin itself.
    t = std::max(0.0f, (a + u * s - o).Dot(d));
    const CVec3f onSeg = a + u * s, onRay = o + d * t;
    if ((onSeg - onRay).Length() > tol) return false;
    hit.t = t;
    hit.point = onSeg;
    hit.normal = -d;
    hit.primitive = p;
    return true;
}

void CTriangleBVH::Intersect(const CVec3f &o, const CVec3f &d, float tol, float maxT, bool nearestOnly,
                             std::vector<Hit> &hits) const
{
    if (m_tree.Empty()) return;
    const CVec3f inv = InverseDirection(d);
    const std::vector<CBoxTree::Node> &nodes = m_tree.Nodes();
    const std::vector<uint32_t> &prims = m_tree.Order();
    // Segments can be hit from up to tol away, so their boxes must grow as much. Triangles ignore
    // tol and need only a little room for rounding.
    const float boxTol = m_arity == 3 ? 1e-5f : tol;
    float best = maxT;
    Hit bestHit;
    bool any = false;
    uint32_t stack[128];
    int sp = 0;
    stack[sp++] = 0;
    while (sp > 0) {
        const CBoxTree::Node &n = nodes[stack[--sp]];
        float tn;
        // In nearest mode, boxes that start beyond the best hit so far are skipped.
        if (!RayBoxIntersect(o, inv, n.box, boxTol, nearestOnly ? best + boxTol : maxT, tn)) continue;
        if (n.count > 0) {
            for (uint32_t i = n.first; i < n.first + n.count; ++i) {
                Hit h;
                if (!testPrim(prims[i], o, d, tol, h) || h.t > maxT) continue;
                if (nearestOnly) {
                    // Without the second condition a first hit at exactly maxT would be lost,
                    // since best starts there.
                    if (h.t < best || !any) {
                        best = h.t;
                        bestHit = h;
                        any = true;
                    }
                } else {
                    hits.push_back(h);
                }
            }
        } else if (sp + 2 <= 128) {
            stack[sp++] = n.left;
            stack[sp++] = n.right;
        }
    }
    if (nearestOnly && any) hits.push_back(bestHit);
}

} // namespace vgx
