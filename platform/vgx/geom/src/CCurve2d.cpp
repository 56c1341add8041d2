/*
 * Defines the shared distance tolerance and bounds a plane curve by its end points.
 */
#include "vgx/CCurve2d.h"

namespace vgx {

const double g_DistEpsilon = 1e-6;

bool CCurve2d::GetBoundingBox(CBox3d &box, bool) const
{
    const CVec2d a = StartPoint(), b = EndPoint();
    box.AddPoint({a.x, a.y, 0});
    box.AddPoint({b.x, b.y, 0});
    return true;
}

} // namespace vgx
