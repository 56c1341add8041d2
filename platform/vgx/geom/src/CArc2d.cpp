/*
 * Models a circular arc as a centre, a radius, a sense of +1 or -1 and a parameter range from m_t0
 * to m_t1. The true angle at t is m_sense * t, so t rises along the arc in either direction. The
 * constructors reduce their inputs to a start angle and a signed sweep for set, and the other
 * methods rely on that mapping.
 */
#include "vgx/CArc2d.h"

#include "GeomUtil.h"

#include <algorithm>
#include <cmath>

namespace vgx {

namespace {

constexpr double kTwoPi = 2 * geomutil::kPi;

// Angle in [0, 2 pi).
double wrap(double a)
{
    // fmod keeps the sign of its input, hence the added turn. A tiny negative angle can round up
    // to exactly 2 pi there, which the last line turns into 0.
    a = std::fmod(a, kTwoPi);
    if (a < 0) a += kTwoPi;
    return a >= kTwoPi ? 0.0 : a;
}

double angleOf(const CVec2d &v) { return std::atan2(v.y, v.x); }

} // namespace

// The sign of endAngle - startAngle gives the direction; the sweep is not reduced to one turn.
CArc2d::CArc2d(const CVec2d &centre, double radius, double startAngle, double endAngle)
{
    set(centre, std::fabs(radius), startAngle, endAngle - startAngle);
}

// value is the radius. Types 1 and 2 are the short arcs, 3 and 4 the long ones; odd types run
// counter-clockwise, even ones clockwise.
CArc2d::CArc2d(const CVec2d &p1, const CVec2d &p2, double value, int arcType)
{
    const CVec2d chord = p2 - p1;
    const double d = chord.Length();
    // Written as a negation so that NaN also ends here, as a zero-radius arc at p1.
    if (!(d > 0) || !std::isfinite(d)) {
        set(p1, 0, 0, 0);
        return;
    }
    if (arcType < 1 || arcType > 4) arcType = 1;
    const bool ccw = arcType == 1 || arcType == 3;
    const bool large = arcType >= 3;
    // A radius too small to span the chord is raised to half of it, which gives a half circle.
    const double r = std::max(std::fabs(value), d / 2);
    const double h = std::sqrt(std::max(0.0, r * r - d * d / 4));
    const CVec2d n(-chord.y / d, chord.x / d);
    // Counter-clockwise short arcs and clockwise long ones turn about a
    // centre on the chord's left.
    const double side = (ccw != large) ? 1.0 : -1.0;
    // From (0, 0) to (2, 0) with radius sqrt(2), h is 1: type 1 has its centre at (1, 1) and
    // sweeps pi/2, type 3 at (1, -1) and sweeps 3 pi/2.
    const CVec2d c = (p1 + p2) * 0.5 + n * (h * side);
    const double a1 = angleOf(p1 - c), a2 = angleOf(p2 - c);
    const double sweep = ccw ? wrap(a2 - a1) : -wrap(a1 - a2);
    set(c, r, a1, sweep);
}

CArc2d::CArc2d(const CVec2d &p1, const CVec2d &p2, double bulge)
{
    const CVec2d chord = p2 - p1;
    const double d = chord.Length();
    if (!(d > 0) || !std::isfinite(d) || !std::isfinite(bulge) || std::fabs(bulge) < 1e-12) {
        set(p1, 0, 0, 0);
        return;
    }
    // The bulge is the tangent of a quarter of the sweep, positive for counter-clockwise; a bulge
    // of 1 is a half circle with radius d / 2.
    const double sweep = 4 * std::atan(bulge);
    const double r = d / (2 * std::fabs(std::sin(sweep / 2)));
    const CVec2d n(-chord.y / d, chord.x / d);
    // The tangent's sign picks the side: left of the chord for a counter-clockwise sweep below pi,
    // right once it passes pi.
    const CVec2d c = (p1 + p2) * 0.5 + n * ((d / 2) / std::tan(sweep / 2));
    set(c, r, angleOf(p1 - c), sweep);
}

// The radius comes from start alone; end supplies just an angle and need not lie on the circle.
CArc2d::CArc2d(const CVec2d &centre, const CVec2d &start, const CVec2d &end, int direction)
{
    const double r = (start - centre).Length();
    if (!(r > 0)) {
        set(centre, 0, 0, 0);
        return;
    }
    const double a1 = angleOf(start - centre), a2 = angleOf(end - centre);
    double sweep = direction >= 0 ? wrap(a2 - a1) : wrap(a1 - a2);
    // Start and end that coincide within the tolerance mean a full circle, not an empty arc.
    if (sweep * r <= g_DistEpsilon) sweep = kTwoPi;
    set(centre, r, a1, direction >= 0 ? sweep : -sweep);
}

// A start of pi/2 with a sweep of -pi/2 stores sense -1 and the range -pi/2 to 0, which maps back
// to angles pi/2 to 0.
void CArc2d::set(const CVec2d &centre, double radius, double startAngle, double sweep)
{
    m_centre = centre;
    m_radius = radius;
    m_sense = sweep < 0 ? -1 : 1;
    m_t0 = m_sense * startAngle;
    m_t1 = m_t0 + std::fabs(sweep);
}

CVec2d CArc2d::GetPoint(double t) const
{
    const double a = m_sense * t;
    return m_centre + CVec2d(std::cos(a), std::sin(a)) * m_radius;
}

CVec2d CArc2d::GetFirstDer(double t) const
{
    const double a = m_sense * t;
    // The factor m_sense comes from differentiating m_sense * t and points the tangent along the
    // direction of travel.
    return CVec2d(-std::sin(a), std::cos(a)) * (m_radius * m_sense);
}

double CArc2d::GetNearestT(const CVec2d &p, double) const
{
    const CVec2d v = p - m_centre;
    // Every point of the arc is equally far from the centre, so the start is returned.
    if (v.SquaredLength() == 0) return m_t0;
    // Lifts the angle into the single turn that begins at m_t0, so one comparison with m_t1
    // decides whether it is on the arc.
    const double t = m_t0 + wrap(m_sense * angleOf(v) - m_t0);
    if (t <= m_t1) return t;
    // Outside the range: the nearer end by angle.
    return (t - m_t1) < (m_t0 + kTwoPi - t) ? m_t1 : m_t0;
}

bool CArc2d::Offset(double dist)
{
    // Left of a counter-clockwise arc is towards its centre.
    const double r = m_radius - m_sense * dist;
    // With radius 5, an offset of 2 gives 3 counter-clockwise and 7 clockwise; a radius that would
    // reach zero is refused and the arc stays unchanged.
    if (!(r > 0)) return false;
    m_radius = r;
    return true;
}

void CArc2d::Reverse()
{
    // Flipping the sense negates the parameters, so the ends must also swap to keep m_t0 the
    // lower: 0 to 1 becomes -1 to 0, which starts at the old end angle.
    m_sense = -m_sense;
    const double t0 = m_t0;
    m_t0 = -m_t1;
    m_t1 = -t0;
}

void CArc2d::Rotate(double angle, const CVec2d &about)
{
    const double c = std::cos(angle), s = std::sin(angle);
    const CVec2d v = m_centre - about;
    m_centre = about + CVec2d(v.x * c - v.y * s, v.x * s + v.y * c);
    m_t0 += m_sense * angle;
    m_t1 += m_sense * angle;
}

bool CArc2d::SerializeNormal(XDbArchive &ar)
{
    // The same calls serve loading and storing, so their order is the stored layout.
    if (!geomutil::typeCode(ar, GEOM_ARC2D)) return false;
    ar.Serialize(m_centre.x);
    ar.Serialize(m_centre.y);
    ar.Serialize(m_radius);
    ar.Serialize(m_t0);
    ar.Serialize(m_t1);
    int32_t sense = m_sense;
    ar.Serialize(sense);
    m_sense = sense < 0 ? -1 : 1;
    return ar.Good();
}

bool CArc2d::Transform(const CMatrix4d &m)
{
    const CVec3d ex = m.TransformVector({1, 0, 0}), ey = m.TransformVector({0, 1, 0});
    const double kx = std::hypot(ex.x, ex.y), ky = std::hypot(ey.x, ey.y);
    const double tol = 1e-9 * std::max(1.0, kx);
    // The images of the x and y axes must be equally long and perpendicular, or the circle would
    // become an ellipse; the arc is then left untouched.
    if (!(kx > 0) || std::fabs(kx - ky) > tol || std::fabs(ex.x * ey.x + ex.y * ey.y) > tol * kx) return false;
    const bool mirrored = ex.x * ey.y - ex.y * ey.x < 0;
    const CVec3d c = m.TransformPoint({m_centre.x, m_centre.y, 0});
    const double turn = angleOf({ex.x, ex.y});
    double a0 = StartAngle(), a1 = EndAngle();
    // A mirror reverses the angles before the turn is added, so the sweep changes sign and set
    // flips the sense.
    if (mirrored) {
        a0 = -a0;
        a1 = -a1;
    }
    set({c.x, c.y}, m_radius * kx, a0 + turn, (a1 + turn) - (a0 + turn));
    return true;
}

bool CArc2d::GetBoundingBox(CBox3d &box, bool exact) const
{
    CCurve2d::GetBoundingBox(box, exact);
    // Axis extremes the arc passes.
    for (int q = 0; q < 4; ++q) {
        const double a = q * geomutil::kPi / 2;
        // An arc from 45 to 135 degrees peaks at 90, a point that neither end reveals.
        const double t = m_t0 + wrap(m_sense * a - m_t0);
        if (t <= m_t1) {
            const CVec2d p = GetPoint(t);
            box.AddPoint({p.x, p.y, 0});
        }
    }
    return true;
}

} // namespace vgx
