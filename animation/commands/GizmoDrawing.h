#pragma once
// Drawing helpers the three gizmos share (internal to their sources).
#include "GizmoHandler.h"

#include <vgx/CRenderable.h>

#include <vector>

namespace gizmo_drawing {

// Colours by axis (0 X, 1 Y, 2 Z).
struct Palette
{
    float axis[3][4];
    float highlight[4];
};

// The axes in the order Z, Y, X with local Z along the axis: each step
// turns the local frame so that Z becomes the next axis. The callback
// receives the axis index (2, 1, 0).
template <typename Draw>
void forEachAxis(GizmoHandler::Painter &painter, Draw draw)
{
    painter.resetRotation();
    for (int axis = 2; axis >= 0; --axis) {
        draw(axis);
        painter.rotate(-90, {0, 0, 1});
        painter.rotate(-90, {0, 1, 0});
    }
    painter.resetRotation();
}

// The arrow head: six triangles from (0,0,100) to a ring of radius 5 at 74.
inline std::vector<vgx::CVec3f> cone()
{
    const vgx::CVec3f apex(0, 0, 100);
    const vgx::CVec3f ring[6] = {{-2.5f, -4.3301f, 74}, {-5, 0, 74}, {-2.5f, 4.3301f, 74},
                                 {2.5f, 4.3301f, 74},   {5, 0, 74},  {2.5f, -4.3301f, 74}};
    std::vector<vgx::CVec3f> t;
    for (int i = 0; i < 6; ++i) {
        t.push_back(apex);
        t.push_back(ring[i]);
        t.push_back(ring[(i + 1) % 6]);
    }
    return t;
}

inline bool oneOf(int code, std::initializer_list<int> codes)
{
    for (int c : codes)
        if (c == code) return true;
    return false;
}

// Handle codes that light up an axis line: the axis and the planes that
// hold it.
inline std::initializer_list<int> axisLineCodes(int axis)
{
    static const std::initializer_list<int> x = {HandleX, HandleXY, HandleZX};
    static const std::initializer_list<int> y = {HandleY, HandleXY, HandleYZ};
    static const std::initializer_list<int> z = {HandleZ, HandleYZ, HandleZX};
    return axis == 0 ? x : (axis == 1 ? y : z);
}

} // namespace gizmo_drawing
