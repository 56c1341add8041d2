/*
 * Builds new bodies for the caller to take over; a cuboid is a rectangle extruded along Z, so a
 * box without extent on some axis gives null.
 */
#include "vgx/XBodyBuilder.h"

#include "vgx/CCylinderBody.h"
#include "vgx/CPolyhedronBody.h"

#include <algorithm>
#include <cmath>

namespace vgx {

CCylinderBody *XBodyBuilder::CylinderBody(const CVec3d &bottom, const CVec3d &top, double radius)
{
    return new CCylinderBody(bottom, top, radius);
}

CPolyhedronBody *XBodyBuilder::ExtrudeBody(const std::vector<CVec3d> &profile, const CVec3d &direction, double length)
{
    const CVec3d d = direction.Normalized() * length;
    if (profile.size() < 3 || d.SquaredLength() == 0) return nullptr;
    // Orient the profile so that its normal points against the sweep: then
    // the base faces backwards and the top forwards.
    CVec3d n;
    // For a closed loop this sum is twice the area vector, wherever the origin lies; collinear
    // profiles end up near zero and fail the next test.
    for (size_t i = 0; i < profile.size(); ++i) n += profile[i].Cross(profile[(i + 1) % profile.size()]);
    if (std::fabs(n.Normalized().Dot(d.Normalized())) < 1e-9) return nullptr; // sweep within the profile plane
    std::vector<CVec3d> base = profile;
    if (n.Dot(d) > 0) std::reverse(base.begin(), base.end());
    const uint32_t k = uint32_t(base.size());
    std::vector<CVec3d> verts = base;
    for (const CVec3d &p : base) verts.push_back(p + d);
    std::vector<std::vector<uint32_t>> faces;
    faces.emplace_back();
    for (uint32_t i = 0; i < k; ++i) faces.back().push_back(i);
    faces.emplace_back();
    // The top runs backwards through the same corners, so it faces opposite to the base.
    for (uint32_t i = k; i-- > 0;) faces.back().push_back(k + i);
    for (uint32_t i = 0; i < k; ++i) {
        const uint32_t j = (i + 1) % k;
        // Vertex k + i is base corner i after the sweep. With k = 4 the last side is {3, 7, 4, 0},
        // which faces outwards because of the base's orientation.
        faces.push_back({i, k + i, k + j, j});
    }
    return new CPolyhedronBody(std::move(verts), std::move(faces));
}

CPolyhedronBody *XBodyBuilder::CuboidBody(const CVec3d &mn, const CVec3d &mx)
{
    return ExtrudeBody({{mn.x, mn.y, mn.z}, {mx.x, mn.y, mn.z}, {mx.x, mx.y, mn.z}, {mn.x, mx.y, mn.z}}, {0, 0, 1},
                       mx.z - mn.z);
}

} // namespace vgx
