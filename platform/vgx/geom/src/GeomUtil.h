#pragma once
#include <vgx/CVec3.h>
#include <vgx/XDbArchive.h>

#include <cmath>

namespace vgx::geomutil {

inline constexpr double kPi = 3.14159265358979323846;

// Two unit vectors completing n to a right-handed frame (u x v = n).
inline void basis(const CVec3d &n, CVec3d &u, CVec3d &v)
{
    const CVec3d a = std::fabs(n.x) < 0.9 ? CVec3d(1, 0, 0) : CVec3d(0, 1, 0);
    u = (a - n * a.Dot(n)).Normalized();
    if (u.SquaredLength() == 0) u = {1, 0, 0};
    v = n.Cross(u).Normalized();
}

inline CVec3f f(const CVec3d &v) { return CVec3f(v); }

inline void serialize(XDbArchive &ar, CVec3d &v)
{
    ar.Serialize(v.x);
    ar.Serialize(v.y);
    ar.Serialize(v.z);
}

// Type code first, as every form starts.
inline bool typeCode(XDbArchive &ar, int code)
{
    int32_t c = code;
    ar.Serialize(c);
    return ar.Good() && c == code;
}

} // namespace vgx::geomutil
