#pragma once
#include <vgx/CVec3.h>

#include <vector>

namespace vgx {

class CCylinderBody;
class CPolyhedronBody;

// Builders of simple bodies. The results have a reference count of 0.
class XBodyBuilder {
public:
    static CCylinderBody *CylinderBody(const CVec3d &bottom, const CVec3d &top, double radius);
    // Prism from a planar profile (a closed loop, no repeated end point)
    // swept along a direction by a length. A negative length extrudes
    // backwards. Null for fewer than 3 points, a zero sweep or a sweep within
    // the profile's plane.
    static CPolyhedronBody *ExtrudeBody(const std::vector<CVec3d> &profile, const CVec3d &direction, double length);
    // Axis-aligned box between two corners.
    static CPolyhedronBody *CuboidBody(const CVec3d &minCorner, const CVec3d &maxCorner);
};

} // namespace vgx
