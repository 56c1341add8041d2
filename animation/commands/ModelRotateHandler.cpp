/*
 * Keeps the rotate gizmo's turning frame and builds and draws its quarter rings. The methods that
 * change the frame set m_dirty before calling updateTransform, while switching rings leaves the
 * matrix alone. m_allRings steers both picking, through pickNodeActive, and drawing, so the two
 * stay in step. Sectors name their pick nodes by index, which ties drawParts to the order in
 * buildPickNodes.
 */
#include "ModelRotateHandler.h"

#include "GizmoDrawing.h"

#include <GeometryHelpers.h>

#include <vgx/CPlane.h>

using namespace gizmo_drawing;

namespace {

const Palette kRotate = {{{1, 0, 0, 0.1f}, {0, 1, 0, 0.1f}, {0, 0, 1, 0.1f}}, {1, 1, 0, 0.3f}};

// The five inner points of a quarter ring of radius 50 in its plane's two
// coordinates, from the first axis to the second.
const float kRing[5][2] = {{48.212f, 13.283f}, {43.168f, 25.225f}, {35.346f, 35.346f}, {25.225f, 43.168f},
                           {13.283f, 48.212f}};

// Ring points in gizmo space: coordinates u, v on the axes i, j.
std::vector<vgx::CVec3f> ring(int i, int j, bool withCentre)
{
    const float r = ModelRotateHandler::kRingRadius;
    std::vector<vgx::CVec3f> pts;
    auto point = [&](float u, float v) {
        vgx::CVec3f p(0, 0, 0);
        p[i] = u;
        p[j] = v;
        pts.push_back(p);
    };
    // The centre comes first because a triangle fan turns about its first point: 8 points give 6
    // triangles, and the 7 without it a strip of 6 segments. ring(2, 0, false) runs from (0, 0,
    // 50) to (50, 0, 0).
    if (withCentre) pts.push_back({0, 0, 0});
    point(r, 0);
    for (const auto &q : kRing) point(q[0], q[1]);
    point(0, r);
    return pts;
}

vgx::CVec3f turned(const vgx::CMatrix4f &m, const vgx::CVec3f &v)
{
    vgx::CVec3f r = m.TransformVector(v);
    // Scaling back to unit length keeps rounding from adding up over many small turns.
    GlobalUtils::normalizeVector3f(r, 1.1920929e-7f);
    return r;
}

} // namespace

ModelRotateHandler::ModelRotateHandler() : GizmoHandler(100) {}

void ModelRotateHandler::setFrame(const GizmoFrame &frame)
{
    m_frame = frame;
    m_savedFrame = frame;
    m_dirty = true;
    updateTransform();
}

void ModelRotateHandler::restoreFrame()
{
    // The origin is left out so that a move made since the save survives.
    m_frame.axisA = m_savedFrame.axisA;
    m_frame.axisB = m_savedFrame.axisB;
    m_dirty = true;
    updateTransform();
}

void ModelRotateHandler::rotateFrame(const vgx::CVec3f &axis, float angle)
{
    const vgx::CMatrix4f r = vgx::CMatrix4f::Rotation(angle, axis);
    // Only A and B are stored; X needs no turn, since xAxis() takes it as A x B.
    m_frame.axisA = turned(r, m_frame.axisA);
    m_frame.axisB = turned(r, m_frame.axisB);
    m_dirty = true;
    updateTransform();
}

void ModelRotateHandler::setAllRings(bool on)
{
    m_allRings = on;
    SetDirty();
}

void ModelRotateHandler::buildPickNodes()
{
    // The pick squares reach 53 on both axes, so their outer corners, about 75 from the origin,
    // count as the ring too. All three are built whatever m_allRings says, so switching rings
    // needs no rebuild.
    const float range = kRingRadius + 3;
    const vgx::CVec3d x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    addPickNode(HandleXY, vgx::CPlane({0, 0, 0}, x, y, {0, range}, {0, range}));
    addPickNode(HandleYZ, vgx::CPlane({0, 0, 0}, y, z, {0, range}, {0, range}));
    addPickNode(HandleZX, vgx::CPlane({0, 0, 0}, z, x, {0, range}, {0, range}));
}

bool ModelRotateHandler::pickNodeActive(int index) const
{
    return m_allRings || m_pickCodes[size_t(index)] == HandleYZ;
}

void ModelRotateHandler::drawParts(Painter &painter)
{
    const int lit = m_highlighted;
    // Rings whose plane holds an axis light its line.
    const std::initializer_list<int> axisRings[3] = {{HandleXY, HandleZX}, {HandleXY, HandleYZ}, {HandleYZ, HandleZX}};
    forEachAxis(painter, [&](int axis) {
        const float *colour = kRotate.axis[axis];
        painter.draw(vgx::PRIM_LINES, {{0, 0, 80}, {0, 0, 0}},
                     oneOf(lit, axisRings[axis]) ? kRotate.highlight : colour, false);
        painter.draw(vgx::PRIM_TRIANGLES, cone(), colour, false);
    });
    auto colour = [&](int code, int axis) { return lit == code ? kRotate.highlight : kRotate.axis[axis]; };
    if (m_allRings) painter.draw(vgx::PRIM_LINE_STRIP, ring(0, 1, false), colour(HandleXY, 2), false);
    painter.draw(vgx::PRIM_LINE_STRIP, ring(1, 2, false), colour(HandleYZ, 0), false);
    if (m_allRings) painter.draw(vgx::PRIM_LINE_STRIP, ring(2, 0, false), colour(HandleZX, 1), false);
    std::vector<Face> sectors;
    if (m_allRings) sectors.push_back({0, vgx::PRIM_TRIANGLE_FAN, ring(0, 1, true), colour(HandleXY, 2)});
    // The YZ sector keeps index 1 even when it is the only one in the list.
    sectors.push_back({1, vgx::PRIM_TRIANGLE_FAN, ring(1, 2, true), colour(HandleYZ, 0)});
    if (m_allRings) sectors.push_back({2, vgx::PRIM_TRIANGLE_FAN, ring(2, 0, true), colour(HandleZX, 1)});
    drawFacesFarthestFirst(painter, std::move(sectors));
}
