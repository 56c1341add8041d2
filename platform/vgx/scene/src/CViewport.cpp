/*
 * Keeps the view rectangle, camera, overlays, background and sky of one viewport. Setters record
 * changes through changed(), and Stamp() joins that stamp with the camera's, so one number covers
 * both. The camera's aspect is set again whenever the rectangle or the camera is replaced.
 */
#include "vgx/CViewport.h"

#include "vgx/SceneStamp.h"

#include <algorithm>

namespace vgx {

CViewport::CViewport() : m_camera(new CCamera), m_sky(new CSkyAtmosphere)
{
    m_camera->SetAspect(float(m_w) / float(m_h));
}

void CViewport::SetRect(int x, int y, int w, int h)
{
    // At least one pixel each way, so the aspect below never divides by zero.
    w = std::max(1, w);
    h = std::max(1, h);
    const bool sized = w != m_w || h != m_h;
    m_x = x;
    m_y = y;
    m_w = w;
    m_h = h;
    changed();
    if (m_camera) {
        m_camera->SetAspect(float(w) / float(h));
        // Observers need pixel sizes too, even when the aspect stays.
        if (sized) m_camera->SetDirty();
    }
}

void CViewport::SetCamera(CCamera *c)
{
    m_camera = c;
    if (m_camera) m_camera->SetAspect(float(m_w) / float(m_h));
    changed();
}

void CViewport::AddOverlayElement(CLayerElement *e)
{
    if (!e) return;
    // An element already present is not added again, so one removal is enough.
    for (const auto &o : m_overlays)
        if (o.get() == e) return;
    m_overlays.emplace_back(e);
    changed();
}

void CViewport::RemoveOverlayElement(CLayerElement *e)
{
    auto it = std::find_if(m_overlays.begin(), m_overlays.end(), [e](const CRefPtr<CLayerElement> &p) { return p.get() == e; });
    if (it != m_overlays.end()) {
        m_overlays.erase(it);
        changed();
    }
}

void CViewport::SetBackgroundType(int t)
{
    m_bgType = t;
    changed();
}

void CViewport::SetBackgroundColor(const CColor &c)
{
    for (CColor &b : m_bg) b = c;
    // A sky stays in place; the colours are stored but show only after SetBackgroundType() selects
    // another type.
    if (m_bgType != BG_SKY) m_bgType = BG_COLOR;
    changed();
}

void CViewport::SetBackgroundGradient(const CColor &tl, const CColor &tr, const CColor &bl, const CColor &br)
{
    m_bg[0] = tl;
    m_bg[1] = tr;
    m_bg[2] = bl;
    m_bg[3] = br;
    if (m_bgType != BG_SKY) m_bgType = BG_GRADIENT;
    changed();
}

void CViewport::SetSky(CSky *s)
{
    m_sky = s;
    changed();
}

void CViewport::SetViewAxesVisible(bool on)
{
    if (m_axes == on) return;
    m_axes = on;
    changed();
}

void CViewport::changed()
{
    m_stamp = SceneStamp::BumpView();
}

uint64_t CViewport::Stamp() const
{
    // The camera can change without this viewport being told, so its stamp is read at each call.
    return m_camera ? std::max(m_stamp, m_camera->Stamp()) : m_stamp;
}

void CSkyAtmosphere::changed()
{
    SceneStamp::BumpRedraw();
}

} // namespace vgx
