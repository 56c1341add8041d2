/*
 * Finds the common points of two plane curves. Each curve is first widened to its carrier, a whole
 * line or circle, and the carriers are intersected in closed form. The candidates are then kept
 * only if they lie on both real curves, stripped of duplicates and sorted along the first curve.
 * Coinciding carriers have no single crossing, so there the curves' end points serve as
 * candidates.
 */
#include "vgx/CCurvCurvIntersector.h"

#include "vgx/CArc2d.h"
#include "vgx/CLine2d.h"

#include <algorithm>
#include <cmath>

namespace vgx {

namespace {

// The carrier of a curve: a whole line or a whole circle.
struct Carrier {
    bool circle = false;
    CVec2d p;   // line origin or centre
    CVec2d dir; // line direction
    double r = 0;
    bool point = false; // a curve without extent
};

Carrier carrierOf(const CCurve2d &c, double tol)
{
    Carrier k;
    // Tested before the kind of curve, since a curve this short has no dependable direction or
    // radius; it is handled as its start point.
    if (c.Length() <= tol) {
        k.point = true;
        k.p = c.StartPoint();
    } else if (auto arc = dynamic_cast<const CArc2d *>(&c)) {
        k.circle = true;
        k.p = arc->CenterPt();
        k.r = arc->Radius();
    } else {
        k.p = c.StartPoint();
        k.dir = c.StartVt();
    }
    return k;
}

bool onCurve(const CCurve2d &c, const CVec2d &q, double tol, double &t)
{
    t = c.GetNearestT(q, tol);
    // The nearest parameter alone proves nothing, as one exists for far points too; the distance
    // decides.
    return (c.GetPoint(t) - q).Length() <= tol;
}

// Points on the line (o, u) at distance r from c; one for a tangency.
void lineCircle(const CVec2d &o, const CVec2d &u, const CVec2d &c, double r, double tol, std::vector<CVec2d> &pts)
{
    // Foot of the perpendicular from the centre; this holds only if u has unit length.
    const CVec2d f = o + u * (c - o).Dot(u);
    const double dist = (c - f).Length();
    if (dist > r + tol) return;
    if (std::fabs(dist - r) <= tol) {
        pts.push_back(f);
        return;
    }
    const double h = std::sqrt(std::max(0.0, r * r - dist * dist));
    pts.push_back(f - u * h);
    pts.push_back(f + u * h);
}

} // namespace

int CCurvCurvIntersector::IntersectEx(const CCurve2d &a, const CCurve2d &b, std::vector<CCurvCurvIntersection> &out,
                                      double tol)
{
    // Zero, negative and NaN tolerances all fall back to the default.
    if (!(tol > 0)) tol = g_DistEpsilon;
    const Carrier ka = carrierOf(a, tol), kb = carrierOf(b, tol);
    std::vector<CVec2d> pts;
    bool together = false; // the carriers coincide
    if (ka.point || kb.point) {
        pts.push_back(ka.point ? ka.p : kb.p);
    } else if (!ka.circle && !kb.circle) {
        const double cross = ka.dir.Cross(kb.dir);
        if (std::fabs(cross) < 1e-12) {
            together = std::fabs((kb.p - ka.p).Cross(ka.dir)) <= tol;
        } else {
            // Line (0,0) along (1,0) and line (2,-1) along (0,1): cross is 1, t is 2, and the
            // point is (2,0).
            const double t = (kb.p - ka.p).Cross(kb.dir) / cross;
            pts.push_back(ka.p + ka.dir * t);
        }
    } else if (ka.circle != kb.circle) {
        const Carrier &l = ka.circle ? kb : ka, &c = ka.circle ? ka : kb;
        lineCircle(l.p, l.dir, c.p, c.r, tol, pts);
    } else {
        const CVec2d d = kb.p - ka.p;
        const double dcc = d.Length();
        if (dcc <= tol) {
            together = std::fabs(ka.r - kb.r) <= tol;
        } else if (dcc <= ka.r + kb.r + tol && dcc >= std::fabs(ka.r - kb.r) - tol) {
            const CVec2d e = d / dcc;
            // Distance from a's centre, along the line of centres, to the chord through both
            // crossings. Radii 5 and 5 with centres 6 apart give x = 3 and h = 4.
            const double x = (ka.r * ka.r - kb.r * kb.r + dcc * dcc) / (2 * dcc);
            const double h2 = ka.r * ka.r - x * x;
            const bool touch = std::fabs(dcc - (ka.r + kb.r)) <= tol || std::fabs(dcc - std::fabs(ka.r - kb.r)) <= tol;
            if (touch || h2 <= 0) {
                // Circles that touch within tolerance give one point, held to a's radius. x is
                // negative when a lies inside b: radii 1 and 3 with centres 2 apart give x = -1.
                pts.push_back(ka.p + e * (x > 0 ? std::min(x, ka.r) : std::max(x, -ka.r)));
            } else {
                const CVec2d n(-e.y, e.x);
                const double h = std::sqrt(h2);
                pts.push_back(ka.p + e * x + n * h);
                pts.push_back(ka.p + e * x - n * h);
            }
        }
    }
    if (together) {
        // A shared piece can only begin or end where one of the curves does, so these four points
        // cover its limits.
        pts = {a.StartPoint(), a.EndPoint(), b.StartPoint(), b.EndPoint()};
    }

    std::vector<CCurvCurvIntersection> found;
    for (const CVec2d &p : pts) {
        CCurvCurvIntersection x;
        if (!onCurve(a, p, tol, x.t1) || !onCurve(b, p, tol, x.t2)) continue;
        x.point = p;
        const bool seen = std::any_of(found.begin(), found.end(),
                                      [&](const CCurvCurvIntersection &o) { return (o.point - p).Length() <= tol; });
        if (!seen) found.push_back(x);
    }
    // The overlap pass below compares neighbours, so it needs this order.
    std::sort(found.begin(), found.end(),
              [](const CCurvCurvIntersection &l, const CCurvCurvIntersection &r) { return l.t1 < r.t1; });
    // Of curves that run together, two neighbours bound a shared piece when
    // the first curve's point between them lies on the second.
    for (size_t k = 0; together && k + 1 < found.size(); ++k) {
        double t = 0;
        // For segments 0 to 4 and 2 to 6 on one line, 2 and 4 are found and the midpoint 3 lies on
        // both, so both are marked. Arcs that share only their two ends fail this test.
        if (onCurve(b, a.GetPoint((found[k].t1 + found[k + 1].t1) / 2), tol, t))
            found[k].overlap = found[k + 1].overlap = true;
    }
    // Results are added behind what the caller already has; the return value counts only the new
    // ones.
    out.insert(out.end(), found.begin(), found.end());
    return int(found.size());
}

} // namespace vgx
