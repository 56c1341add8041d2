#pragma once
#include <vgx/CCurve2d.h>

#include <vector>

namespace vgx {

struct CCurvCurvIntersection {
    CVec2d point;
    double t1 = 0; // parameter on the first curve
    double t2 = 0; // parameter on the second curve
    // An end of a piece the two curves share.
    bool overlap = false;
};

// Intersections of two bounded lines or arcs.
class CCurvCurvIntersector {
public:
    // Appends the points both curves pass within tol of, in rising t1; a
    // tangency gives one point; curves that run together give the ends of
    // the shared pieces, marked overlap. Returns the number appended.
    static int IntersectEx(const CCurve2d &a, const CCurve2d &b, std::vector<CCurvCurvIntersection> &out,
                           double tol = g_DistEpsilon);
};

} // namespace vgx
