#pragma once

#include <vgx/CVec3.h>

namespace vgx {
class CPlane;
}

// Camera poses and small vector helpers of the 3D views.
namespace GlobalUtils {

struct CameraPose
{
    vgx::CVec3f eye;
    vgx::CVec3f direction; // need not be unit
    vgx::CVec3f up;        // need not be unit
};

// The pose at fraction t of the way from `from` to `to`. Cameras that look
// at a common point are carried along an arc around it.
void interpolateCameraPose(const CameraPose &from, float t, const CameraPose &to,
                           CameraPose &out);

// A view frame: position, view direction and up direction, 9 floats. The
// frame at fraction t (clamped to 0..1) from a to b: the position on the
// straight line, each direction turned from a's towards b's about the axis
// normal to both (straight blend when they are parallel), its length
// blended too.
void interpolateViewFrame(const float a[9], const float b[9], float t, float out[9]);

// Normalises in place and returns the former length; a vector shorter than
// the tolerance becomes (0, 0, 0) and 0 is returned.
float normalizeVector3f(vgx::CVec3f &v, float tolerance);

// Turns the plane about its origin so that its normal is the given one
// ((0, 0, 1) for a zero vector): V = n x Z (or (0, +-1, 0) when n is
// vertical), U = V x n, both unit. The parameter ranges are kept.
void setPlaneNormal(vgx::CPlane &plane, const vgx::CVec3d &normal);

} // namespace GlobalUtils
