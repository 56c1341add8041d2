/*
 * Turns mouse input into orbiting, panning and zooming of the active camera. OnMouseEvent hands
 * each event to press, move, release or wheel. A press settles the pivot and, for a pan, the
 * depth; the moves after it apply the step from the last cursor pixel until a release ends the
 * drag. The pivot is the home pivot or, when the viewer options pick it automatically, a point on
 * the view axis at the depth that wheel stores in m_autoPickPoint. Moves and releases are ignored
 * unless m_dragging is set.
 */
#include "CCustomNavigateCmd.h"

#include <vgx/CBox3.h>
#include <vgx/CCamera.h>
#include <vgx/CScene.h>
#include <vgx/CViewer.h>
#include <vgx/CViewport.h>

#include <cmath>

namespace {

// Single-precision machine epsilon, used below as an absolute tolerance for dot products that
// count as zero.
constexpr float kEpsilon = 1.1920929e-7f;
constexpr float kOrbitPerPixel = -0.3f; // degrees; the sign turns the scene with the cursor
constexpr double kDegree = 0.017453292519943295;

// Centre in double precision, whether the box is valid or not.
vgx::CVec3f boxCentre(const vgx::CBox3f &box)
{
    const vgx::CVec3f &lo = box.Min(), &hi = box.Max();
    return {float((double(lo.x) + double(hi.x)) * 0.5), float((double(lo.y) + double(hi.y)) * 0.5),
            float((double(lo.z) + double(hi.z)) * 0.5)};
}

} // namespace

CCustomNavigateCmd::CCustomNavigateCmd() : vgx::CNavigateCmd(nullptr) {}

CCustomNavigateCmd::~CCustomNavigateCmd() = default;

vgx::CCommand *createCustomNavigateCmd()
{
    return new CCustomNavigateCmd;
}

bool CCustomNavigateCmd::Initial(int mode, void *context)
{
    return vgx::CNavigateCmd::Initial(mode, context);
}

void CCustomNavigateCmd::SetCursorByNavMode()
{
    vgx::CNavigateCmd::SetCursorByNavMode();
}

// Solves n.(o + t d - p) = 0 as t = n.(p - o) / n.d. With o at the origin, p = (0, 0, 10) and n =
// d = (0, 0, 1) this gives 10 / 1 = 10. The result is in units of d's length, and t may be
// negative for a plane behind o.
bool CCustomNavigateCmd::planeRayParameter(const vgx::CVec3f &p, const vgx::CVec3f &n, const vgx::CVec3f &o,
                                           const vgx::CVec3f &d, float &t)
{
    const float a = n.Dot(p - o);
    // An origin already on the plane is settled before the parallel test, so a ray lying in the
    // plane still succeeds, with t near 0.
    if (std::fabs(a) < kEpsilon) {
        t = a;
        return true;
    }
    const float b = n.Dot(d);
    if (std::fabs(b) < kEpsilon)
        return false;
    t = a / b;
    return true;
}

// Without a scene the previous home pivot stays. The box is used without a validity test, which
// boxCentre allows for.
void CCustomNavigateCmd::resetHomePivot()
{
    if (Scene())
        m_homePivot = boxCentre(Scene()->GetSafeBoundingBox());
}

int CCustomNavigateCmd::OnExecuting()
{
    // The pivot has to be in place before the first press reads it. The call below goes straight
    // to CCommand, past CNavigateCmd.
    resetHomePivot();
    return vgx::CCommand::OnExecuting();
}

int CCustomNavigateCmd::OnKeyEvent(const vgx::CKeyEventArgs &event)
{
    // Key code 27 is Esc. This changes just the stored home pivot; the camera stays put and the
    // next press that uses the home pivot picks it up.
    if (event.Type() == vgx::CEventArgs::EVT_KEY_DOWN && event.KeyCode == 27)
        resetHomePivot();
    return vgx::CMD_CONTINUE;
}

int CCustomNavigateCmd::OnMouseEvent(const vgx::CMouseEventArgs &event)
{
    // The four handlers use the viewer and the active camera without testing them, so this guard
    // must stay ahead of the switch.
    if (!Viewer() || !ActiveCamera())
        return vgx::CMD_CONTINUE;
    switch (event.Type()) {
    case vgx::CEventArgs::EVT_MOUSE_DOWN: press(event); break;
    case vgx::CEventArgs::EVT_MOUSE_UP: release(event); break;
    case vgx::CEventArgs::EVT_MOUSE_MOVE: move(event); break;
    case vgx::CEventArgs::EVT_MOUSE_WHEEL: wheel(event); break;
    default: break;
    }
    return vgx::CMD_CONTINUE;
}

void CCustomNavigateCmd::press(const vgx::CMouseEventArgs &event)
{
    // A second button pressed during a drag is ignored, so the pivot and pan depth of the first
    // press stay in force.
    if (!(event.IsLeftButtonDown() || event.IsMiddleButtonDown()) || m_dragging)
        return;
    vgx::CViewer *viewer = Viewer();
    vgx::CCamera *camera = ActiveCamera();
    const vgx::CViewerOptions &options = viewer->Options();
    m_dragging = true;
    m_lastX = event.X;
    m_lastY = event.Y;
    m_navMode = GetNavMode(event);
    SetCursorByNavMode();

    if (options.IsAutoPickPivotPoint()) {
        float t = 0;
        // Projects the stored point onto the view axis: the pivot lies straight ahead of the
        // camera at that point's depth. It is recomputed at each press because the camera may have
        // moved since the wheel stored it. If no solution exists, the pivot stays as it was.
        if (planeRayParameter(m_autoPickPoint, camera->Direction(), camera->Position(), camera->Direction(), t))
            SetPivotPoint(camera->Position() + camera->Direction() * t);
    } else {
        vgx::CVisualNodeFilter *filter
            = options.GetAnchorSphereVisibility() ? options.GetPlaceAnchorSphereNodeFilter() : nullptr;
        vgx::CVec3f hit;
        // A hit overwrites the home pivot itself, so later presses that hit nothing keep orbiting
        // about the same point until Esc or a restart resets it.
        if (m_navMode == vgx::NAV_ORBIT && options.IsAutoAjustingRotateCenter()
            && GetHitObjectPt(event.X, event.Y, filter, hit))
            m_homePivot = hit;
        SetPivotPoint(m_homePivot);
    }
    if (event.IsLeftButtonDown())
        ShowPivotNode();

    if (m_navMode == vgx::NAV_PAN) {
        vgx::CVec3f hit;
        if (GetHitObjectPt(event.X, event.Y, nullptr, hit)) {
            // The pan keeps this screen depth for its moves, so the point grabbed here is the one
            // that follows the cursor.
            m_panDepth = viewer->WorldToScreen(hit).z;
        } else {
            // Nothing under the cursor: the plane three quarters of the way
            // along the ray through the viewport's centre.
            m_panDepth = 0.5f;
            vgx::CViewport *viewport = viewer->ActiveViewport();
            const vgx::CVec2i centre
                = viewport->LocalToScreen({viewport->Width() / 2 + viewport->X(), viewport->Height() / 2 + viewport->Y()});
            vgx::CVec3f a, b;
            viewer->ScreenToRay(float(centre.x), float(centre.y), a, b);
            const vgx::CVec3f p = a * 0.25f + b * 0.75f;
            const vgx::CVec3f d = camera->Direction();
            // Distance from a to that plane, measured along d: if b lies 100 units straight ahead
            // of a, p is at 75 and t is 75. Dividing by d.d below allows for a direction that is
            // not of unit length. If d is close to zero length, the depth stays at 0.5.
            float t = d.Dot(p) - d.Dot(a);
            bool found = true;
            if (std::fabs(t) >= kEpsilon) {
                const float dd = d.Dot(d);
                if (std::fabs(dd) < kEpsilon)
                    found = false;
                else
                    t /= dd;
            }
            if (found)
                m_panDepth = viewer->WorldToScreen(a + d * t).z;
        }
    }
}

void CCustomNavigateCmd::move(const vgx::CMouseEventArgs &event)
{
    if (!m_dragging || (event.X == m_lastX && event.Y == m_lastY))
        return;
    vgx::CViewer *viewer = Viewer();
    vgx::CCamera *camera = ActiveCamera();
    const vgx::CViewerOptions &options = viewer->Options();
    const float dx = float(event.X - m_lastX), dy = float(event.Y - m_lastY);
    m_navMode = GetNavMode(event);
    if (m_navMode == vgx::NAV_PAN) {
        // Both pixels are unprojected at the same depth, and the camera moves by the opposite of
        // their difference. This keeps the grabbed point under the cursor.
        const vgx::CVec3f p0 = viewer->ScreenToWorld(float(m_lastX), float(m_lastY), m_panDepth);
        const vgx::CVec3f p1 = viewer->ScreenToWorld(float(event.X), float(event.Y), m_panDepth);
        camera->SetPosition(camera->Position() - (p1 - p0));
    } else {
        const vgx::CVec3f &pivot = GetPivotPoint();
        // The free and flippable modes turn about one axis per event, the one with the larger
        // step. With dx = 10 and dy = 4 the scene turns by -3 degrees for dx, and the 4 pixels of
        // dy are dropped because both last coordinates advance below.
        const bool horizontal = std::fabs(dx) > std::fabs(dy); // a tie counts as vertical
        if (options.IsFreeRotatingInNav()) {
            if (horizontal)
                camera->RotateInWorldBase(kOrbitPerPixel * dx, {0, 1, 0}, pivot);
            else
                camera->RotateInWorldBase(kOrbitPerPixel * dy, {1, 0, 0}, pivot);
        } else if (options.IsFlippableWhenOrbitInNav()) {
            if (horizontal)
                camera->RotateInWorld(kOrbitPerPixel * dx, {0, 0, 1}, pivot);
            else
                camera->RotateInWorldBase(kOrbitPerPixel * dy, {1, 0, 0}, pivot);
        } else {
            // This call gets both steps at once and takes radians, hence the factor kDegree, while
            // the rotate calls above take degrees.
            camera->PivotAroundPoint(float(kOrbitPerPixel * dx * kDegree), float(kOrbitPerPixel * dy * kDegree), pivot);
        }
        // Orbiting moves an orthographic camera around the pivot, so its position and culling
        // range are fitted again to the work area, or to the scene's box when no valid work area
        // is set.
        if (camera->Type() == vgx::CCamera::ORTHOGRAPHIC && !options.IsMoveWhenOrthoZooming() && Scene()) {
            const vgx::CBox3f work = Scene()->GetWorkArea();
            vgx::CCameraHelper::ResetOrthoCameraPostionAndCulling(
                camera, work.IsValid() ? work : Scene()->GetSafeBoundingBox(), options.GetOrthoCameraToSceneDist(),
                options.GetMinimumNearFarCulling());
        }
    }
    m_lastX = event.X;
    m_lastY = event.Y;
    SetCursorByNavMode();
}

void CCustomNavigateCmd::release(const vgx::CMouseEventArgs &event)
{
    if (!m_dragging)
        return;
    m_dragging = false;
    // The last coordinates follow each handled move, so they differ here when the cursor reached
    // the release pixel without a move event. The button is not looked at: releasing either one
    // ends the drag.
    if (event.X != m_lastX || event.Y != m_lastY)
        Viewer()->SetDirty();
    SetCursorByNavMode();
    HidePivotNode();
}

void CCustomNavigateCmd::wheel(const vgx::CMouseEventArgs &event)
{
    vgx::CCamera *camera = ActiveCamera();
    if (Scene()) {
        const vgx::CBox3f box = Scene()->GetSafeBoundingBox();
        if (box.IsValid()) {
            // Marks a perspective camera more than 1000 box diagonals from the centre: for a
            // diagonal of 2 the limit is 2000.01. The added 0.01 keeps the limit above zero for a
            // box shrunk to a point. With an invalid box there is no zoom at all.
            const bool far = !camera->IsOrtho()
                             && (camera->Position() - boxCentre(box)).Length() > box.Diagonal() * 1000.0f + 0.01f;
            ZoomToPointByMouse(event, far);
        }
    }
    const vgx::CViewerOptions &options = Viewer()->Options();
    if (options.IsAutoPickPivotPoint()) {
        vgx::CVisualNodeFilter *filter
            = options.GetAnchorSphereVisibility() ? options.GetPlaceAnchorSphereNodeFilter() : nullptr;
        vgx::CVec3f hit;
        float t = 0;
        // Runs after the zoom, so the depth is taken from the new camera position. When nothing is
        // hit, the earlier point is kept.
        if (GetHitObjectPt(event.X, event.Y, filter, hit)
            && planeRayParameter(hit, camera->Direction(), camera->Position(), camera->Direction(), t))
            m_autoPickPoint = camera->Position() + camera->Direction() * t;
    }
}
