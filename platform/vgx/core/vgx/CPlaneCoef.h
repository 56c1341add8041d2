#pragma once
#include "vgx/CVec3.h"

namespace vgx {

// Plane a*x + b*y + c*z + d = 0; the positive side is where the sum is > 0.
class CPlaneCoef {
public:
    double a = 0, b = 0, c = 1, d = 0;

    CPlaneCoef() = default;
    CPlaneCoef(double aa, double bb, double cc, double dd) : a(aa), b(bb), c(cc), d(dd) {}
    // Plane through a point with a normal.
    static CPlaneCoef FromPointNormal(const CVec3d &p, const CVec3d &n) {
        const CVec3d u = n.Normalized();
        return {u.x, u.y, u.z, -u.Dot(p)};
    }
    CVec3d Normal() const { return {a, b, c}; }
    double Evaluate(const CVec3d &p) const { return a * p.x + b * p.y + c * p.z + d; }
    // Signed distance (the normal need not be unit).
    double Distance(const CVec3d &p) const {
        const double l = Normal().Length();
        return l > 0 ? Evaluate(p) / l : 0.0;
    }
    bool operator==(const CPlaneCoef &o) const { return a == o.a && b == o.b && c == o.c && d == o.d; }
};

} // namespace vgx
