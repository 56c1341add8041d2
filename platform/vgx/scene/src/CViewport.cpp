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
    w = std::max(1, w);
    h = std::max(1, h);
    const bool sized = w != m_w || h != m_h;
    m_x = x;
    m_y = y;
    m_w = w;
    m_h = h;
    SceneStamp::BumpRedraw();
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
    SceneStamp::BumpRedraw();
}

void CViewport::AddOverlayElement(CLayerElement *e)
{
    if (!e) return;
    for (const auto &o : m_overlays)
        if (o.get() == e) return;
    m_overlays.emplace_back(e);
    SceneStamp::BumpRedraw();
}

void CViewport::RemoveOverlayElement(CLayerElement *e)
{
    auto it = std::find_if(m_overlays.begin(), m_overlays.end(), [e](const CRefPtr<CLayerElement> &p) { return p.get() == e; });
    if (it != m_overlays.end()) {
        m_overlays.erase(it);
        SceneStamp::BumpRedraw();
    }
}

void CViewport::SetBackgroundType(int t)
{
    m_bgType = t;
    SceneStamp::BumpRedraw();
}

void CViewport::SetBackgroundColor(const CColor &c)
{
    for (CColor &b : m_bg) b = c;
    if (m_bgType != BG_SKY) m_bgType = BG_COLOR;
    SceneStamp::BumpRedraw();
}

void CViewport::SetBackgroundGradient(const CColor &tl, const CColor &tr, const CColor &bl, const CColor &br)
{
    m_bg[0] = tl;
    m_bg[1] = tr;
    m_bg[2] = bl;
    m_bg[3] = br;
    if (m_bgType != BG_SKY) m_bgType = BG_GRADIENT;
    SceneStamp::BumpRedraw();
}

void CViewport::SetSky(CSky *s)
{
    m_sky = s;
    SceneStamp::BumpRedraw();
}

void CViewport::SetViewAxesVisible(bool on)
{
    m_axes = on;
    SceneStamp::BumpRedraw();
}

void CSkyAtmosphere::changed()
{
    SceneStamp::BumpRedraw();
}

} // namespace vgx
