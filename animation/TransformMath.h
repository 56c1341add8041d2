#pragma once
#include "TransformKey.h"

#include <vgx/CArc3d.h>
#include <vgx/CMatrix4.h>
#include <vgx/CQuaternion.h>
#include <vgx/CVec3.h>

#include <vector>

// Matrix helpers of the animation's transforms. Matrices are for row
// vectors (a point v becomes v * M) with the translation in the fourth row;
// A * B applies A first.
namespace AniMath {

// Tolerance of direction normalisation (single precision epsilon).
constexpr float kNormalizeTolerance = 1.1920929e-7f;

// The rotation by angle radians about the line through p with direction n,
// right-handed about n, p staying fixed. Axes along x, y or z (tested in
// this order) are handled exactly, turning the other way for a negative
// component; a zero axis therefore acts as +x.
void makeRotationAboutAxis(vgx::CMatrix4f &out, const vgx::CVec3f &p, const vgx::CVec3f &n, float angle);
// a = a x b (a applied first).
void multiplyMatrix4(vgx::CMatrix4f &a, const vgx::CMatrix4f &b);
vgx::CMatrix4f rotationAboutAxis(const vgx::CVec3f &p, const vgx::CVec3f &n, float angle);

// acos of the normalised dot product, clamped; not a number for a zero
// vector.
float vec3Angle(const vgx::CVec3f &u, const vgx::CVec3f &v);

// Identity within 2^-22 on the diagonal and 2^-44 for the sum of squares
// of the other elements.
bool matrix4IsIdentity(const vgx::CMatrix4f &m);

// The rotation of a frame: rows axis1 x axis2, axis1, axis2.
vgx::CMatrix4f frameRotation(const TransformFrame &frame);
// The frame's rotation with its position as the translation row.
vgx::CMatrix4f frameMatrix(const TransformFrame &frame);

// Origins linearly, orientations by spherical interpolation of the frames'
// rotations on the shorter path.
TransformFrame interpolateFrame(const TransformFrame &a, float u, const TransformFrame &b);

// The rotations of a key's two frames, as interpolation takes them.
struct SampleRotations
{
    vgx::CQuaternion pivot;
    vgx::CQuaternion location;
    // Each frame at the identity rotation: two such frames interpolate to
    // the default axes.
    bool pivotUnturned = false;
    bool locationUnturned = false;
};
SampleRotations sampleRotations(const TransformKey &key);
// interpolateFrame with the frames' rotations given.
TransformFrame interpolateFrame(const TransformFrame &a, const vgx::CQuaternion &qa, float u, const TransformFrame &b,
                                const vgx::CQuaternion &qb);

// Frames by interpolateFrame, scale componentwise, angle linearly; the
// result keeps a's time and flag.
TransformKey interpolateSamples(const TransformKey &a, const TransformKey &b, float u);
// The same with the samples' rotations given.
TransformKey interpolateSamples(const TransformKey &a, const SampleRotations &ra, const TransformKey &b,
                                const SampleRotations &rb, float u);

// The key's matrix about centre c: the location frame's rotation with the
// translation L0 - c, then the rotation by the key's angle about
// rotationAxis placed at P = P0 + c, then the scale about P. A vertex v
// becomes P + scale * ((v * Rf + L0 - c) * Ra).
vgx::CMatrix4f keyMatrix(const TransformKey &key, const vgx::CVec3f &c, const vgx::CVec3f &rotationAxis);

// Heading from +X of a direction (radians, negative towards -Y); 0 when
// |dir|^2 <= 0.01.
float headingOf(const vgx::CVec3f &dir);

// The turn of an element moving from c1 to c2 (the auto heading): a yaw
// about the vertical through pos by the heading of the horizontal motion
// minus initialHeading, then a pitch about c1 when the motion rises or
// falls by more than 10 units. Motion of |d|^2 <= 0.01 counts as heading 0;
// motion with no horizontal part (below 1e-6) keeps the heading.
vgx::CMatrix4f headingTurn(const vgx::CVec3f &c1, const vgx::CVec3f &c2, const vgx::CVec3f &pos, float initialHeading);

// Corner fillet of a smoothed path: the arc between the tangent points on
// A-B and B-C, both at 0.2 x min(|AB|, |BC|) from B. ratio is where the
// arc starts along A-B (0 at A, 1 at B). Fails for short legs, straight
// corners and tangent points closer than 0.1.
struct Fillet
{
    vgx::CArc3d arc;
    double length = 0;
    double ratio = 0;
    // The arc point at fraction f (0 start, 1 end).
    vgx::CVec3f pointAt(double f) const;
};
bool filletCorner(const vgx::CVec3f &a, const vgx::CVec3f &b, const vgx::CVec3f &c, Fillet &out);

// Samples of a smoothed path through the keys (ascending time): the first
// and the last key, and for every interior key 21 samples on its corner
// fillet spread over the arc at the speed of the segment before the
// corner (the key itself when the fillet fails, nothing when the arc is
// shorter than a millisecond per sample). Sample times come out strictly
// ascending: arc samples that would not come after the sample before them,
// or not before the last key, are left out.
std::vector<TransformKey> smoothSamples(const std::vector<TransformKey> &keys);

} // namespace AniMath
