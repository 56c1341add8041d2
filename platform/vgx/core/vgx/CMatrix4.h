#pragma once
#include "vgx/CVec3.h"
#include "vgx/CVec4.h"

#include <cmath>

namespace vgx {

// 4x4 matrix in the row-vector convention: 16 values stored row after row,
// a point is the row vector (x, y, z, 1) times the matrix and the
// translation sits in the fourth row (elements 12, 13, 14 counted from 0).
// A * B applies A first, then B.
template <typename T>
class CMatrix4 {
public:
    T m[16];

    CMatrix4() { MakeIdentity(); }
    explicit CMatrix4(const T *values) {
        for (int i = 0; i < 16; ++i) m[i] = values[i];
    }
    CMatrix4(T a00, T a01, T a02, T a03, T a10, T a11, T a12, T a13,
             T a20, T a21, T a22, T a23, T a30, T a31, T a32, T a33)
        : m{a00, a01, a02, a03, a10, a11, a12, a13, a20, a21, a22, a23, a30, a31, a32, a33} {}
    template <typename U>
    explicit CMatrix4(const CMatrix4<U> &o) {
        for (int i = 0; i < 16; ++i) m[i] = T(o.m[i]);
    }

    static CMatrix4 Identity() { return CMatrix4(); }
    static CMatrix4 Translation(const CVec3<T> &t) {
        CMatrix4 r;
        r.SetTranslation(t);
        return r;
    }
    static CMatrix4 Scaling(const CVec3<T> &s) {
        CMatrix4 r;
        r(0, 0) = s.x; r(1, 1) = s.y; r(2, 2) = s.z;
        return r;
    }
    // Rotation by an angle in radians about an axis through the origin
    // (right-handed: a positive angle about +Z turns +X towards +Y).
    static CMatrix4 Rotation(T angle, const CVec3<T> &axis) {
        CMatrix4 r;
        const CVec3<T> a = axis.Normalized();
        if (a.SquaredLength() == T(0)) return r;
        const T c = T(std::cos(angle)), s = T(std::sin(angle)), t = T(1) - c;
        // Transposed form of the column-vector rotation.
        r(0, 0) = t * a.x * a.x + c;       r(0, 1) = t * a.x * a.y + s * a.z; r(0, 2) = t * a.x * a.z - s * a.y;
        r(1, 0) = t * a.x * a.y - s * a.z; r(1, 1) = t * a.y * a.y + c;       r(1, 2) = t * a.y * a.z + s * a.x;
        r(2, 0) = t * a.x * a.z + s * a.y; r(2, 1) = t * a.y * a.z - s * a.x; r(2, 2) = t * a.z * a.z + c;
        return r;
    }
    // Rotation about an axis through a pivot point.
    static CMatrix4 Rotation(T angle, const CVec3<T> &axis, const CVec3<T> &pivot) {
        return Translation(-pivot) * Rotation(angle, axis) * Translation(pivot);
    }

    T &operator()(int row, int col) { return m[row * 4 + col]; }
    const T &operator()(int row, int col) const { return m[row * 4 + col]; }
    T &operator[](int i) { return m[i]; }
    const T &operator[](int i) const { return m[i]; }
    T *Data() { return m; }
    const T *Data() const { return m; }

    void MakeIdentity() {
        for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? T(1) : T(0);
    }
    // Exact test: every element equals the identity's.
    bool IsIdentity() const {
        for (int i = 0; i < 16; ++i)
            if (m[i] != ((i % 5 == 0) ? T(1) : T(0))) return false;
        return true;
    }

    bool operator==(const CMatrix4 &o) const {
        for (int i = 0; i < 16; ++i)
            if (m[i] != o.m[i]) return false;
        return true;
    }
    bool operator!=(const CMatrix4 &o) const { return !(*this == o); }

    CMatrix4 operator*(const CMatrix4 &b) const {
        CMatrix4 r;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                T s = 0;
                for (int k = 0; k < 4; ++k) s += (*this)(i, k) * b(k, j);
                r(i, j) = s;
            }
        return r;
    }
    CMatrix4 &operator*=(const CMatrix4 &b) { return *this = *this * b; }

    CVec3<T> GetTranslation() const { return {m[12], m[13], m[14]}; }
    void SetTranslation(const CVec3<T> &t) { m[12] = t.x; m[13] = t.y; m[14] = t.z; }
    // Row i (0..3) as a vector of its first three elements.
    CVec3<T> Row(int i) const { return {m[i * 4], m[i * 4 + 1], m[i * 4 + 2]}; }
    void SetRow(int i, const CVec3<T> &v) { m[i * 4] = v.x; m[i * 4 + 1] = v.y; m[i * 4 + 2] = v.z; }

    CVec4<T> Transform(const CVec4<T> &v) const {
        CVec4<T> r;
        for (int j = 0; j < 4; ++j)
            r[j] = v.x * (*this)(0, j) + v.y * (*this)(1, j) + v.z * (*this)(2, j) + v.w * (*this)(3, j);
        return r;
    }
    // (x, y, z, 1) * M divided by w (w = 0 leaves the division out).
    CVec3<T> TransformPoint(const CVec3<T> &p) const {
        const CVec4<T> r = Transform(CVec4<T>(p, T(1)));
        if (r.w != T(0) && r.w != T(1)) return {r.x / r.w, r.y / r.w, r.z / r.w};
        return r.Xyz();
    }
    // (x, y, z, 0) * M.
    CVec3<T> TransformVector(const CVec3<T> &v) const {
        return Transform(CVec4<T>(v, T(0))).Xyz();
    }

    CMatrix4 Transposed() const {
        CMatrix4 r;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) r(i, j) = (*this)(j, i);
        return r;
    }
    void Transpose() { *this = Transposed(); }

    T Determinant() const {
        T inv[16];
        Cofactors(inv);
        return m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    }

    // Full inverse. Returns false and leaves the matrix unchanged when it is
    // singular.
    bool Invert() {
        T inv[16];
        Cofactors(inv);
        const double det = double(m[0]) * inv[0] + double(m[1]) * inv[4] + double(m[2]) * inv[8] + double(m[3]) * inv[12];
        if (det == 0.0 || !std::isfinite(det)) return false;
        const double d = 1.0 / det;
        for (int i = 0; i < 16; ++i) m[i] = T(inv[i] * d);
        return true;
    }
    // Inverse, or the matrix unchanged when it is singular.
    CMatrix4 Inverse() const {
        CMatrix4 r = *this;
        r.Invert();
        return r;
    }

private:
    // Adjugate (transposed cofactors), laid out so that M * adj = det * I.
    void Cofactors(T *inv) const {
        inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] + m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
        inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] - m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
        inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] + m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
        inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] - m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
        inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] - m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
        inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] + m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
        inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] - m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
        inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] + m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
        inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] + m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
        inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] - m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
        inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] + m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
        inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] - m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
        inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] - m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
        inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] + m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
        inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] - m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
        inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] + m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    }
};

using CMatrix4f = CMatrix4<float>;
using CMatrix4d = CMatrix4<double>;

} // namespace vgx
