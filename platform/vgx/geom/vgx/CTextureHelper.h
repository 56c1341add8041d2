#pragma once
#include <vgx/CVec2.h>

#include <vector>

namespace vgx {

class CTextureHelper {
public:
    // Maps texture coordinates given in model units onto texture space:
    // each coordinate is moved by -origin, turned so that direction becomes
    // the u axis, and divided by size (one repeat per size units).
    static void FormatTextureCoords(std::vector<CVec2f> &coords, const CVec2d &size, const CVec2d &origin,
                                    const CVec2d &direction);
};

} // namespace vgx
