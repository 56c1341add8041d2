/*
 * Blends camera poses and view frames, normalises vectors and re-aims planes, keeping nothing
 * between calls. A pose blend widens its floats to double and picks a path: directions that nearly
 * agree go to straight, the rest to orbit, which sets up an axis and moves the eye round it in
 * cylindrical coordinates. If orbit reports failure, straight overwrites its partial results. The
 * 9-float frame blend goes through turnTowards instead.
 */
#include "GeometryHelpers.h"

#include <vgx/CMatrix4.h>
#include <vgx/CPlane.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace GlobalUtils {

namespace {

using V = vgx::CVec3d;

constexpr double kEps = FLT_EPSILON;
constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;
// Directions closer than this (sine of their angle) take the straight path:
// the orbit axis of two such lines of sight is not well defined.
constexpr double kNearlyParallel = 1e-2;

V toD(const vgx::CVec3f &v)
{
    return V(v);
}

vgx::CVec3f toF(const V &v)
{
    return vgx::CVec3f(v);
}

V normalise(const V &v)
{
    const double l = v.Length();
    return l < kEps ? V() : v / l;
}

double angle(const V &a, const V &b)
{
    const double l = a.Length() * b.Length();
    if (l < kEps * kEps)
        return 0;
    // Rounding can push the cosine of equal directions just above 1, where acos gives NaN.
    return std::acos(std::clamp(a.Dot(b) / l, -1.0, 1.0));
}

// Both sides are squared, so no root is needed. Opposite vectors pass too, as does a zero vector;
// interpolateCameraPose adds a dot product to tell the sense.
bool parallel(const V &u, const V &v, double tolerance)
{
    return u.Cross(v).SquaredLength() <= u.SquaredLength() * v.SquaredLength() * tolerance * tolerance;
}

// One correction is enough for a difference of at most a full turn: from 350 to 10 degrees is
// -340, which becomes +20, the short way round.
double wrap(double a)
{
    if (a > kPi)
        return a - kTwoPi;
    if (a < -kPi)
        return a + kTwoPi;
    return a;
}

bool finite(const V &v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Same direction: the eye moves on the line and the up vector turns about
// the view direction.
void straight(const V &pA, const V &dA, const V &uA, const V &pB, const V &dB, const V &uB,
              double t, bool exactlyParallel, V &eye, V &dir, V &up)
{
    eye = pA + (pB - pA) * t;
    dir = exactlyParallel ? dA : dA + (dB - dA) * std::clamp(t, 0.0, 1.0);
    const double v = angle(uA, uB);
    if (!(v > 0)) {
        up = uA;
        return;
    }
    const double s = uA.Cross(uB).Dot(dA) < 0 ? -v : v;
    up = normalise(uA) * std::cos(s * t) + normalise(dA.Cross(uA)) * std::sin(s * t);
}

// A point relative to the orbit axis: height along it, distance from it and angle round it,
// counted from y towards z. On the axis the angle means nothing and defined stays false.
struct Cylinder
{
    double h = 0;
    double r = 0;
    double theta = 0;
    bool defined = false;
};

Cylinder cylindrical(const V &p, const V &o, const V &x, const V &y)
{
    Cylinder c;
    const V rel = p - o;
    c.h = rel.Dot(x);
    const V radial = rel - x * c.h;
    c.r = radial.Length();
    if (c.r < kEps * std::max(1.0, rel.Length()))
        return c; // on the axis: no angle of its own
    c.defined = true;
    c.theta = angle(y, radial);
    // An angle between vectors stops at 180 degrees, so the cross product tells the side: a point
    // on -z measures 90 and becomes 270.
    if (c.theta > kEps && std::fabs(c.theta - kPi) > kEps && y.Cross(radial).Dot(x) < 0)
        c.theta = kTwoPi - c.theta;
    return c;
}

bool orbit(const V &pA, const V &dA, const V &uA, const V &pB, const V &dB, const V &uB, double t,
           V &eye, V &dir, V &up)
{
    V o, x, y, z;
    if (parallel(dA, dB, kNearlyParallel)) { // opposite directions
        // Opposite directions have no single crossing point, so the path turns about the midpoint
        // of the eyes.
        o = (pA + pB) * 0.5;
        const V worldUp(0, 0, 1);
        x = parallel(dA, worldUp, kEps) ? V(1, 0, 0) : normalise(dA.Cross(worldUp).Cross(dA));
        y = normalise(dB);
        z = normalise(x.Cross(y));
    } else {
        // vA and vB are normals of the two planes that hold a line of sight and n. The axis is
        // where these planes meet, so lines passing at different heights work too.
        const V n = dA.Cross(dB);
        const V vA = dA.Cross(n);
        const V vB = dB.Cross(n);
        z = normalise(vA);
        x = normalise(vA.Cross(vB));
        const double a11 = vA.SquaredLength(), a12 = vA.Dot(vB), a22 = vB.SquaredLength();
        const double det = a11 * a22 - a12 * a12;
        if (x.SquaredLength() == 0 || std::fabs(det) <= kEps * a11 * a22)
            return false;
        // Cramer's rule for the point with o.vA = pA.vA and o.vB = pB.vB. Eyes at (10, 0, 0) and
        // (0, 10, 0) looking at the origin give o = (0, 0, 0), and halfway the eye is near (7.07,
        // 7.07, 0), not (5, 5, 0).
        const double b1 = pA.Dot(vA), b2 = pB.Dot(vB);
        const double alpha = (b1 * a22 - b2 * a12) / det;
        const double beta = (a11 * b2 - a12 * b1) / det;
        o = vA * alpha + vB * beta;
        y = normalise(z.Cross(x));
    }

    Cylinder a = cylindrical(pA, o, x, y);
    Cylinder b = cylindrical(pB, o, x, y);
    // An eye on the axis takes the other eye's angle.
    if (!a.defined)
        a.theta = b.theta;
    if (!b.defined)
        b.theta = a.theta;

    const double c = std::clamp(t, 0.0, 1.0);
    const double theta = a.theta + c * wrap(b.theta - a.theta);
    const double r = a.r + c * (b.r - a.r);
    const double h = a.h + c * (b.h - a.h);
    const auto radial = [&](double phi) { return y * std::cos(phi) + z * std::sin(phi); };

    eye = o + radial(theta) * r + x * h;
    const bool inward = radial(a.theta).Dot(dA) < 0;
    dir = inward ? -radial(theta) : radial(theta);
    const V side = inward ? radial(theta + kPi / 2) : -radial(theta + kPi / 2);

    // Angle of an up vector about d, from d x x towards x. side is the same cross product for the
    // blended direction, so up can be rebuilt from the blended angle.
    const auto roll = [&](const V &d, const V &u) {
        const V rd = d.Cross(x);
        double alpha = angle(rd, u);
        if (!parallel(rd, d, kEps) && rd.Cross(u).Dot(d) > 0)
            alpha = -alpha;
        return alpha;
    };
    const double alphaA = roll(dA, uA);
    const double phi = alphaA + t * wrap(roll(dB, uB) - alphaA);
    up = side * std::cos(phi) + x * std::sin(phi);
    return finite(eye) && finite(dir) && finite(up);
}

} // namespace

void interpolateCameraPose(const CameraPose &from, float t, const CameraPose &to, CameraPose &out)
{
    const V pA = toD(from.eye), dA = toD(from.direction), uA = toD(from.up);
    const V pB = toD(to.eye), dB = toD(to.direction), uB = toD(to.up);
    V eye, dir, up;
    const bool exact = parallel(dA, dB, kEps);
    const bool sameWay = dA.Dot(dB) > 0;
    const bool near = parallel(dA, dB, kNearlyParallel);
    if ((near && sameWay) || !orbit(pA, dA, uA, pB, dB, uB, t, eye, dir, up))
        straight(pA, dA, uA, pB, dB, uB, t, exact && sameWay, eye, dir, up);
    if (!finite(eye) || !finite(dir) || !finite(up)) {
        // Degenerate input (zero or infinite vectors): stay on the line.
        eye = pA + (pB - pA) * std::clamp(double(t), 0.0, 1.0);
        dir = dA;
        up = uA;
    }
    out.eye = toF(eye);
    out.direction = toF(dir);
    out.up = toF(up);
}

namespace {

V turnTowards(const V &from, const V &to, double t)
{
    const double la = from.Length(), lb = to.Length();
    if (la <= kEps || lb <= kEps)
        return from + (to - from) * t;
    const V u = from * (1.0 / la), w = to * (1.0 / lb);
    const V axis = u.Cross(w);
    const double sine = axis.Length();
    const double length = la + (lb - la) * t;
    // Parallel directions give no axis to turn about. Opposite ones cancel out at t = 0.5, and
    // there the first direction is kept.
    if (sine <= kEps) {
        const V blend = u + (w - u) * t;
        return blend.Length() <= kEps ? u * length : blend * (length / blend.Length());
    }
    // atan2 stays accurate near 0 and 180 degrees, where acos loses digits. The turn itself is
    // Rodrigues' formula about k.
    const double angle = std::atan2(sine, std::clamp(u.Dot(w), -1.0, 1.0)) * t;
    const V k = axis * (1.0 / sine);
    const V turned = u * std::cos(angle) + k.Cross(u) * std::sin(angle) + k * (k.Dot(u) * (1 - std::cos(angle)));
    return turned * length;
}

} // namespace

void interpolateViewFrame(const float a[9], const float b[9], float t, float out[9])
{
    const double u = std::clamp(double(t), 0.0, 1.0);
    for (int i = 0; i < 3; ++i)
        out[i] = float(a[i] + (b[i] - a[i]) * u);
    for (int k = 3; k < 9; k += 3) {
        const V r = turnTowards(V(a[k], a[k + 1], a[k + 2]), V(b[k], b[k + 1], b[k + 2]), u);
        out[k] = float(r.x);
        out[k + 1] = float(r.y);
        out[k + 2] = float(r.z);
    }
}

float normalizeVector3f(vgx::CVec3f &v, float tolerance)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // The negated test also catches NaN, and a zero length when the tolerance is 0.
    if (tolerance > length || !(length > 0)) {
        v = vgx::CVec3f();
        return 0;
    }
    v *= 1.0f / length;
    return length;
}

void setPlaneNormal(vgx::CPlane &plane, const vgx::CVec3d &normal)
{
    constexpr double kZero = DBL_EPSILON;
    const V worldZ(0, 0, 1);
    V n = normal.Length() <= kZero ? worldZ : normal.Normalized();
    V v = n.Cross(worldZ);
    // The sign keeps U at (1, 0, 0) for both vertical normals: (0, 1, 0) x (0, 0, 1) and (0, -1,
    // 0) x (0, 0, -1).
    if (v.Length() <= kZero)
        v = V(0, n.z < 0 ? -1 : 1, 0);
    v = v.Normalized();
    const V u = v.Cross(n).Normalized();

    const V origin = plane.Origin();
    const V u0 = plane.PointAt(1, 0) - origin;
    const V v0 = plane.PointAt(0, 1) - origin;
    // Maps the old axes onto the new ones about the origin (row vectors).
    vgx::CMatrix4d from;
    from.SetRow(0, u0);
    from.SetRow(1, v0);
    from.SetRow(2, u0.Cross(v0));
    if (!from.Invert()) {
        // Axes that span nothing cannot be turned: a new patch on the origin.
        plane = vgx::CPlane(origin, u, v);
        return;
    }
    vgx::CMatrix4d to;
    to.SetRow(0, u);
    to.SetRow(1, v);
    to.SetRow(2, u.Cross(v));
    // Applied left to right: the origin moves to zero, the inverted old axes give coordinates, the
    // new axes rebuild the point from them, and the origin moves back.
    plane.Transform(vgx::CMatrix4d::Translation(-origin) * from * to * vgx::CMatrix4d::Translation(origin));
}

} // namespace GlobalUtils
