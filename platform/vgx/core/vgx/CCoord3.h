#pragma once
#include "vgx/CVec3.h"

namespace vgx {

// A coordinate system: origin and three axes (not forced unit or
// orthogonal; the users say what they need).
class CCoord3 {
public:
    CVec3d origin{0, 0, 0};
    CVec3d xAxis{1, 0, 0}, yAxis{0, 1, 0}, zAxis{0, 0, 1};

    CCoord3() = default;
    CCoord3(const CVec3d &o, const CVec3d &x, const CVec3d &y, const CVec3d &z)
        : origin(o), xAxis(x), yAxis(y), zAxis(z) {}
    // Right-handed when the triple product of the axes is positive.
    bool IsRightHanded() const { return xAxis.Cross(yAxis).Dot(zAxis) > 0; }
};

} // namespace vgx
