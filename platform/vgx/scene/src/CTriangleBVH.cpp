#include "vgx/CTriangleBVH.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vgx {

bool RayBoxIntersect(const CVec3f &o, const CVec3f &inv, const CBox3f &box, float tol, float maxT, float &tmin)
{
    float t0 = 0.0f, t1 = maxT;
    for (int a = 0; a < 3; ++a) {
        const float lo = box.m_min[a] - tol, hi = box.m_max[a] + tol;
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
    m_prims.clear();
    m_primBoxes.clear();
    m_nodes.clear();
    const size_t count = m_index.size() / size_t(arity);
    for (size_t p = 0; p < count; ++p) {
        CBox3f b;
        bool ok = true;
        for (int k = 0; k < arity; ++k) {
            const uint32_t i = m_index[p * size_t(arity) + size_t(k)];
            if (i >= m_pos.size() || !std::isfinite(m_pos[i].x) || !std::isfinite(m_pos[i].y) || !std::isfinite(m_pos[i].z)) {
                ok = false;
                break;
            }
            b.AddPoint(m_pos[i]);
        }
        m_primBoxes.push_back(b);
        if (ok) m_prims.push_back(uint32_t(p));
    }
    if (m_prims.empty()) return;
    m_nodes.reserve(2 * m_prims.size() / 4 + 1);
    buildNode(0, uint32_t(m_prims.size()));
}

uint32_t CTriangleBVH::buildNode(uint32_t first, uint32_t count)
{
    const uint32_t idx = uint32_t(m_nodes.size());
    m_nodes.emplace_back();
    CBox3f box, centres;
    for (uint32_t i = first; i < first + count; ++i) {
        const CBox3f &b = m_primBoxes[m_prims[i]];
        box.AddBox(b);
        centres.AddPoint(b.Center());
    }
    m_nodes[idx].box = box;
    if (count <= 4) {
        m_nodes[idx].first = first;
        m_nodes[idx].count = count;
        return idx;
    }
    const CVec3f ext = centres.Size();
    const int axis = ext.x >= ext.y && ext.x >= ext.z ? 0 : (ext.y >= ext.z ? 1 : 2);
    const uint32_t mid = first + count / 2;
    std::nth_element(m_prims.begin() + first, m_prims.begin() + mid, m_prims.begin() + first + count,
                     [&](uint32_t a, uint32_t b) {
                         return m_primBoxes[a].Center()[axis] < m_primBoxes[b].Center()[axis];
                     });
    const uint32_t l = buildNode(first, mid - first);
    const uint32_t r = buildNode(mid, first + count - mid);
    m_nodes[idx].left = l;
    m_nodes[idx].right = r;
    return idx;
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
        if (std::fabs(det) < 1e-20f) return false;
        const float inv = 1.0f / det;
        const CVec3f tv = o - a;
        const float u = tv.Dot(pv) * inv;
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
    const float denom = uu - ud * ud; // d is unit
    float s = 0, t = 0;
    if (uu < 1e-20f) {
        s = 0;
        t = -dw;
    } else if (std::fabs(denom) < 1e-12f * uu) {
        s = 0;
        t = -dw;
    } else {
        s = std::clamp((uw - ud * dw) / denom, 0.0f, 1.0f);
        t = s * ud - dw;
    }
    if (uu >= 1e-20f) s = std::clamp((t * ud + uw) / uu, 0.0f, 1.0f);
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
    if (m_nodes.empty()) return;
    const CVec3f inv(d.x != 0 ? 1.0f / d.x : std::numeric_limits<float>::infinity(),
                     d.y != 0 ? 1.0f / d.y : std::numeric_limits<float>::infinity(),
                     d.z != 0 ? 1.0f / d.z : std::numeric_limits<float>::infinity());
    const float boxTol = m_arity == 3 ? 1e-5f : tol;
    float best = maxT;
    Hit bestHit;
    bool any = false;
    uint32_t stack[128];
    int sp = 0;
    stack[sp++] = 0;
    while (sp > 0) {
        const Node &n = m_nodes[stack[--sp]];
        float tn;
        if (!RayBoxIntersect(o, inv, n.box, boxTol, nearestOnly ? best + boxTol : maxT, tn)) continue;
        if (n.count > 0) {
            for (uint32_t i = n.first; i < n.first + n.count; ++i) {
                Hit h;
                if (!testPrim(m_prims[i], o, d, tol, h) || h.t > maxT) continue;
                if (nearestOnly) {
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
