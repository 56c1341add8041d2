#pragma once
#include <vgx/CVec3.h>

#include "vgx/CCustomCommand.h"
#include "vgx/CInputToolObserver.h"

namespace vgx {

class CVisualNodeFilter;

// Navigation with the mouse: orbit about a pivot, pan along a plane at a
// fixed screen depth, and zoom to the point under the cursor.
//
// Mode mapping (GetNavMode): left drag orbits; middle drag or Shift + left
// pans; a fixed mode (the "Mirel_Pan" and "Mirel_Rotate" commands) makes
// every left or middle drag pan or orbit. The wheel zooms by 10 % of the
// distance to the point under the cursor per notch.
// Angles: RotateInWorldBase and RotateInWorld take degrees, PivotAroundPoint
// radians; an orbit turns 0.3 degrees per pixel.
class CNavigateCmd : public CCustomCommand, public CInputToolObserver {
public:
    explicit CNavigateCmd(void *parameter = nullptr, int fixedMode = NAV_NONE);

    bool Initial(int mode, void *context) override;
    void OnActivate(bool active) override;
    int OnDeactivate(bool active) override;
    int OnMouseEvent(const CMouseEventArgs &event) override;

    virtual int GetNavMode(const CMouseEventArgs &event);
    virtual void SetCursorByNavMode();

    // Point of the model under a pixel (hidden and filtered nodes skipped).
    bool GetHitObjectPt(int x, int y, CVisualNodeFilter *filter, CVec3f &point) const;
    void SetPivotPoint(const CVec3f &p) { m_pivot = p; }
    const CVec3f &GetPivotPoint() const { return m_pivot; }
    // One wheel event: towards the point under the cursor (away for a
    // negative delta). far: the camera is far from the scene, so the step is
    // taken from the distance to the scene's centre instead.
    void ZoomToPointByMouse(const CMouseEventArgs &event, bool far);
    // The pivot (anchor sphere) shown while orbiting.
    void ShowPivotNode();
    void HidePivotNode();
    bool IsPivotShown() const { return m_pivotShown; }

protected:
    int m_navMode = NAV_NONE;
    int m_fixedMode;
    bool m_dragging = false;
    int m_lastX = 0, m_lastY = 0;
    CVec3f m_pivot;
    float m_panDepth = 0.5f;
    CVec3f m_autoPickPoint;
    bool m_pivotShown = false;
};

} // namespace vgx
