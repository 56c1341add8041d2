/*
 * Draws the scale gizmo and builds matching pick shapes, laid out along the axes by distance from
 * the origin: uniform triangles to 50, plane bands from 50 to 75, axis prisms from 75 to 100. Drag
 * factors reach the base class through stretch(), so the shapes themselves keep unscaled
 * coordinates. Faces name their pick nodes by index: 3 to 5 for bands, 6 to 8 for triangles.
 */
#include "ModelScaleHandler.h"

#include "GizmoDrawing.h"

#include <vgx/CPolyhedronBody.h>
#include <vgx/XBodyBuilder.h>

#include <memory>

using namespace gizmo_drawing;

namespace {

const float kLines[3][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
const float kBands[3][4] = {{1, 0, 0, 0.05f}, {0, 1, 0, 0.05f}, {0, 0, 1, 0.05f}};
const float kTriangles[3][4] = {{1, 0, 0, 0.2f}, {0, 1, 0, 0.2f}, {0, 0, 1, 0.2f}};
const float kLitLine[4] = {1, 1, 0, 1};
const float kLitFace[4] = {1, 1, 0, 0.3f};

const vgx::CVec3d kAxes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

vgx::CVec3f at(int axis, float length)
{
    vgx::CVec3f p(0, 0, 0);
    p[axis] = length;
    return p;
}

vgx::CVec3d atd(int axis, double length)
{
    vgx::CVec3d p(0, 0, 0);
    p[axis] = length;
    return p;
}

// The planes in pick-node order (XY, YZ, ZX) by their two axes.
const int kPlaneAxes[3][2] = {{0, 1}, {1, 2}, {2, 0}};
const int kPlaneCodes[3] = {HandleXY, HandleYZ, HandleZX};
// The axis colour of each plane's band and triangle (its normal).
const int kPlaneColour[3] = {2, 0, 1};

} // namespace

ModelScaleHandler::ModelScaleHandler() : GizmoHandler(100) {}

void ModelScaleHandler::setScaleFactors(float sx, float sy, float sz)
{
    // New factors replace the earlier ones and do not multiply up, so a caller passes totals. With
    // (2, 1, 1) the X end point goes from 100 to 200.
    m_factors = {sx, sy, sz};
    m_dirty = true;
    updateTransform();
}

void ModelScaleHandler::buildPickNodes()
{
    const double half = 6;
    const int codes[3] = {HandleX, HandleY, HandleZ};
    for (int a = 0; a < 3; ++a) {
        // The inner 75 of each axis gets no prism, which leaves it to the triangles and bands that
        // border it. For a = 0 the corners lie at x = 75 with y and z at -6 or 6, and the body
        // ends at x = 100.
        const vgx::CVec3d u = kAxes[(a + 1) % 3], v = kAxes[(a + 2) % 3], o = atd(a, 75);
        const std::vector<vgx::CVec3d> square = {o + u * -half + v * -half, o + u * half + v * -half,
                                                 o + u * half + v * half, o + u * -half + v * half};
        std::unique_ptr<vgx::CPolyhedronBody> body(vgx::XBodyBuilder::ExtrudeBody(square, kAxes[a], m_size - 75));
        if (body) addPickNode(codes[a], *body);
    }
    for (int p = 0; p < 3; ++p) {
        const int i = kPlaneAxes[p][0], j = kPlaneAxes[p][1];
        // The corners go round the outline of the face; for XY they are (50, 0, 0), (0, 50, 0),
        // (0, 75, 0) and (75, 0, 0).
        addPickNode(kPlaneCodes[p], vgx::CPolyhedronBody({atd(i, 50), atd(j, 50), atd(j, 75), atd(i, 75)}, {{0, 1, 2, 3}}));
    }
    for (int p = 0; p < 3; ++p) {
        const int i = kPlaneAxes[p][0], j = kPlaneAxes[p][1];
        // Three nodes share one code, so a hit on any of them means a uniform scale.
        addPickNode(HandleUniform, vgx::CPolyhedronBody({{0, 0, 0}, atd(i, 50), atd(j, 50)}, {{0, 1, 2}}));
    }
}

void ModelScaleHandler::drawParts(Painter &painter)
{
    const int lit = m_highlighted;
    forEachAxis(painter, [&](int axis) {
        painter.draw(vgx::PRIM_LINES, {{0, 0, 100}, {0, 0, 0}},
                     oneOf(lit, axisLineCodes(axis)) ? kLitLine : kLines[axis], false);
        painter.draw(vgx::PRIM_POINTS, {{0, 0, 100}}, kLines[axis], false, 5);
    });
    // Edges between the axes at 50 and 75: lit whole, else two halves in
    // the colours of the axes they start from.
    for (const float length : {50.0f, 75.0f}) {
        for (int p = 0; p < 3; ++p) {
            const int i = kPlaneAxes[p][0], j = kPlaneAxes[p][1];
            const vgx::CVec3f a = at(i, length), b = at(j, length), mid = (a + b) * 0.5f;
            // The edge at 50 borders both band and triangle, so either lights it; the one at 75
            // belongs to the band alone.
            const bool on = lit == kPlaneCodes[p] || (length == 50.0f && lit == HandleUniform);
            if (on) {
                painter.draw(vgx::PRIM_LINES, {a, b}, kLitLine, false);
            } else {
                painter.draw(vgx::PRIM_LINES, {a, mid}, kLines[i], false);
                painter.draw(vgx::PRIM_LINES, {mid, b}, kLines[j], false);
            }
        }
    }
    std::vector<Face> faces;
    for (int p = 0; p < 3; ++p) {
        const int i = kPlaneAxes[p][0], j = kPlaneAxes[p][1];
        // A strip needs its points in zigzag order, the inner pair and then the outer, unlike the
        // outline order of the pick node.
        faces.push_back({3 + p, vgx::PRIM_TRIANGLE_STRIP, {at(i, 50), at(j, 50), at(i, 75), at(j, 75)},
                         lit == kPlaneCodes[p] ? kLitFace : kBands[kPlaneColour[p]]});
    }
    for (int p = 0; p < 3; ++p) {
        const int i = kPlaneAxes[p][0], j = kPlaneAxes[p][1];
        faces.push_back({6 + p, vgx::PRIM_TRIANGLES, {{0, 0, 0}, at(i, 50), at(j, 50)},
                         lit == HandleUniform ? kLitFace : kTriangles[kPlaneColour[p]]});
    }
    drawFacesFarthestFirst(painter, std::move(faces));
}
