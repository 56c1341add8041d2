/*
 * Cuts the view ray under a pixel with a horizontal plane.
 */
#include "ViewHelpers.h"

#include <vgx/CViewer.h>

#include <cmath>

namespace GlobalUtils {

bool screenPointAtHeight(const vgx::CViewer *viewer, int x, int y, double height,
                         vgx::CVec3f &point)
{
    point = vgx::CVec3f();
    if (!viewer)
        return false;
    vgx::CVec3f nearPoint, farPoint;
    viewer->ScreenToRay(static_cast<float>(x), static_cast<float>(y), nearPoint, farPoint);
    const vgx::CVec3d p0(nearPoint);
    const vgx::CVec3d d = vgx::CVec3d(farPoint) - p0;
    const vgx::CVec3d n(0, 0, 1);
    const double denominator = n.Dot(d);
    if (std::fabs(denominator) < 1e-6)
        return false;
    // Solves p0.z + m * d.z = height: p0.z 10, d.z -20 and height 4 give m = 0.3. It is not held
    // to 0..1.
    const double m = -n.Dot(p0 - vgx::CVec3d(0, 0, height)) / denominator;
    point = vgx::CVec3f(p0 + d * m);
    return true;
}

} // namespace GlobalUtils
