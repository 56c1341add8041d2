/*
 * Keeps one viewer's settings as plain values that other code reads when it needs them. The
 * setters store what they get without checking ranges or asking for a redraw, so a caller that
 * wants the change on screen marks the view dirty itself. Three flags work together: the anchor's
 * visibility, its restriction to navigations and the running navigation decide in
 * IsAnchorSphereShown whether the next frame draws it.
 */
#pragma once
#include <vgx/CRefPtr.h>
#include <vgx/CVec3.h>
#include <vgx/CVisualNode.h>

namespace vgx {

// Navigation and display options of a viewer.
class CViewerOptions {
public:
    void SetAnchorSphereVisibility(bool on) { m_anchorVisible = on; }
    bool GetAnchorSphereVisibility() const { return m_anchorVisible; }
    void SetAnchorSpherePosition(const CVec3f &p) { m_anchor = p; }
    const CVec3f &GetAnchorSpherePosition() const { return m_anchor; }
    void SetAnchorSphereSize(float px) { m_anchorSize = px; }
    float GetAnchorSphereSize() const { return m_anchorSize; }
    // With this on, a visible anchor is drawn only while a navigation runs
    // (see CViewer::SetNavigating).
    void SetAnchorSphereOnlyWhileNavigating(bool on) { m_anchorOnlyNav = on; }
    bool IsAnchorSphereOnlyWhileNavigating() const { return m_anchorOnlyNav; }
    // Stores the flag only; CViewer::SetNavigating is the entry point that also takes care of the
    // redraw.
    void SetNavigating(bool on) { m_navigating = on; }
    bool IsNavigating() const { return m_navigating; }
    // Whether the anchor is drawn in the next frame.
    bool IsAnchorSphereShown() const { return m_anchorVisible && (!m_anchorOnlyNav || m_navigating); }
    // Filter used when placing the anchor (pivot) on the model.
    void SetPlaceAnchorSphereNodeFilter(CVisualNodeFilter *f) { m_anchorFilter = f; }
    // The pointer is borrowed from m_anchorFilter, so don't keep it across a call that sets
    // another filter.
    CVisualNodeFilter *GetPlaceAnchorSphereNodeFilter() const { return m_anchorFilter.get(); }

    void SetViewAxesEnabled(bool on) { m_axes = on; }
    bool IsViewAxesEnabled() const { return m_axes; }

    void SetAutoPickPivotPoint(bool on) { m_autoPivot = on; }
    bool IsAutoPickPivotPoint() const { return m_autoPivot; }
    void SetAutoAjustingRotateCenter(bool on) { m_autoCenter = on; }
    bool IsAutoAjustingRotateCenter() const { return m_autoCenter; }
    void SetFreeRotatingInNav(bool on) { m_freeRotate = on; }
    bool IsFreeRotatingInNav() const { return m_freeRotate; }
    void SetFlippableWhenOrbitInNav(bool on) { m_flippable = on; }
    bool IsFlippableWhenOrbitInNav() const { return m_flippable; }
    void SetMoveWhenOrthoZooming(bool on) { m_moveOrtho = on; }
    bool IsMoveWhenOrthoZooming() const { return m_moveOrtho; }
    void SetOrthoCameraToSceneDist(float d) { m_orthoDist = d; }
    float GetOrthoCameraToSceneDist() const { return m_orthoDist; }
    void SetMinimumNearFarCulling(float d) { m_minNear = d; }
    float GetMinimumNearFarCulling() const { return m_minNear; }
    // Pixels within which lines and points count as picked.
    void SetPickTolerance(float px) { m_pickTolerance = px; }
    float GetPickTolerance() const { return m_pickTolerance; }

private:
    // While this is false the anchor stays hidden, whatever the two navigation flags say.
    bool m_anchorVisible = false;
    CVec3f m_anchor;
    float m_anchorSize = 15;
    // When false, m_navigating has no effect on the anchor. With this and m_anchorVisible true,
    // the anchor appears when m_navigating turns true and goes when it turns false.
    bool m_anchorOnlyNav = false;
    bool m_navigating = false;
    CRefPtr<CVisualNodeFilter> m_anchorFilter;
    bool m_axes = true;
    bool m_autoPivot = true;
    bool m_autoCenter = true;
    bool m_freeRotate = false;
    bool m_flippable = false;
    bool m_moveOrtho = true;
    float m_orthoDist = 1000.0f;
    float m_minNear = 0.01f;
    float m_pickTolerance = 4.0f;
};

} // namespace vgx
