#pragma once
#include <vgx/CVec3.h>

#include <cstdint>
#include <vector>

namespace vgx {

// Triangulates planar polygons with holes (odd winding rule, or non-zero
// for glyph outlines) through the GLU tessellator. Vertices made at crossings are appended to the points.
class CPolygonTessellator {
public:
    // contours: loops of 3-D points in one plane. normal: the plane normal
    // (zero lets the tessellator find it). Triangles are index triples into
    // points, which receives every contour point first.
    static bool Tessellate(const std::vector<std::vector<CVec3d>> &contours, const CVec3d &normal,
                           std::vector<CVec3d> &points, std::vector<uint32_t> &triangles, bool nonZero = false);
};

} // namespace vgx
