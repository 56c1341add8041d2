/*
 * Fits an oriented box to a set of points and reads places from it. fromPoints puts the origin at
 * the mean, lets jacobiEigen3 diagonalise the points' covariance and takes two of the eigenvectors
 * as axes. extend then widens minimum and maximum, which are coordinates along those axes, so
 * origin and axes must be final before the first extend. center and corners turn such coordinates
 * back into positions.
 */
#include "OrientedBox.h"

#include <GeometryHelpers.h>

#include <cmath>
#include <limits>

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNormalTolerance = 1.1920929e-7f;

// Tangent of the rotation that zeroes an off-diagonal element.
float rotationTangent(float theta)
{
    const float sq = theta * theta;
    // Once theta squared swamps the 1, the root below would cancel to zero, or to no number for an
    // infinite square, so its limit 1 / (2 theta) is used.
    if (sq + 1.0f == sq)
        return 0.5f / theta;
    const float sign = theta < 0 ? -1.0f : 1.0f;
    return sign * (std::sqrt(sq + 1.0f) - std::fabs(theta));
}

} // namespace

// Inverted infinities let the first extend set both ends to that point's coordinates.
OrientedBox::OrientedBox() : minimum(kInf, kInf, kInf), maximum(-kInf, -kInf, -kInf) {}

bool OrientedBox::isValid() const
{
    // The negated test also rejects extents that are not a number, while a flat box with equal
    // ends passes.
    for (int i = 0; i < 3; ++i)
        if (!(double(maximum[i]) + 1e-12 >= double(minimum[i])))
            return false;
    return true;
}

vgx::CVec3f OrientedBox::center() const
{
    return origin + axisX * ((minimum.x + maximum.x) / 2) + axisY * ((minimum.y + maximum.y) / 2) +
           axisZ * ((minimum.z + maximum.z) / 2);
}

std::array<vgx::CVec3f, 8> OrientedBox::corners() const
{
    std::array<vgx::CVec3f, 8> out;
    for (int k = 0; k < 8; ++k) {
        const float a = (k & 1) ? maximum.x : minimum.x;
        const float b = (k & 2) ? maximum.y : minimum.y;
        const float c = (k & 4) ? maximum.z : minimum.z;
        out[size_t(k)] = origin + axisX * a + axisY * b + axisZ * c;
    }
    return out;
}

void OrientedBox::extend(OrientedBox &box, const vgx::CVec3f &p)
{
    const vgx::CVec3f d = p - box.origin;
    const float u = d.Dot(box.axisX), v = d.Dot(box.axisY), w = d.Dot(box.axisZ);
    box.minimum = {std::min(box.minimum.x, u), std::min(box.minimum.y, v), std::min(box.minimum.z, w)};
    box.maximum = {std::max(box.maximum.x, u), std::max(box.maximum.y, v), std::max(box.maximum.z, w)};
}

void OrientedBox::fromPoints(OrientedBox &box, const std::vector<vgx::CVec3f> &points)
{
    if (points.empty())
        return;
    vgx::CVec3f sum(0, 0, 0);
    for (const vgx::CVec3f &p : points)
        sum += p;
    const vgx::CVec3f mean = sum * (1.0f / float(points.size()));
    box.origin = mean;

    // The sums are not divided by the point count, as scaling a matrix leaves its eigenvectors
    // alone.
    SymmetricMatrix3 cov;
    for (const vgx::CVec3f &p : points) {
        const vgx::CVec3f d = p - mean;
        cov.xx += d.x * d.x;
        cov.yy += d.y * d.y;
        cov.zz += d.z * d.z;
        cov.xy += d.x * d.y;
        cov.xz += d.x * d.z;
        cov.yz += d.y * d.z;
    }
    vgx::CVec3f values;
    std::array<vgx::CVec3f, 3> vectors;
    jacobiEigen3(cov, values, vectors);
    box.axisX = vectors[0];
    box.axisY = vectors[1];
    GlobalUtils::normalizeVector3f(box.axisX, kNormalTolerance);
    GlobalUtils::normalizeVector3f(box.axisY, kNormalTolerance);
    // The cross product keeps the axes right-handed whatever sign the third eigenvector came with.
    box.axisZ = box.axisX.Cross(box.axisY);
    // extend only widens, so extents already in the box stay part of the result.
    for (const vgx::CVec3f &p : points)
        extend(box, p);
}

void jacobiEigen3(const SymmetricMatrix3 &a, vgx::CVec3f &eigenvalues, std::array<vgx::CVec3f, 3> &v)
{
    float xx = a.xx, yy = a.yy, zz = a.zz, xy = a.xy, xz = a.xz, yz = a.yz;
    v = {vgx::CVec3f(1, 0, 0), vgx::CVec3f(0, 1, 0), vgx::CVec3f(0, 0, 1)};
    // One Jacobi rotation in the (p, q) plane; r is the third axis, so pr and qr
    // are the two off-diagonal terms the rotation mixes.
    auto rotate = [&v](float &pp, float &qq, float &pq, float &pr, float &qr, int p, int q) {
        if (pq == 0.0f)
            return;
        // With pp = qq = 2 and pq = 1, theta is 0 and t is 1: the diagonal becomes 1 and 3, and c
        // = s = 0.7071.
        const float t = rotationTangent((qq - pp) * 0.5f / pq);
        const float c = 1.0f / std::sqrt(t * t + 1.0f), s = c * t;
        pp -= t * pq;
        qq += t * pq;
        pq = 0;
        // Both terms need the old pr and qr, so neither is stored before both are computed.
        const float nqr = c * qr + s * pr, npr = c * pr - s * qr;
        qr = nqr;
        pr = npr;
        const vgx::CVec3f vp = v[p] * c - v[q] * s, vq = v[q] * c + v[p] * s;
        v[p] = vp;
        v[q] = vq;
    };
    for (int sweep = 0; sweep < 32; ++sweep) {
        if (xy == 0.0f && xz == 0.0f && yz == 0.0f)
            break;
        rotate(xx, yy, xy, xz, yz, 0, 1);
        rotate(xx, zz, xz, xy, yz, 0, 2);
        rotate(yy, zz, yz, xy, xz, 1, 2);
    }
    eigenvalues = {xx, yy, zz};
}
