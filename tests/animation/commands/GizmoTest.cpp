/*
 * Checks how the move, rotate and scale gizmos are picked, sized, turned and drawn, and how the
 * rubber polyline counts its segments. Probe points are given in gizmo pixels, taken through the
 * gizmo's matrix to world space and through the viewer to the screen, and hovered there, so the
 * expectations hold whatever the camera distance. Drawing is checked in two ways: a recorder in
 * place of the render device counts lit lines and faces without GL, and offscreen images show
 * which surface ends up in front.
 */
#include "ViewTestSupport.h"

#include <CRubberPolyline.h>
#include <ModelMoveHandler.h>
#include <ModelRotateHandler.h>
#include <ModelScaleHandler.h>

#include <vgx/CImage.h>
#include <vgx/CImmediateDraw.h>
#include <vgx/CRenderDevice.h>
#include <vgx/CViewer.h>

#include <cmath>

namespace {

// Draws recorded instead of sent to GL.
struct Recorded
{
    int primitive;
    std::vector<vgx::CVec3f> points;
    float rgba[4];
    bool blend;
    // Highlighted parts are drawn in pure yellow. Alpha is left out of the comparison, so
    // translucent faces count as well.
    bool lit() const { return rgba[0] == 1 && rgba[1] == 1 && rgba[2] == 0; }
};

// Acts as the device and as its immediate drawer at once: render() receives it as the device, and
// Immediate() hands back the same object, so the gizmo's draws land in the list here. The camera
// is the real one, while the matrices are plain identities.
class Recorder : public vgx::CImmediateDraw, public vgx::CRenderDevice
{
public:
    explicit Recorder(vgx::CCamera *camera) : m_camera(camera) {}
    void Draw(int primitive, const vgx::CVec3f *points, int count, const vgx::CImmediateStyle &style) override
    {
        // The points are copied, because the caller's array need not outlive the call.
        Recorded r{primitive, std::vector<vgx::CVec3f>(points, points + count), {}, style.blend};
        std::copy(style.color, style.color + 4, r.rgba);
        EXPECT_EQ(style.depthNear, 0.0f);
        EXPECT_EQ(style.depthFar, 0.001f); // in front of the scene
        draws.push_back(r);
    }
    void DrawRenderable(vgx::CRenderable *) override {}
    QOpenGLFunctions_3_3_Compatibility *GL() override { return nullptr; }
    const vgx::CMatrix4f &WorldMatrix() const override { return m_identity; }
    const vgx::CMatrix4f &ViewMatrix() const override { return m_identity; }
    const vgx::CMatrix4f &ProjectionMatrix() const override { return m_identity; }
    vgx::CCamera *Camera() const override { return m_camera; }
    vgx::CViewport *Viewport() const override { return nullptr; }
    vgx::CImmediateDraw *Immediate() override { return this; }

    std::vector<Recorded> draws;

private:
    vgx::CCamera *m_camera;
    vgx::CMatrix4f m_identity;
};

struct ViewDirection
{
    const char *name;
    vgx::CVec3f direction; // from the target to the eye
    vgx::CVec3f up;
    // The remaining axis runs along the line of sight and shrinks to a point on the screen, so it
    // is left out of the probes.
    int inPlane[2];        // axes lying in the screen plane (0 X, 1 Y, 2 Z)
};

const ViewDirection kViews[] = {
    {"front", {0, -1, 0}, {0, 0, 1}, {0, 2}},
    {"side", {1, 0, 0}, {0, 0, 1}, {1, 2}},
    {"top", {0, 0, 1}, {0, 1, 0}, {0, 1}},
};

// Indexed by the same axis numbers as inPlane.
const int kArrowCodes[3] = {HandleX, HandleY, HandleZ};

vgx::CVec3f along(int axis, float length)
{
    vgx::CVec3f p(0, 0, 0);
    p[axis] = length;
    return p;
}

class GizmoTest : public ViewTest
{
protected:
    template <typename Gizmo>
    vgx::CRefPtr<Gizmo> shown(const vgx::CVec3f &at = {0, 0, 0})
    {
        vgx::CRefPtr<Gizmo> g(new Gizmo);
        g->attachViewer(view->sceneViewer());
        g->show();
        g->setPosition(at);
        return g;
    }
    void look(const ViewDirection &v, float distance)
    {
        camera()->LookAt(v.direction * distance, {0, 0, 0}, v.up);
    }
    // Viewport pixel of a point given in gizmo pixels.
    vgx::CVec3f screenOf(GizmoHandler *g, const vgx::CVec3f &q)
    {
        return view->sceneViewer()->WorldToScreen(g->matrix().TransformPoint(q));
    }
    // The handle under the screen point of q moved by (dx, dy) pixels.
    int hoverAt(GizmoHandler *g, const vgx::CVec3f &q, float dx = 0, float dy = 0, float k = 1.5f)
    {
        // Rounded to the nearest pixel, since hoverHandle() takes whole pixels and cutting off
        // would shift a probe by up to one.
        const vgx::CVec3f s = screenOf(g, q);
        return g->hoverHandle(int(std::lround(s.x + dx)), int(std::lround(s.y + dy)), k);
    }
    // Unit screen vector across an axis.
    vgx::CVec3f across(GizmoHandler *g, int axis)
    {
        // A quarter turn of the axis' direction on the screen: (100, 0) gives (0, 1). An axis
        // pointing at the viewer has no such direction, so this is meant for axes in the screen
        // plane.
        const vgx::CVec3f d = (screenOf(g, along(axis, 100)) - screenOf(g, {0, 0, 0}));
        return vgx::CVec3f(-d.y, d.x, 0).Normalized();
    }
};

} // namespace

TEST_F(GizmoTest, ArrowsKeepTheirScreenSizeAndPickWithinTheirWidthFromEveryView)
{
    auto g = shown<ModelMoveHandler>();
    for (const ViewDirection &v : kViews) {
        for (const float distance : {15.0f, 45.0f}) {
            SCOPED_TRACE(std::string(v.name) + " at " + std::to_string(distance));
            look(v, distance);
            for (const int axis : v.inPlane) {
                // 100 pixels from the origin to the cone's tip whatever the zoom.
                const float length = (screenOf(g.get(), along(axis, 100)) - screenOf(g.get(), {0, 0, 0})).Length();
                EXPECT_NEAR(length, 100, 1.5f);
                const vgx::CVec3f side = across(g.get(), axis);
                EXPECT_EQ(hoverAt(g.get(), along(axis, 60)), kArrowCodes[axis]);
                // At 60 pixels along the arrow, 4 pixels aside still hits and 9 misses; 104 lies
                // past the tip at 100.
                EXPECT_EQ(hoverAt(g.get(), along(axis, 60), side.x * 4, side.y * 4), kArrowCodes[axis]);
                EXPECT_EQ(hoverAt(g.get(), along(axis, 60), side.x * 9, side.y * 9), HandleNone);
                EXPECT_EQ(hoverAt(g.get(), along(axis, 104)), HandleNone);
            }
            // The plane square facing the camera.
            const int a = v.inPlane[0], b = v.inPlane[1];
            // Axes 0 and 1 give XY, 1 and 2 give YZ, and 0 and 2 give ZX, which covers the three
            // entries of kViews.
            const int plane = (a == 0 && b == 1) ? HandleXY : (a == 1 ? HandleYZ : HandleZX);
            // The point (20, 20) falls inside the plane's square, (40, 40) outside it.
            EXPECT_EQ(hoverAt(g.get(), along(a, 20) + along(b, 20)), plane);
            EXPECT_EQ(hoverAt(g.get(), along(a, 40) + along(b, 40)), HandleNone);
        }
    }
}

TEST_F(GizmoTest, AScenePickThroughAHandleAndANearerElementReturnsTheHandle)
{
    auto g = shown<ModelMoveHandler>();
    const vgx::CVec3f onArrow = g->matrix().TransformPoint({60, 0, 0});
    // An element between the camera and the arrow, on the ray through it.
    const vgx::CVec3f eye = camera()->Position(), between = eye + (onArrow - eye) * 0.8f;
    addElement(7, between - vgx::CVec3f(0.3f, 0.3f, 0.3f), between + vgx::CVec3f(0.3f, 0.3f, 0.3f));
    const vgx::CVec3f s = view->sceneViewer()->WorldToScreen(onArrow);
    vgx::CVisualNode *picked = view->sceneViewer()->PickObject(int(s.x), int(s.y), nullptr, nullptr, 1);
    EXPECT_EQ(g->handleOf(picked), HandleX);
    g->hide();
    // The same pixel now gives the element, which proves that it was in the ray's way before.
    picked = view->sceneViewer()->PickObject(int(s.x), int(s.y), nullptr, nullptr, 1);
    EXPECT_EQ(picked, elements.back().get());
}

TEST_F(GizmoTest, RotateRingsPickOnlyWhenShown)
{
    auto g = shown<ModelRotateHandler>();
    struct Case
    {
        int view;
        vgx::CVec3f point;
        int code;
    };
    // Each ring is probed in the view that faces its plane: side for YZ, top for XY, front for ZX.
    const Case cases[] = {
        {1, {0, 30, 30}, HandleYZ},
        {2, {30, 30, 0}, HandleXY},
        {0, {30, 0, 30}, HandleZX},
    };
    for (const Case &c : cases) {
        look(kViews[c.view], 20);
        g->setAllRings(false);
        // With setAllRings(false) only the ring about X, HandleYZ, can be picked.
        EXPECT_EQ(hoverAt(g.get(), c.point, 0, 0, 2), c.code == HandleYZ ? HandleYZ : HandleNone) << kViews[c.view].name;
        g->setAllRings(true);
        EXPECT_EQ(hoverAt(g.get(), c.point, 0, 0, 2), c.code) << kViews[c.view].name;
        // Beyond the quarter square of the ring.
        EXPECT_EQ(hoverAt(g.get(), c.point * 2, 0, 0, 2), HandleNone) << kViews[c.view].name;
    }
}

TEST_F(GizmoTest, RotateFrameTurnsAndRestoreKeepsAnOriginSetInBetween)
{
    auto g = shown<ModelRotateHandler>();
    g->saveFrame();
    g->rotateFrame({0, 0, 1}, float(M_PI / 2));
    EXPECT_NEAR(g->frame().xAxis().y, 1, 1e-5);   // X turned onto Y
    EXPECT_NEAR(g->frame().axisA.x, -1, 1e-5);    // Y onto -X
    g->setPosition({1, 2, 3});
    g->restoreFrame();
    // Compared exactly: the saved axes come back as they were, not through a reverse rotation,
    // which would leave rounding errors.
    EXPECT_EQ(g->frame().axisA, vgx::CVec3f(0, 1, 0));
    EXPECT_EQ(g->frame().axisB, vgx::CVec3f(0, 0, 1));
    EXPECT_EQ(g->frame().origin, vgx::CVec3f(1, 2, 3));
}

TEST_F(GizmoTest, ScaleAxesPickOnlyTheirOuterPartAndStretchWithTheFactors)
{
    auto g = shown<ModelScaleHandler>();
    // Just below the plane of the ZX triangle, facing the camera.
    EXPECT_EQ(hoverAt(g.get(), {40, 0, -3}, 0, 0, 2), HandleNone);
    EXPECT_EQ(hoverAt(g.get(), {85, 0, -3}, 0, 0, 2), HandleX);
    // Inside the triangle, the part near the origin scales uniformly and the band farther out
    // scales Z and X.
    EXPECT_EQ(hoverAt(g.get(), {20, 0, 20}, 0, 0, 2), HandleUniform);
    EXPECT_EQ(hoverAt(g.get(), {30, 0, 30}, 0, 0, 2), HandleZX);
    const vgx::CVec3f origin = screenOf(g.get(), {0, 0, 0});
    const vgx::CVec3f unstretched = screenOf(g.get(), {85, 0, -3});
    g->setScaleFactors(2, 1, 1);
    const vgx::CVec3f tip = screenOf(g.get(), {100, 0, 0});
    EXPECT_NEAR((tip - origin).Length(), 200, 2);
    EXPECT_EQ(hoverAt(g.get(), {85, 0, -3}, 0, 0, 2), HandleX); // now 170 pixels out
    // The old pixel, 85 out, now belongs to gizmo point 85 / 2 = 42.5, which lies in the inner
    // part that cannot be picked.
    EXPECT_EQ(g->hoverHandle(int(unstretched.x), int(unstretched.y), 2), HandleNone);
}

TEST_F(GizmoTest, HighlightsLightTheHandleAndWhatBelongsToIt)
{
    struct Case
    {
        const char *name;
        int kind; // 0 move, 1 rotate, 2 scale
        int highlighted;
        // Lit lines, lit filled faces, and the number of draws in total, lit or not.
        int litLines, litFaces, draws;
    };
    const Case cases[] = {
        // The YZ square, its two edges and the Y and Z arrow lines; no cone.
        {"move YZ", 0, HandleYZ, 4, 1, 15},
        {"move X", 0, HandleX, 1, 0, 15},
        // Only the ring about X: three axes, three cones, one ring, one sector;
        // the ring and the Y and Z axis lines light up.
        {"rotate YZ", 1, HandleYZ, 3, 1, 8},
        // The three inner edges and the three triangles.
        {"scale uniform", 2, HandleUniform, 3, 3, 21},
        {"scale XY band", 2, HandleXY, 4, 1, 22},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // This pointer takes its own reference before the temporary from shown() is released at
        // the end of the statement, so the gizmo stays alive.
        vgx::CRefPtr<GizmoHandler> g;
        if (c.kind == 0)
            g = shown<ModelMoveHandler>().get();
        else if (c.kind == 1)
            g = shown<ModelRotateHandler>().get();
        else
            g = shown<ModelScaleHandler>().get();
        g->setHighlightedHandle(c.highlighted);
        Recorder rec(camera());
        g->render(&rec);
        int lines = 0, faces = 0;
        for (const Recorded &r : rec.draws) {
            // Blended draws are the filled faces, the rest lines or cones. A lit cone would be
            // counted as a line, so the check for triangles below rules it out.
            if (!r.lit()) continue;
            if (r.blend)
                ++faces;
            else
                ++lines;
            if (!r.blend) {
                EXPECT_NE(r.primitive, int(vgx::PRIM_TRIANGLES)) << "a cone lit";
            }
        }
        EXPECT_EQ(lines, c.litLines);
        EXPECT_EQ(faces, c.litFaces);
        // Counting the unlit draws too reveals a part that is missing or drawn twice.
        EXPECT_EQ(int(rec.draws.size()), c.draws);
        g->hide();
    }
}

TEST_F(GizmoTest, DrawnInFrontOfTheModel)
{
    auto g = shown<ModelMoveHandler>();
    // An opaque element between the camera and the X cone.
    const vgx::CVec3f cone = g->matrix().TransformPoint({84, 0, 0});
    addElement(3, cone + vgx::CVec3f(-1, -4, -1), cone + vgx::CVec3f(1, -2, 1));
    // The view's own axes could otherwise cover the sampled pixel.
    view->sceneViewer()->Options().SetViewAxesEnabled(false);
    const vgx::CVec3f s = view->sceneViewer()->WorldToScreen(cone);
    // The screen position is used directly as an image position, so the view itself has to be 200
    // by 200 as well.
    vgx::CRefPtr<vgx::CImage> frame(view->sceneViewer()->CreateOffscreenImage(200, 200));
    ASSERT_TRUE(frame);
    const int row = 199 - int(s.y); // rows bottom to top
    const uint8_t *px = frame->Data() + (size_t(row) * 200 + size_t(s.x)) * 3;
    // The X cone is red, so a red pixel means that it shows through the grey element before it.
    EXPECT_GT(px[0], 200);
    EXPECT_LT(px[1], 60);
    EXPECT_LT(px[2], 60);
    g->hide();
    frame = view->sceneViewer()->CreateOffscreenImage(200, 200);
    // Fetched anew, because the assignment above let go of the image the old pointer led into.
    px = frame->Data() + (size_t(row) * 200 + size_t(s.x)) * 3;
    EXPECT_LT(std::abs(int(px[0]) - int(px[1])), 40); // the grey element
}

TEST(RubberPolyline, ClosedLoopsAndOpenPairs)
{
    struct Case
    {
        int points;
        bool closed;
        int segments;
    };
    // A closed line joins each point to the next and the last to the first, so 3 points give 3
    // segments. An open one reads the points as pairs: 24 give 12, and the odd third point of 3 is
    // dropped. A single point gives no segment even when closed.
    const Case cases[] = {{3, true, 3}, {24, false, 12}, {3, false, 1}, {1, true, 0}};
    for (const Case &c : cases) {
        vgx::CRefPtr<CRubberPolyline> line(new CRubberPolyline);
        std::vector<vgx::CVec3f> pts;
        for (int i = 0; i < c.points; ++i) pts.push_back({float(i), 0, 0});
        line->setPoints(pts, false, vgx::CColor::Red, c.closed);
        EXPECT_EQ(line->segmentCount(), c.segments) << c.points << (c.closed ? " closed" : " open");
        EXPECT_TRUE(line->IsVisible());
    }
}
