#pragma once
// Geometry shared by the model commands: the turn of the mouse about a
// pivot, the transforms about a pivot and the mouse-to-plane projection.
#include <vgx/CMatrix4.h>
#include <vgx/CVec3.h>

namespace vgx {
class CViewer;
}

namespace ModelCommandMath {

// Smallest scale factor the scaling command applies: a zero factor would
// store a singular matrix that no later edit could undo.
constexpr float kMinScale = 1e-3f;

// Signed angle (radians) of p - pivot from +X in the horizontal plane,
// positive towards +Y. A mouse on the pivot has no direction: the previous
// angle is kept.
float turnAngle(const vgx::CVec3f &pivot, const vgx::CVec3f &p, float previous);
// Rotation by the angle about the vertical axis through the pivot.
vgx::CMatrix4f rotationAbout(const vgx::CVec3f &pivot, float angle);
// Scaling by the factors about the pivot.
vgx::CMatrix4f scalingAbout(const vgx::CVec3f &pivot, const vgx::CVec3f &factors);
// Where the mouse ray at the pixel meets the plane z = planePoint.z;
// false (out unchanged) when the ray is parallel to it.
bool screenToPlane(const vgx::CViewer *viewer, int x, int y, const vgx::CVec3f &planePoint, vgx::CVec3f &out);
// (centre x, centre y, minimum z) of a box given by its corners.
vgx::CVec3f bottomCentre(const vgx::CVec3f &min, const vgx::CVec3f &max);

} // namespace ModelCommandMath
