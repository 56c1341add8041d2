/*
 * Builds the move gizmo's pick shapes and draws its visible parts, both in gizmo space. The two
 * sides meet through handle codes and pick-node indices: buildPickNodes adds the arrows as 0 to 2
 * and the squares as 3 to 5, and drawParts names the squares by those numbers. The highlighted
 * handle changes colours only.
 */
#include "ModelMoveHandler.h"

#include "GizmoDrawing.h"

#include <vgx/CPlane.h>
#include <vgx/CPolyhedronBody.h>
#include <vgx/XBodyBuilder.h>

#include <memory>

using namespace gizmo_drawing;

namespace {

const Palette kMove = {{{1, 0, 0, 0.2f}, {0, 1, 0, 0.2f}, {0, 0, 1, 0.2f}}, {1, 1, 0, 0.3f}};

const vgx::CVec3d kAxes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

} // namespace

ModelMoveHandler::ModelMoveHandler() : GizmoHandler(100) {}

void ModelMoveHandler::buildPickNodes()
{
    // Prisms 12 x 12 x 100 from the origin along each axis.
    const int codes[3] = {HandleX, HandleY, HandleZ};
    for (int a = 0; a < 3; ++a) {
        // u, v and the extrusion axis follow each other cyclically, so u x v is that axis and the
        // corners run counterclockwise about it. For a = 0 the square lies in YZ and the prism
        // spans x from 0 to 100.
        const vgx::CVec3d u = kAxes[(a + 1) % 3], v = kAxes[(a + 2) % 3];
        const std::vector<vgx::CVec3d> square = {u * -kHalfWidth + v * -kHalfWidth, u * kHalfWidth + v * -kHalfWidth,
                                                 u * kHalfWidth + v * kHalfWidth, u * -kHalfWidth + v * kHalfWidth};
        std::unique_ptr<vgx::CPolyhedronBody> body(vgx::XBodyBuilder::ExtrudeBody(square, kAxes[a], m_size));
        if (body) addPickNode(codes[a], *body);
    }
    // Squares a little larger than the drawn ones.
    const float range = kPlaneSize + 3;
    addPickNode(HandleXY, vgx::CPlane({0, 0, 0}, kAxes[0], kAxes[1], {0, range}, {0, range}));
    addPickNode(HandleYZ, vgx::CPlane({0, 0, 0}, kAxes[1], kAxes[2], {0, range}, {0, range}));
    addPickNode(HandleZX, vgx::CPlane({0, 0, 0}, kAxes[2], kAxes[0], {0, range}, {0, range}));
}

void ModelMoveHandler::drawParts(Painter &painter)
{
    const int lit = m_highlighted;
    const float s = kPlaneSize;
    // Plane handles of the edge along local X and along local Y, by axis.
    const int edgePlanes[3][2] = {{HandleXY, HandleZX}, {HandleYZ, HandleXY}, {HandleZX, HandleYZ}};
    // Each pass takes its axis as local Z. In the X pass the edge along local X starts 33 out on X
    // and runs towards Y, one outer side of the XY square; the Y pass draws the other in its own
    // colour.
    forEachAxis(painter, [&](int axis) {
        const float *colour = kMove.axis[axis];
        painter.draw(vgx::PRIM_LINES, {{0, 0, 80}, {0, 0, 0}},
                     oneOf(lit, axisLineCodes(axis)) ? kMove.highlight : colour, false);
        painter.draw(vgx::PRIM_LINES, {{0, 0, s}, {s, 0, s}}, lit == edgePlanes[axis][0] ? kMove.highlight : colour,
                     false);
        painter.draw(vgx::PRIM_LINES, {{0, 0, s}, {0, s, s}}, lit == edgePlanes[axis][1] ? kMove.highlight : colour,
                     false);
        painter.draw(vgx::PRIM_TRIANGLES, cone(), colour, false);
    });
    // A square takes the colour of its normal, so XY is blue like Z.
    auto faceColour = [&](int code, int axis) { return lit == code ? kMove.highlight : kMove.axis[axis]; };
    drawFacesFarthestFirst(painter,
                           {{3, vgx::PRIM_TRIANGLE_STRIP, {{0, 0, 0}, {s, 0, 0}, {0, s, 0}, {s, s, 0}}, faceColour(HandleXY, 2)},
                            {4, vgx::PRIM_TRIANGLE_STRIP, {{0, 0, 0}, {0, s, 0}, {0, 0, s}, {0, s, s}}, faceColour(HandleYZ, 0)},
                            {5, vgx::PRIM_TRIANGLE_STRIP, {{0, 0, 0}, {0, 0, s}, {s, 0, 0}, {s, 0, s}}, faceColour(HandleZX, 1)}});
}
