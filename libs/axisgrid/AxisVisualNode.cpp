/*
 * Answers pick rays for axis visuals: a box test discards rays that miss, then the owning node
 * intersects its curves and each hit becomes a query result.
 */
#include "AxisVisualNode.h"

#include "AxisNode.h"

#include <vgx/RaySceneQueryResult.h>

#include <cmath>

bool clipSegmentToBox(vgx::CVec3f &a, vgx::CVec3f &b, const vgx::CBox3f &box, float tolerance, bool clip)
{
    if (!box.IsValid()) return false;
    double t0 = 0, t1 = 1;
    for (int axis = 0; axis < 3; ++axis) {
        const double p = axis == 0 ? a.x : axis == 1 ? a.y : a.z;
        const double q = axis == 0 ? b.x : axis == 1 ? b.y : b.z;
        const double lo = (axis == 0 ? box.Min().x : axis == 1 ? box.Min().y : box.Min().z) - tolerance;
        const double hi = (axis == 0 ? box.Max().x : axis == 1 ? box.Max().y : box.Max().z) + tolerance;
        const double d = q - p;
        // The segment runs parallel to this slab, so dividing by d is avoided and only its
        // position counts.
        if (std::fabs(d) < 1e-30) {
            if (p < lo || p > hi) return false;
            continue;
        }
        // From 0 to 10 against a slab of 4 to 6, the segment is inside for t from 0.4 to 0.6.
        double e0 = (lo - p) / d, e1 = (hi - p) / d;
        if (e0 > e1) std::swap(e0, e1);
        t0 = std::max(t0, e0);
        t1 = std::min(t1, e1);
        if (t0 > t1) return false;
    }
    if (clip) {
        // Both ends are computed from the original points, since a is overwritten before b is
        // worked out.
        const vgx::CVec3f s = a, e = b;
        a = s + (e - s) * float(t0);
        b = s + (e - s) * float(t1);
    }
    return true;
}

bool AxisVisualNode::RayQuery(const vgx::CRay3f &ray, std::vector<vgx::RaySceneQueryResult> &results, float tolerance,
                              double further)
{
    if (!m_owner) return false;
    vgx::CVec3f a = ray.Start(), b = ray.End();
    // Only the yes or no is used; the owner gets the unclipped ray.
    if (!clipSegmentToBox(a, b, GetBoundingBox(), 1.1920929e-07f, true)) return false;
    std::vector<AxisRayHit> hits;
    if (!m_owner->IntersectRay(ray, tolerance, further, hits)) return false;
    for (const AxisRayHit &hit : hits) {
        if (!hit.curve) continue;
        // The curves are flat, so the height comes from the owner.
        const vgx::CVec2d p = hit.curve->GetPoint(hit.t);
        const vgx::CVec3f point(float(p.x), float(p.y), float(m_owner->GetHitElevation()));
        vgx::RaySceneQueryResult r;
        r.distance = double((point - ray.Start()).Length());
        r.nodeId = GetID();
        r.node = this;
        r.point = point;
        r.weight = 1.0;
        results.push_back(r);
    }
    return false;
}
