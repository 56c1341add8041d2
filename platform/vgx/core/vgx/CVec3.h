/*
 * Three-component arithmetic for points and directions alike. Dot and cross products, lengths and
 * normalising build on the component operators, with square roots taken in double and results
 * returned in T.
 */
#pragma once
#include <cmath>

namespace vgx {

// Three-component vector; also used for points.
template <typename T>
class CVec3 {
public:
    T x{}, y{}, z{};

    constexpr CVec3() = default;
    constexpr CVec3(T ax, T ay, T az) : x(ax), y(ay), z(az) {}
    // Explicit because converting between element types can lose precision or, for int, the
    // fraction.
    template <typename U>
    constexpr explicit CVec3(const CVec3<U> &o) : x(T(o.x)), y(T(o.y)), z(T(o.z)) {}

    // Indices other than 0 and 1 give z, without a range check.
    T &operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    const T &operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

    // No casts back to T here, unlike CVec2, so T must be a type that arithmetic does not promote,
    // such as int, float or double.
    CVec3 operator+(const CVec3 &o) const { return {x + o.x, y + o.y, z + o.z}; }
    CVec3 operator-(const CVec3 &o) const { return {x - o.x, y - o.y, z - o.z}; }
    CVec3 operator-() const { return {-x, -y, -z}; }
    CVec3 operator*(T s) const { return {x * s, y * s, z * s}; }
    CVec3 operator/(T s) const { return {x / s, y / s, z / s}; }
    CVec3 &operator+=(const CVec3 &o) { x += o.x; y += o.y; z += o.z; return *this; }
    CVec3 &operator-=(const CVec3 &o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    CVec3 &operator*=(T s) { x *= s; y *= s; z *= s; return *this; }
    CVec3 &operator/=(T s) { x /= s; y /= s; z /= s; return *this; }
    bool operator==(const CVec3 &o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const CVec3 &o) const { return !(*this == o); }

    T Dot(const CVec3 &o) const { return x * o.x + y * o.y + z * o.z; }
    // Right-handed: (1, 0, 0) x (0, 1, 0) = (0, 0, 1). Swapping the operands flips the sign, and
    // parallel vectors give zero.
    CVec3 Cross(const CVec3 &o) const {
        return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
    }
    // Component-wise product.
    CVec3 Mul(const CVec3 &o) const { return {x * o.x, y * o.y, z * o.z}; }
    T SquaredLength() const { return x * x + y * y + z * z; }
    T Length() const { return T(std::sqrt(double(SquaredLength()))); }
    T Distance(const CVec3 &o) const { return (*this - o).Length(); }
    // Unit vector; a zero vector stays zero.
    CVec3 Normalized() const {
        // The squares are summed in T before widening, so the range of T limits the input.
        const double l = std::sqrt(double(SquaredLength()));
        return l > 0 ? CVec3(T(x / l), T(y / l), T(z / l)) : CVec3();
    }
    // Returns the length before scaling; 0 means the vector was left unchanged.
    T Normalize() {
        const T l = Length();
        if (l > 0) { x /= l; y /= l; z /= l; }
        return l;
    }
};

template <typename T>
inline CVec3<T> operator*(T s, const CVec3<T> &v) { return v * s; }

using CVec3f = CVec3<float>;
using CVec3d = CVec3<double>;
using CVec3i = CVec3<int>;

} // namespace vgx
