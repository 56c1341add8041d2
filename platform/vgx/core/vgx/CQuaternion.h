#pragma once
#include "vgx/CMatrix4.h"
#include "vgx/CVec3.h"

namespace vgx {

// Unit quaternion (w, x, y, z) for rotations. Matrices follow the
// row-vector convention of CMatrix4; angles are in radians.
class CQuaternion {
public:
    double w = 1.0, x = 0.0, y = 0.0, z = 0.0;

    CQuaternion() = default;
    CQuaternion(double aw, double ax, double ay, double az) : w(aw), x(ax), y(ay), z(az) {}

    static CQuaternion FromAngleAxis(double angle, const CVec3d &axis);
    // Rotation part (upper 3x3) of a row-vector matrix, by the trace method.
    // Scaled rows are normalised first.
    static CQuaternion FromRotationMatrix(const CMatrix4d &m);
    static CQuaternion FromRotationMatrix(const CMatrix4f &m);

    // Spherical interpolation from q1 (t = 0) to q2 (t = 1); with
    // shortestPath the result takes the shorter of the two arcs.
    static CQuaternion Slerp(double t, const CQuaternion &q1, const CQuaternion &q2, bool shortestPath = false);

    // Angle in [0, pi] (radians) and unit axis; the identity gives 0 and +X.
    void ToAngleAxis(double &angle, CVec3d &axis) const;
    void ToAngleAxis(float &angle, CVec3f &axis) const;
    CMatrix4d ToRotationMatrix() const;
    CMatrix4f ToRotationMatrixF() const;

    CVec3d Rotate(const CVec3d &v) const;

    double Dot(const CQuaternion &o) const { return w * o.w + x * o.x + y * o.y + z * o.z; }
    double Norm() const;
    CQuaternion Normalized() const;
    CQuaternion Conjugate() const { return {w, -x, -y, -z}; }
    // Hamilton product: (a * b) rotates by b first, then by a.
    CQuaternion operator*(const CQuaternion &o) const;
    CQuaternion operator-() const { return {-w, -x, -y, -z}; }
    bool operator==(const CQuaternion &o) const { return w == o.w && x == o.x && y == o.y && z == o.z; }
};

} // namespace vgx
