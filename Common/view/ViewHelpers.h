#pragma once

#include <vgx/CVec3.h>

namespace vgx {
class CViewer;
}

namespace GlobalUtils {

// The point of the horizontal plane z = height under the pixel (x, y) of
// the view; false (and (0, 0, 0)) when the ray through it runs parallel.
bool screenPointAtHeight(const vgx::CViewer *viewer, int x, int y, double height,
                         vgx::CVec3f &point);

} // namespace GlobalUtils
