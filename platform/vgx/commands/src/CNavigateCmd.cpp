/*
 * Moves the camera with the mouse: dragging pans or orbits, the wheel zooms. A press settles the
 * mode, the pivot and the pan depth for the whole drag, each move applies the step since the last
 * position, and a release ends the drag. The mouse handler answers CMD_CONTINUE in every case, so
 * navigating does not end the command; a derived class or the manager has to.
 */
#include "vgx/CNavigateCmd.h"

#include "vgx/CCommandManager.h"

#include <vgx/CCamera.h>
#include <vgx/CScene.h>
#include <vgx/CViewer.h>

#include <Qt>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vgx {

namespace {

// A drag of 100 pixels turns the view by 30 degrees.
constexpr float kDegreesPerPixel = 0.3f;
constexpr float kRadiansPerDegree = 0.017453292519943295f;
constexpr float kZoomPerNotch = 0.9f;

} // namespace

CNavigateCmd::CNavigateCmd(void *parameter, int fixedMode) : m_fixedMode(fixedMode)
{
    SetContext(parameter);
}

bool CNavigateCmd::Initial(int mode, void *context)
{
    return CCustomCommand::Initial(mode, context);
}

void CNavigateCmd::OnActivate(bool active)
{
    CCustomCommand::OnActivate(active);
    SetCursorByNavMode();
}

int CNavigateCmd::OnDeactivate(bool active)
{
    // The command can be ended in the middle of a drag, when it will get no release event to hide
    // the marker and reset the cursor.
    if (m_pivotShown)
        HidePivotNode();
    m_dragging = false;
    if (Manager())
        Manager()->ChangeCursor(Qt::ArrowCursor);
    return CCustomCommand::OnDeactivate(active);
}

int CNavigateCmd::GetNavMode(const CMouseEventArgs &event)
{
    // A fixed mode overrides buttons and Shift; otherwise the middle button or Shift with the left
    // one pans, and the rest orbits.
    if (m_fixedMode != NAV_NONE)
        return m_fixedMode;
    if (event.IsMiddleButtonDown() || (event.IsLeftButtonDown() && event.IsShiftDown()))
        return NAV_PAN;
    return NAV_ORBIT;
}

void CNavigateCmd::SetCursorByNavMode()
{
    if (!Manager())
        return;
    int shape = Qt::ArrowCursor;
    // Between drags only a fixed mode has a cursor of its own; without one the arrow stays.
    const int mode = m_dragging ? m_navMode : m_fixedMode;
    if (mode == NAV_PAN)
        shape = m_dragging ? Qt::ClosedHandCursor : Qt::OpenHandCursor;
    else if (mode == NAV_ORBIT)
        shape = Qt::SizeAllCursor;
    Manager()->ChangeCursor(shape);
}

// The callers use point only after a true result.
bool CNavigateCmd::GetHitObjectPt(int x, int y, CVisualNodeFilter *filter, CVec3f &point) const
{
    return Viewer() && Viewer()->PickObject(x, y, &point, filter) != nullptr;
}

void CNavigateCmd::ShowPivotNode()
{
    if (!Viewer())
        return;
    Viewer()->Options().SetAnchorSpherePosition(m_pivot);
    m_pivotShown = true;
    Viewer()->SetNavigating(true); // shows the marker when it is kept for navigation
    Viewer()->SetDirty();
}

void CNavigateCmd::HidePivotNode()
{
    m_pivotShown = false;
    if (!Viewer())
        return;
    Viewer()->SetNavigating(false);
    Viewer()->SetDirty();
}

void CNavigateCmd::ZoomToPointByMouse(const CMouseEventArgs &event, bool far)
{
    CCamera *camera = ActiveCamera();
    if (!camera || event.WheelDelta() == 0)
        return;
    // A wheel notch is 120 units. One notch forward keeps 0.9 of the distance, one back makes it
    // about 1.11 times as long; the clamp limits a single event to ten notches, about 0.35 to 2.87
    // times.
    const float notches = std::clamp(event.WheelDelta() / 120.0f, -10.0f, 10.0f);
    const float keep = std::pow(kZoomPerNotch, notches); // share of the distance kept

    // Moving an orthographic camera forward does not enlarge anything, so the visible height is
    // scaled instead.
    if (camera->IsOrtho()) {
        // Keep the world point under the cursor where it is.
        const CVec3f before = Viewer()->ScreenToWorld(float(event.X), float(event.Y), 0.5f);
        camera->SetOrthoHeight(camera->GetOrthoHeight() * keep);
        const CVec3f after = Viewer()->ScreenToWorld(float(event.X), float(event.Y), 0.5f);
        camera->SetPosition(camera->Position() + (before - after));
        Viewer()->SetDirty();
        return;
    }

    const CVec3f eye = camera->Position();
    CVec3f target;
    // With far set, picking is skipped and the ray is used at once.
    if (far || !GetHitObjectPt(event.X, event.Y, nullptr, target)) {
        // Along the cursor's ray, as far as the scene's centre.
        const CRay3f ray = Viewer()->ScreenToRay(float(event.X), float(event.Y));
        const CVec3f dir = ray.Direction();
        const CBox3f box = Scene() ? Scene()->GetSafeBoundingBox() : CBox3f();
        const float distance = box.IsValid() ? (box.Center() - eye).Length() : 10.0f;
        // The minimum keeps the zoom from stalling when the eye is exactly at the scene's centre.
        target = eye + dir * std::max(distance, 1e-3f);
    }
    // Covers the share of the way that is not kept: from 10 units away, one notch moves 1 unit and
    // leaves 9. A backward notch makes the factor negative and moves the eye away.
    camera->SetPosition(eye + (target - eye) * (1.0f - keep));
    Viewer()->SetDirty();
}

int CNavigateCmd::OnMouseEvent(const CMouseEventArgs &event)
{
    CCamera *camera = ActiveCamera();
    // The camera comes from the viewer, so past this check Viewer() is used without testing it
    // again.
    if (!camera)
        return CMD_CONTINUE;
    switch (event.Type()) {
    case CEventArgs::EVT_MOUSE_DOWN: {
        const bool left = event.Buttons == CMouseEventArgs::BTN_LEFT;
        const bool middle = event.Buttons == CMouseEventArgs::BTN_MIDDLE;
        // A second button pressed during a drag is ignored, so it cannot change the mode or the
        // pivot.
        if ((!left && !middle) || m_dragging)
            break;
        // Must precede SetCursorByNavMode, which picks the cursor by this flag.
        m_dragging = true;
        m_lastX = event.X;
        m_lastY = event.Y;
        m_navMode = GetNavMode(event);
        SetCursorByNavMode();
        CVec3f hit;
        if (GetHitObjectPt(event.X, event.Y, nullptr, hit)) {
            m_pivot = hit;
            // Panning at the depth of the picked point keeps that point under the cursor, also in
            // perspective.
            m_panDepth = Viewer()->WorldToScreen(hit).z;
        } else {
            const CBox3f box = Scene() ? Scene()->GetSafeBoundingBox() : CBox3f();
            // In an empty scene the pivot of the previous drag stays.
            if (box.IsValid())
                m_pivot = box.Center();
            m_panDepth = box.IsValid() ? Viewer()->WorldToScreen(box.Center()).z : 0.5f;
            // Covers a centre outside the visible depth range; written as a negation, it catches
            // NaN too.
            if (!(m_panDepth > 0.0f && m_panDepth < 1.0f))
                m_panDepth = 0.5f;
        }
        if (left && m_navMode == NAV_ORBIT)
            ShowPivotNode();
        break;
    }
    case CEventArgs::EVT_MOUSE_MOVE: {
        if (!m_dragging || (event.X == m_lastX && event.Y == m_lastY))
            break;
        const float dx = float(event.X - m_lastX), dy = float(event.Y - m_lastY);
        if (m_navMode == NAV_PAN) {
            // Both points are taken with the camera still unmoved; moving it by the opposite of
            // their difference makes the scene follow the cursor.
            const CVec3f p0 = Viewer()->ScreenToWorld(float(m_lastX), float(m_lastY), m_panDepth);
            const CVec3f p1 = Viewer()->ScreenToWorld(float(event.X), float(event.Y), m_panDepth);
            camera->SetPosition(camera->Position() - (p1 - p0));
        } else {
            // 10 pixels to the right give -3 degrees, about -0.052 radians.
            camera->PivotAroundPoint(-kDegreesPerPixel * dx * kRadiansPerDegree,
                                     -kDegreesPerPixel * dy * kRadiansPerDegree, m_pivot);
        }
        m_lastX = event.X;
        m_lastY = event.Y;
        Viewer()->SetDirty();
        break;
    }
    case CEventArgs::EVT_MOUSE_UP:
        // The release of any button ends the drag, not just that of the button that began it.
        if (!m_dragging)
            break;
        m_dragging = false;
        if (m_pivotShown)
            HidePivotNode();
        SetCursorByNavMode();
        break;
    case CEventArgs::EVT_MOUSE_WHEEL: {
        const CBox3f box = Scene() ? Scene()->GetSafeBoundingBox() : CBox3f();
        if (!box.IsValid())
            break;
        // A perspective camera is far beyond about a thousand scene diagonals: with a diagonal of
        // 2, from 2000.01 units. The small addend matters for a scene without extent, whose
        // diagonal is zero.
        const bool far = !camera->IsOrtho()
                         && (box.Center() - camera->Position()).Length() > box.Diagonal() * 1000.0f + 0.01f;
        ZoomToPointByMouse(event, far);
        break;
    }
    default:
        break;
    }
    return CMD_CONTINUE;
}

} // namespace vgx
