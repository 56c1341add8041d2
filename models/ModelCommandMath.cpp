/*
 * Works out angles, matrices and points for the model commands without keeping any state. The
 * matrices hold their translation in the last four values, chosen so that the pivot maps onto
 * itself.
 */
#include "ModelCommandMath.h"

#include <ValueHelpers.h>
#include <vgx/CViewer.h>

#include <algorithm>
#include <cmath>

namespace ModelCommandMath {

float turnAngle(const vgx::CVec3f &pivot, const vgx::CVec3f &p, float previous)
{
    const vgx::CVec3f v = p - pivot;
    const float length = v.Length();
    // Written as a negated comparison so that a NaN length also keeps the previous angle.
    if (!(length > 1e-6f))
        return previous;
    // Rounding can push the quotient just past 1, where acos gives NaN. acos covers only 0 to pi,
    // so the sign comes from y: v = (0, -2, 0) gives -pi/2.
    const float c = std::clamp(v.x / length, -1.0f, 1.0f);
    const float a = std::acos(c);
    return v.y < 0 ? -a : a;
}

vgx::CMatrix4f rotationAbout(const vgx::CVec3f &pivot, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    const float bx = pivot.x, by = pivot.y;
    return vgx::CMatrix4f(c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, bx * (1 - c) + by * s, by * (1 - c) - bx * s, 0, 1);
}

vgx::CMatrix4f scalingAbout(const vgx::CVec3f &pivot, const vgx::CVec3f &f)
{
    // Factor 2 about x = 3 gives the offset -3, and 3 * 2 - 3 is 3 again.
    return vgx::CMatrix4f(f.x, 0, 0, 0, 0, f.y, 0, 0, 0, 0, f.z, 0, (1 - f.x) * pivot.x, (1 - f.y) * pivot.y,
                          (1 - f.z) * pivot.z, 1);
}

bool screenToPlane(const vgx::CViewer *viewer, int x, int y, const vgx::CVec3f &planePoint, vgx::CVec3f &out)
{
    if (!viewer)
        return false;
    vgx::CVec3f n, f;
    viewer->ScreenToRay(float(x), float(y), n, f);
    vgx::CVec3f d = f - n;
    const float length = d.Length();
    d = length < 1.1920929e-7f ? vgx::CVec3f() : d / length;
    const float point[3] = {n.x, n.y, n.z};
    const float direction[3] = {d.x, d.y, d.z};
    const float normal[3] = {0, 0, 1};
    float t = 0;
    if (!GlobalUtils::intersectLineWithPlane(point, direction, normal, -planePoint.z, t))
        return false;
    out = n + d * t;
    return true;
}

vgx::CVec3f bottomCentre(const vgx::CVec3f &min, const vgx::CVec3f &max)
{
    return {(min.x + max.x) / 2, (min.y + max.y) / 2, min.z};
}

} // namespace ModelCommandMath
