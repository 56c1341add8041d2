#pragma once
#include <vgx/CVec3.h>

#include <array>
#include <vector>

// Box along three axes around an origin; minimum and maximum are the
// extents of the boxed points along the axes, measured from the origin.
// An empty box has inverted infinite extents and is not valid.
struct OrientedBox
{
    vgx::CVec3f origin{0, 0, 0};
    vgx::CVec3f axisX{1, 0, 0};
    vgx::CVec3f axisY{0, 1, 0};
    vgx::CVec3f axisZ{0, 0, 1};
    vgx::CVec3f minimum;
    vgx::CVec3f maximum;

    OrientedBox();

    bool isValid() const;
    // Meaningful for a valid box only.
    vgx::CVec3f center() const;
    // Corner k takes the maximum on X when bit 0 of k is set, on Y for bit
    // 1, on Z for bit 2.
    std::array<vgx::CVec3f, 8> corners() const;

    // Fits the box to the points (at least one): origin at their mean, axes
    // the eigenvectors of their covariance in the order the Jacobi sweeps
    // leave them (not sorted by eigenvalue), Z = X x Y.
    static void fromPoints(OrientedBox &box, const std::vector<vgx::CVec3f> &points);
    static void extend(OrientedBox &box, const vgx::CVec3f &p);
};

// Symmetric 3x3 matrix given by its diagonal and off-diagonal elements.
struct SymmetricMatrix3
{
    float xx = 0, yy = 0, zz = 0, xy = 0, xz = 0, yz = 0;
};

// Cyclic Jacobi method (at most 32 sweeps). eigenvalues receives the final
// diagonal, eigenvectors the rows of V.
void jacobiEigen3(const SymmetricMatrix3 &a, vgx::CVec3f &eigenvalues, std::array<vgx::CVec3f, 3> &eigenvectors);
