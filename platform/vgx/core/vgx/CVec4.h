/*
 * Carries x, y, z plus a w, so that one matrix product serves both points and directions.
 */
#pragma once
#include "vgx/CVec3.h"

namespace vgx {

// Homogeneous four-component vector.
template <typename T>
class CVec4 {
public:
    T x{}, y{}, z{}, w{};

    constexpr CVec4() = default;
    constexpr CVec4(T ax, T ay, T az, T aw) : x(ax), y(ay), z(az), w(aw) {}
    // CMatrix4 passes w = 1 for points, which picks up the translation, and w = 0 for directions,
    // which does not.
    constexpr CVec4(const CVec3<T> &v, T aw) : x(v.x), y(v.y), z(v.z), w(aw) {}

    T &operator[](int i) { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
    const T &operator[](int i) const { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
    bool operator==(const CVec4 &o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
    // Drops w without dividing by it.
    CVec3<T> Xyz() const { return {x, y, z}; }
    T Dot(const CVec4 &o) const { return x * o.x + y * o.y + z * o.z + w * o.w; }
};

using CVec4f = CVec4<float>;
using CVec4d = CVec4<double>;

} // namespace vgx
