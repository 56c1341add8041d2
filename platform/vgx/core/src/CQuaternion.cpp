/*
 * Converts rotations between quaternions, an angle in radians about an axis, and row-vector
 * matrices, and blends them. Matrix elements are transposed on the way in and on the way out, so
 * the two matrix conversions undo each other. Conversions out of a quaternion normalise it first,
 * and input without a usable direction gives a fixed fallback instead of a division by zero.
 */
#include "vgx/CQuaternion.h"

#include <algorithm>
#include <cmath>

namespace vgx {

CQuaternion CQuaternion::FromAngleAxis(double angle, const CVec3d &axis)
{
    const CVec3d a = axis.Normalized();
    if (a.SquaredLength() == 0.0) return {};
    const double h = angle * 0.5, s = std::sin(h);
    // A quarter turn about z has h = pi/4 and gives (w, x, y, z) = (0.707, 0, 0, 0.707).
    return {std::cos(h), a.x * s, a.y * s, a.z * s};
}

CQuaternion CQuaternion::FromRotationMatrix(const CMatrix4d &src)
{
    // Column-convention element r[i][j] is the row-vector matrix's (j, i).
    double r[3][3];
    for (int row = 0; row < 3; ++row) {
        CVec3d v = src.Row(row);
        const double l = v.Length();
        // Dividing by the row length takes scale out, since the formulas below hold only for unit
        // rows. A zero row stays zero.
        if (l > 0) v /= l;
        for (int c = 0; c < 3; ++c) r[c][row] = v[c];
    }
    CQuaternion q;
    const double trace = r[0][0] + r[1][1] + r[2][2];
    // Each branch takes the root for a component that is large, because s is four times that
    // component and the others are divided by it. A half turn about x has the diagonal 1, -1, -1
    // and trace -1: the next branch gives s = 4, x = 1 and w = 0, where this one would take the
    // root of zero.
    if (trace > 0.0) {
        const double s = std::sqrt(trace + 1.0) * 2.0;
        q.w = 0.25 * s;
        q.x = (r[2][1] - r[1][2]) / s;
        q.y = (r[0][2] - r[2][0]) / s;
        q.z = (r[1][0] - r[0][1]) / s;
    } else if (r[0][0] > r[1][1] && r[0][0] > r[2][2]) {
        const double s = std::sqrt(1.0 + r[0][0] - r[1][1] - r[2][2]) * 2.0;
        q.w = (r[2][1] - r[1][2]) / s;
        q.x = 0.25 * s;
        q.y = (r[0][1] + r[1][0]) / s;
        q.z = (r[0][2] + r[2][0]) / s;
    } else if (r[1][1] > r[2][2]) {
        const double s = std::sqrt(1.0 + r[1][1] - r[0][0] - r[2][2]) * 2.0;
        q.w = (r[0][2] - r[2][0]) / s;
        q.x = (r[0][1] + r[1][0]) / s;
        q.y = 0.25 * s;
        q.z = (r[1][2] + r[2][1]) / s;
    } else {
        const double s = std::sqrt(1.0 + r[2][2] - r[0][0] - r[1][1]) * 2.0;
        q.w = (r[1][0] - r[0][1]) / s;
        q.x = (r[0][2] + r[2][0]) / s;
        q.y = (r[1][2] + r[2][1]) / s;
        q.z = 0.25 * s;
    }
    // NaN input, or rows so far from orthogonal that a root turns negative, ends up here and
    // yields the default quaternion.
    if (!std::isfinite(q.w) || !std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z)) return {};
    return q.Normalized();
}

CQuaternion CQuaternion::FromRotationMatrix(const CMatrix4f &m)
{
    return FromRotationMatrix(CMatrix4d(m));
}

CQuaternion CQuaternion::Slerp(double t, const CQuaternion &q1, const CQuaternion &q2, bool shortestPath)
{
    double cosom = q1.Dot(q2);
    CQuaternion b = q2;
    // q and -q are the same rotation, so flipping one end when the dot product is negative makes
    // the blend take the shorter arc.
    if (shortestPath && cosom < 0.0) {
        cosom = -cosom;
        b = -q2;
    }
    double k0, k1;
    // As the dot product nears 1 or -1, sinom nears zero and the weights could no longer be
    // divided by it.
    if (std::fabs(cosom) < 1.0 - 1e-6) {
        const double om = std::acos(std::clamp(cosom, -1.0, 1.0));
        const double sinom = std::sin(om);
        k0 = std::sin((1.0 - t) * om) / sinom;
        k1 = std::sin(t * om) / sinom;
    } else {
        // Nearly the same rotation: linear blend, normalised below.
        k0 = 1.0 - t;
        k1 = t;
    }
    const CQuaternion r(k0 * q1.w + k1 * b.w, k0 * q1.x + k1 * b.x, k0 * q1.y + k1 * b.y, k0 * q1.z + k1 * b.z);
    // With shortestPath off, exactly opposite ends cancel at t = 0.5. A zero sum has no direction,
    // so q1 is returned.
    return r.Norm() > 0.0 ? r.Normalized() : q1;
}

void CQuaternion::ToAngleAxis(double &angle, CVec3d &axis) const
{
    CQuaternion q = Normalized();
    // With w not negative the angle lies in 0..pi: a turn of 270 degrees about z comes out as 90
    // degrees about -z.
    if (q.w < 0.0) q = -q;
    const double s = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    // Without a turn any axis would do; x is given so that callers still get a unit vector.
    if (s < 1e-12) {
        angle = 0.0;
        axis = {1.0, 0.0, 0.0};
        return;
    }
    angle = 2.0 * std::atan2(s, q.w);
    axis = {q.x / s, q.y / s, q.z / s};
}

void CQuaternion::ToAngleAxis(float &angle, CVec3f &axis) const
{
    double a;
    CVec3d v;
    ToAngleAxis(a, v);
    angle = float(a);
    axis = CVec3f(v);
}

CMatrix4d CQuaternion::ToRotationMatrix() const
{
    const CQuaternion q = Normalized();
    const double xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const double xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const double wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    CMatrix4d m;
    // Transposed form of the column-vector matrix.
    m(0, 0) = 1 - 2 * (yy + zz); m(1, 0) = 2 * (xy - wz);     m(2, 0) = 2 * (xz + wy);
    m(0, 1) = 2 * (xy + wz);     m(1, 1) = 1 - 2 * (xx + zz); m(2, 1) = 2 * (yz - wx);
    m(0, 2) = 2 * (xz - wy);     m(1, 2) = 2 * (yz + wx);     m(2, 2) = 1 - 2 * (xx + yy);
    return m;
}

CMatrix4f CQuaternion::ToRotationMatrixF() const
{
    return CMatrix4f(ToRotationMatrix());
}

CVec3d CQuaternion::Rotate(const CVec3d &v) const
{
    return ToRotationMatrix().TransformVector(v);
}

double CQuaternion::Norm() const
{
    return std::sqrt(w * w + x * x + y * y + z * z);
}

CQuaternion CQuaternion::Normalized() const
{
    const double n = Norm();
    if (n == 0.0) return {};
    return {w / n, x / n, y / n, z / n};
}

CQuaternion CQuaternion::operator*(const CQuaternion &o) const
{
    // The order of the factors matters: for row vectors the matrix of a * b is that of b times
    // that of a, so b turns first.
    return {w * o.w - x * o.x - y * o.y - z * o.z,
            w * o.x + x * o.w + y * o.z - z * o.y,
            w * o.y - x * o.z + y * o.w + z * o.x,
            w * o.z + x * o.y - y * o.x + z * o.w};
}

} // namespace vgx
