/*
 * Plain 2-D vector arithmetic for any number type. Operators return new values or change the
 * vector in place, and lengths take their square root in double before converting back to T.
 */
#pragma once
#include <cmath>

namespace vgx {

// Two-component vector.
template <typename T>
class CVec2 {
public:
    T x{}, y{};

    constexpr CVec2() = default;
    constexpr CVec2(T ax, T ay) : x(ax), y(ay) {}
    template <typename U>
    constexpr explicit CVec2(const CVec2<U> &o) : x(T(o.x)), y(T(o.y)) {}

    // There is no range check: any index other than 0 gives y.
    T &operator[](int i) { return i == 0 ? x : y; }
    const T &operator[](int i) const { return i == 0 ? x : y; }

    // The casts back to T are needed for types narrower than int, whose sums are promoted to int
    // and could not be narrowed inside braces.
    CVec2 operator+(const CVec2 &o) const { return {T(x + o.x), T(y + o.y)}; }
    CVec2 operator-(const CVec2 &o) const { return {T(x - o.x), T(y - o.y)}; }
    CVec2 operator-() const { return {T(-x), T(-y)}; }
    CVec2 operator*(T s) const { return {T(x * s), T(y * s)}; }
    CVec2 operator/(T s) const { return {T(x / s), T(y / s)}; }
    CVec2 &operator+=(const CVec2 &o) { x += o.x; y += o.y; return *this; }
    CVec2 &operator-=(const CVec2 &o) { x -= o.x; y -= o.y; return *this; }
    CVec2 &operator*=(T s) { x *= s; y *= s; return *this; }
    bool operator==(const CVec2 &o) const { return x == o.x && y == o.y; }
    bool operator!=(const CVec2 &o) const { return !(*this == o); }

    T Dot(const CVec2 &o) const { return x * o.x + y * o.y; }
    // z of the 3-D cross product.
    T Cross(const CVec2 &o) const { return x * o.y - y * o.x; }
    T SquaredLength() const { return x * x + y * y; }
    T Length() const { return T(std::sqrt(double(SquaredLength()))); }
    // Unit vector; a zero vector stays zero.
    CVec2 Normalized() const {
        // Dividing by a double length keeps precision for float; for int the quotients are
        // truncated, so (3, 4) gives (0, 0).
        const double l = std::sqrt(double(SquaredLength()));
        return l > 0 ? CVec2(T(x / l), T(y / l)) : CVec2();
    }
    // Scales in place and returns the length from before; a zero vector is left as it is and
    // returns 0.
    T Normalize() {
        const T l = Length();
        if (l > 0) { x /= l; y /= l; }
        return l;
    }
};

template <typename T>
inline CVec2<T> operator*(T s, const CVec2<T> &v) { return v * s; }

using CVec2f = CVec2<float>;
using CVec2d = CVec2<double>;
using CVec2i = CVec2<int>;

} // namespace vgx
