/*
 * Maps texture coordinates in place into a frame with its own origin, direction and tile size; a
 * zero direction reads as +X and a zero size as 1.
 */
#include "vgx/CTextureHelper.h"

namespace vgx {

void CTextureHelper::FormatTextureCoords(std::vector<CVec2f> &coords, const CVec2d &size, const CVec2d &origin,
                                         const CVec2d &direction)
{
    CVec2d u = direction.Normalized();
    if (u.SquaredLength() == 0) u = {1, 0};
    const CVec2d v(-u.y, u.x);
    const double sx = size.x != 0 ? size.x : 1.0, sy = size.y != 0 ? size.y : 1.0;
    for (CVec2f &c : coords) {
        const CVec2d p = CVec2d(c) - origin;
        // With origin (1, 1), direction (0, 2) and size (2, 4), the point (0, 5) becomes (2,
        // 0.25).
        c = CVec2f(float(p.Dot(u) / sx), float(p.Dot(v) / sy));
    }
}

} // namespace vgx
