/*
 * Turns transform keys into matrices, blends them and rounds the corners of their paths. keyMatrix
 * composes a key's location, rotation and scale, and headingTurn adds the turn that follows the
 * motion. Interpolation goes through quaternions made from the frames' rotation matrices, which
 * sampleRotations can work out once per key for repeated blends. smoothSamples asks filletCorner
 * for an arc at each interior key and spreads timed samples along it. Several shortcuts give way
 * to a general path when their conditions fail.
 */
#include "TransformMath.h"

#include "GeometryHelpers.h"
#include "KRVCommon.h"
#include <vgx/CQuaternion.h>

#include <algorithm>
#include <cmath>

namespace AniMath {

namespace {

using vgx::CMatrix4f;
using vgx::CVec3d;
using vgx::CVec3f;

constexpr float kHalfPi = 1.5707964f;

CVec3f normalized(CVec3f v)
{
    GlobalUtils::normalizeVector3f(v, kNormalizeTolerance);
    return v;
}

// Rotation part about an axis through the origin, exact for the three
// coordinate axes.
void rotationPart(CMatrix4f &m, const CVec3f &n, float angle)
{
    m.MakeIdentity();
    // Each sum is the squared length left over beside one axis; a tiny one means the direction
    // lies along that axis. For n = (0, 0, -2) xy is 0, so the z case runs with sign -1, and a
    // quarter turn takes +x to -y.
    const double yz = double(n.y) * n.y + double(n.z) * n.z;
    const double xz = double(n.x) * n.x + double(n.z) * n.z;
    const double xy = double(n.x) * n.x + double(n.y) * n.y;
    auto exact = [&](int a, int b, float sign) {
        const float c = std::cos(angle), s = std::sin(angle) * sign;
        // Row-vector rotation turning axis a towards axis b.
        m(a, a) = c;
        m(a, b) = s;
        m(b, a) = -s;
        m(b, b) = c;
    };
    if (yz < kNormalizeTolerance) {
        exact(1, 2, n.x < 0 ? -1.0f : 1.0f);
    } else if (xz < kNormalizeTolerance) {
        exact(2, 0, n.y < 0 ? -1.0f : 1.0f);
    } else if (xy < kNormalizeTolerance) {
        exact(0, 1, n.z < 0 ? -1.0f : 1.0f);
    } else {
        m = CMatrix4f::Rotation(angle, n);
    }
}

// The identity rotation with positive zeros (a negative zero would carry
// into the axes' signs).
bool isUnturned(const vgx::CQuaternion &q)
{
    return q.w == 1.0 && q.x == 0.0 && q.y == 0.0 && q.z == 0.0 && !std::signbit(q.x) && !std::signbit(q.y) &&
           !std::signbit(q.z);
}

} // namespace

void makeRotationAboutAxis(CMatrix4f &out, const CVec3f &p, const CVec3f &n, float angle)
{
    rotationPart(out, n, angle);
    // p * R + t = p.
    const CVec3f moved = out.TransformVector(p);
    // For p = (1, 0, 0) and a quarter turn about +z, moved is (0, 1, 0) and the translation (1,
    // -1, 0), which brings p back to itself.
    out.SetTranslation(p - moved);
}

void multiplyMatrix4(CMatrix4f &a, const CMatrix4f &b)
{
    a *= b;
}

CMatrix4f rotationAboutAxis(const CVec3f &p, const CVec3f &n, float angle)
{
    CMatrix4f m;
    makeRotationAboutAxis(m, p, n, angle);
    return m;
}

float vec3Angle(const CVec3f &u, const CVec3f &v)
{
    const float d = u.Dot(v) / std::sqrt(u.SquaredLength() * v.SquaredLength());
    return std::acos(std::clamp(d, -1.0f, 1.0f));
}

bool matrix4IsIdentity(const CMatrix4f &m)
{
    double off = 0;
    for (int i = 0; i < 16; ++i) {
        // Every fifth of the 16 elements lies on the diagonal. The translation counts among the
        // others: a shift of 1e-6 adds 1e-12 and already fails.
        if (i % 5 == 0) {
            if (std::fabs(double(m[i]) - 1.0) > 2.384185791015625e-7)
                return false;
        } else {
            off += double(m[i]) * m[i];
        }
    }
    return off <= 5.684342e-14;
}

CMatrix4f frameRotation(const TransformFrame &frame)
{
    CMatrix4f m;
    // The default axes give the row (1, 0, 0) and so the identity. Nothing is normalised here, so
    // the axes must come in as perpendicular unit vectors for this to be a rotation.
    m.SetRow(0, frame.axis1.Cross(frame.axis2));
    m.SetRow(1, frame.axis1);
    m.SetRow(2, frame.axis2);
    return m;
}

CMatrix4f frameMatrix(const TransformFrame &frame)
{
    CMatrix4f m = frameRotation(frame);
    m.SetTranslation(frame.position);
    return m;
}

TransformFrame interpolateFrame(const TransformFrame &a, const vgx::CQuaternion &qa, float u, const TransformFrame &b,
                                const vgx::CQuaternion &qb)
{
    TransformFrame r;
    r.position = a.position * (1.0f - u) + b.position * u;
    // Between two unturned frames the blend normalises back to the
    // identity for every u: the default axes, bit for bit.
    if (isUnturned(qa) && isUnturned(qb))
        return r;
    const CMatrix4f m = vgx::CQuaternion::Slerp(u, qa, qb, true).ToRotationMatrixF();
    // Rows 1 and 2 are where frameRotation put axis1 and axis2; row 0 follows from them and is not
    // kept.
    r.axis1 = m.Row(1);
    r.axis2 = m.Row(2);
    return r;
}

TransformFrame interpolateFrame(const TransformFrame &a, float u, const TransformFrame &b)
{
    return interpolateFrame(a, vgx::CQuaternion::FromRotationMatrix(frameRotation(a)), u, b,
                            vgx::CQuaternion::FromRotationMatrix(frameRotation(b)));
}

SampleRotations sampleRotations(const TransformKey &key)
{
    SampleRotations r;
    r.pivot = vgx::CQuaternion::FromRotationMatrix(frameRotation(key.pivot));
    r.location = vgx::CQuaternion::FromRotationMatrix(frameRotation(key.locationTransform));
    r.pivotUnturned = isUnturned(r.pivot);
    r.locationUnturned = isUnturned(r.location);
    return r;
}

TransformKey interpolateSamples(const TransformKey &a, const SampleRotations &ra, const TransformKey &b,
                                const SampleRotations &rb, float u)
{
    TransformKey r = a;
    // Unturned frames take the fast path of interpolateFrame, known here.
    if (ra.pivotUnturned && rb.pivotUnturned)
        r.pivot = TransformFrame{a.pivot.position * (1.0f - u) + b.pivot.position * u};
    else
        r.pivot = interpolateFrame(a.pivot, ra.pivot, u, b.pivot, rb.pivot);
    if (ra.locationUnturned && rb.locationUnturned)
        r.locationTransform =
            TransformFrame{a.locationTransform.position * (1.0f - u) + b.locationTransform.position * u};
    else
        r.locationTransform = interpolateFrame(a.locationTransform, ra.location, u, b.locationTransform, rb.location);
    r.scale = a.scale + (b.scale - a.scale) * u;
    // The angle is not wrapped, so whole turns between keys survive: from 0 to 4 pi, u = 0.5 gives
    // 2 pi.
    r.rotateAngle = (1.0f - u) * a.rotateAngle + u * b.rotateAngle;
    return r;
}

TransformKey interpolateSamples(const TransformKey &a, const TransformKey &b, float u)
{
    return interpolateSamples(a, sampleRotations(a), b, sampleRotations(b), u);
}

namespace {

// f * r * s of keyMatrix when f only translates and s is the identity
// (scale 1): the products' rows 0 to 2 are r's, their zero terms only
// turn -0 into +0, and row 3 sums in the generic product's order. False
// when an element is not finite, where the zero terms would not vanish.
bool translatedRotation(const CVec3f &t, const CMatrix4f &r, CMatrix4f &out)
{
    // A finite value times zero adds nothing, while an infinity or a non-number makes the sum a
    // non-number, so one comparison at the end covers all the elements.
    float check = 0;
    for (int i = 0; i < 12; ++i) {
        out.m[i] = r.m[i] + 0.0f;
        check += r.m[i] * 0.0f;
    }
    for (int j = 0; j < 4; ++j) {
        float s = 0;
        s += t.x * r(0, j);
        s += t.y * r(1, j);
        s += t.z * r(2, j);
        s += r(3, j);
        out(3, j) = s;
        check += s * 0.0f;
    }
    return check == 0.0f;
}

bool isUnturned(const TransformFrame &frame)
{
    return frame.axis1 == CVec3f(0, 1, 0) && frame.axis2 == CVec3f(0, 0, 1);
}

} // namespace

CMatrix4f keyMatrix(const TransformKey &key, const CVec3f &c, const CVec3f &rotationAxis)
{
    // The common key without turned location or scaling skips two matrix products. If
    // translatedRotation refuses, the general path below gives the result.
    if (isUnturned(key.locationTransform) && key.scale == CVec3f(1, 1, 1)) {
        CMatrix4f r;
        if (!sameFloat(key.rotateAngle, 0.0))
            rotationPart(r, rotationAxis, key.rotateAngle);
        r.SetTranslation(key.pivot.position + c);
        CMatrix4f out;
        if (translatedRotation(key.locationTransform.position - c, r, out))
            return out;
    }
    CMatrix4f f = frameRotation(key.locationTransform);
    f.SetTranslation(key.locationTransform.position - c);

    const CVec3f p = key.pivot.position + c;
    CMatrix4f r;
    if (!sameFloat(key.rotateAngle, 0.0))
        rotationPart(r, rotationAxis, key.rotateAngle);
    // The translation must follow rotationPart, which resets the whole matrix to the identity
    // first.
    r.SetTranslation(p);

    CMatrix4f s = CMatrix4f::Scaling(key.scale);
    // This offset keeps P in place under the scale: for scale 2 and p.x = 3 it is -3, so 3 maps to
    // 6 - 3 = 3 and 4 maps to 5.
    s.SetTranslation(CVec3f((1 - key.scale.x) * p.x, (1 - key.scale.y) * p.y, (1 - key.scale.z) * p.z));
    return f * r * s;
}

float headingOf(const CVec3f &dir)
{
    if (dir.SquaredLength() <= 0.01f)
        return 0;
    const CVec3f x(1, 0, 0);
    float h = std::acos(std::clamp(dir.Dot(x) / std::sqrt(x.SquaredLength() * dir.SquaredLength()), -1.0f, 1.0f));
    // acos yields 0 to pi only, so the side comes from y: (0, -1, 0) gives -pi / 2.
    return dir.y < 0 ? -h : h;
}

CMatrix4f headingTurn(const CVec3f &c1, const CVec3f &c2, const CVec3f &pos, float initialHeading)
{
    const CVec3f d = c2 - c1;
    const CVec3f z(0, 0, 1);
    CMatrix4f yaw;
    if (d.SquaredLength() <= 0.01f) {
        yaw = rotationAboutAxis(pos, z, -initialHeading);
    } else {
        const float horizontal = std::sqrt(d.x * d.x + d.y * d.y);
        // Straight up or down has no heading: the element keeps its own.
        if (horizontal >= 1e-6f) {
            float h = std::acos(std::clamp(d.x / horizontal, -1.0f, 1.0f));
            if (d.y < 0)
                h = -h;
            yaw = rotationAboutAxis(pos, z, h - initialHeading);
        }
    }
    CMatrix4f pitch;
    // The axis is horizontal and square to the motion, and the angle is the motion's elevation.
    // For d = (20, 0, 20) it is pi / 4 about -y, which lifts +x towards +z.
    if (d.z > 10)
        pitch = rotationAboutAxis(c1, d.Cross(z), kHalfPi - vec3Angle(z, d));
    else if (d.z < -10)
        pitch = rotationAboutAxis(c1, d.Cross(-z), kHalfPi - vec3Angle(-z, d));
    // The yaw goes first, since the pitch axis is derived from the motion direction the yaw has
    // turned the element to.
    return yaw * pitch;
}

vgx::CVec3f Fillet::pointAt(double f) const
{
    // The fraction is mapped onto the arc's own parameter range and is not clamped.
    const vgx::CVec2d range = arc.Range();
    return CVec3f(arc.GetPoint(range.x + f * std::fabs(range.y - range.x)));
}

bool filletCorner(const CVec3f &a, const CVec3f &b, const CVec3f &c, Fillet &out)
{
    const float m = (b - a).Length(), o = (c - b).Length();
    if (m <= 1e-4f || o <= 1e-4f)
        return false;
    CVec3f d;
    float r;
    // Both tangent points must be equally far from B for an arc to touch both legs. With |AB| = 10
    // and |BC| = 5, d lies 1 beyond B and r = 0.9 puts e 1 before it; with the first leg no longer
    // than the second, both lie at 0.2 m.
    if (m > o) {
        d = b * 0.8f + c * 0.2f;
        r = 1.0f - 0.2f * o / m;
    } else {
        d = b + normalized(c - b) * (0.2f * m);
        r = 0.8f;
    }
    const CVec3f e = a * (1.0f - r) + b * r;
    const CVec3f n = (e - b).Cross(d - b);

    // The centre: where the perpendiculars to the legs at the tangent
    // points meet (each is B turned a quarter about the normal at its
    // tangent point).
    const CVec3d p1(e), p2(d);
    const CVec3d u(rotationAboutAxis(e, n, kHalfPi).TransformPoint(b) - e);
    const CVec3d v(rotationAboutAxis(d, n, kHalfPi).TransformPoint(b) - d);
    const CVec3d w = p1 - p2;
    const double uu = u.Dot(u), uv = u.Dot(v), vv = v.Dot(v), uw = u.Dot(w), vw = v.Dot(w);
    // den / (uu * vv) is the squared sine of the angle between the perpendiculars, so the test
    // refuses those within about 1e-6 radians of parallel, as at a straight corner.
    const double den = uu * vv - uv * uv;
    if (!(uu > 0) || !(vv > 0) || std::fabs(den) <= 1e-12 * uu * vv)
        return false;
    // These are the parameters of the closest points of the two lines. In space they need not
    // coincide, hence the distance check on q1 and q2 below.
    const double s = (uv * vw - vv * uw) / den, t = (uu * vw - uv * uw) / den;
    if (std::fabs(s) > 1e14 || std::fabs(t) > 1e14)
        return false;
    const CVec3d q1 = p1 + u * s, q2 = p2 + v * t;
    // Lines that pass each other do not meet.
    const double scale = std::max({1.0, q1.Length(), q2.Length()});
    if ((q1 - q2).Length() > 1e-6 * scale)
        return false;
    if ((e - d).SquaredLength() <= 0.01f)
        return false;
    const CVec3f centre(q1);
    // The arc's middle point is taken on the side facing B, which selects the short arc that cuts
    // the corner.
    const CVec3f mid = centre + normalized(b - centre) * (e - centre).Length();
    out.arc.Set(CVec3d(e), CVec3d(mid), CVec3d(d));
    out.length = out.arc.Length();
    out.ratio = r;
    return true;
}

std::vector<TransformKey> smoothSamples(const std::vector<TransformKey> &keys)
{
    std::vector<TransformKey> samples;
    const size_t n = keys.size();
    if (n == 0)
        return samples;
    // With the first key in place, samples.back() is valid throughout the loop.
    samples.push_back(keys.front());
    // Written as a sum because n - 2 would wrap around for a single key.
    for (size_t i = 0; i + 2 < n; ++i) {
        const TransformKey &k0 = keys[i], &k1 = keys[i + 1], &k2 = keys[i + 2];
        Fillet fillet;
        if (!filletCorner(k0.pivot.position, k1.pivot.position, k2.pivot.position, fillet)) {
            if (k1.time > samples.back().time)
                samples.push_back(k1);
            continue;
        }
        const double dur = double(k1.time) - double(k0.time);
        const double leg = (k0.pivot.position - k1.pivot.position).Length();
        // Arc length over the leg's speed, split into 20 steps. With two legs of 100 at a right
        // angle and 1000 ms for the first, the arc is about 31.4 long: it starts at 800 ms and
        // advances 15.7 ms per sample. filletCorner has already refused a leg of zero length.
        const double step = dur / leg * fillet.length / 20.0;
        if (!(step > 1))
            continue;
        for (int j = 0; j <= 20; ++j) {
            // Apart from position and time the samples copy the corner key, so its scale, angle
            // and axes hold along the arc.
            TransformKey s = k1;
            s.pivot.position = fillet.pointAt(j / 20.0);
            const double t = dur * fillet.ratio + double(k0.time) + j * step;
            // Converting a double beyond the range of uint32_t is undefined, so the time is capped
            // first.
            s.time = t >= 4294967295.0 ? 0xFFFFFFFFu : uint32_t(t);
            // An arc running on past the next corner's arc or the last key
            // would take the time back.
            if (s.time <= samples.back().time || s.time >= keys.back().time)
                continue;
            samples.push_back(s);
        }
    }
    if (n > 1) {
        // Arc samples are already kept before the last key; an interior key added where the fillet
        // failed may share its time and is dropped. The first key stays in any case.
        while (samples.size() > 1 && samples.back().time >= keys.back().time)
            samples.pop_back();
        samples.push_back(keys.back());
    }
    return samples;
}

} // namespace AniMath
