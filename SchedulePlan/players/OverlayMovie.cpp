/*
 * Shows a layer element over the active viewport during the movie's range. A derived class hands
 * its overlay to addOverlay, which leaves it hidden; evaluate shows it at the first time inside
 * the range, lets evaluateInside update it and hides it after the end. The destructor takes it off
 * the viewport again.
 */
#include "OverlayMovie.h"

#include <SimViewport.h>
#include <vgx/CViewer.h>
#include <vgx/CViewport.h>

namespace {
constexpr int kVisiblePart = 4;

vgx::CViewport *activeViewport(SimViewport *viewer)
{
    return viewer ? viewer->viewer()->ActiveViewport() : nullptr;
}
} // namespace

OverlayMovie::~OverlayMovie()
{
    if (m_overlay) {
        if (vgx::CViewport *viewport = activeViewport(m_viewer))
            viewport->RemoveOverlayElement(m_overlay.get());
        if (m_viewer)
            m_viewer->setDirty();
    }
}

void OverlayMovie::addOverlay(vgx::CLayerElement *overlay)
{
    m_overlay = overlay;
    if (vgx::CViewport *viewport = activeViewport(m_viewer))
        viewport->AddOverlayElement(overlay);
    overlay->SetVisible(kVisiblePart, false);
}

void OverlayMovie::replaceOverlay(vgx::CLayerElement *overlay)
{
    vgx::CViewport *viewport = activeViewport(m_viewer);
    // The new overlay takes over the old one's visibility, so a swap before the start stays hidden
    // and one during the range stays shown.
    const bool visible = m_overlay ? m_overlay->GetVisible(kVisiblePart) : true;
    if (m_overlay && viewport)
        viewport->RemoveOverlayElement(m_overlay.get());
    m_overlay = overlay;
    if (viewport)
        viewport->AddOverlayElement(overlay);
    overlay->SetVisible(kVisiblePart, visible);
    if (m_viewer)
        m_viewer->setDirty();
}

void OverlayMovie::evaluate(qint64 t)
{
    if (t > m_endMs) {
        // An overlay that was not shown yet keeps state 0 and can still appear if the time returns
        // to the range.
        if (m_state == 1 && m_overlay) {
            m_overlay->SetVisible(kVisiblePart, false);
            m_state = 2;
            if (m_viewer)
                m_viewer->setDirty();
        }
        return;
    }
    if (t < m_startMs)
        return;
    if (m_state == 0 && m_overlay) {
        m_overlay->SetVisible(kVisiblePart, true);
        m_state = 1;
        if (m_viewer)
            m_viewer->setDirty();
    }
    // Runs at every call inside the range, not just the one that shows the overlay.
    evaluateInside(t);
}
