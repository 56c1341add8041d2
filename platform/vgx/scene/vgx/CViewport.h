#pragma once
#include <vgx/CColor.h>
#include <vgx/CRefPtr.h>
#include <vgx/CReferenced.h>
#include <vgx/CVec2.h>

#include "vgx/CCamera.h"
#include "vgx/CLayerElement.h"
#include "vgx/CSky.h"

#include <cstdint>
#include <vector>

namespace vgx {

// Background types.
enum EnBackgroundType {
    BG_COLOR = 0,
    BG_GRADIENT = 1,
    BG_SKY = 4,
};

// A rectangle of the widget drawn with a camera; holds the background and
// the overlay elements. Pixels, origin top left.
class CViewport : public CReferenced {
public:
    CViewport();

    int X() const { return m_x; }
    int Y() const { return m_y; }
    int Width() const { return m_w; }
    int Height() const { return m_h; }
    int GetWidth() const { return m_w; }
    int GetHeight() const { return m_h; }
    // Resizing tells the camera (aspect) and its observers.
    void SetRect(int x, int y, int w, int h);
    void SetSize(int w, int h) { SetRect(m_x, m_y, w, h); }
    // Viewport pixel to widget pixel.
    CVec2i LocalToScreen(const CVec2i &p) const { return {p.x + m_x, p.y + m_y}; }

    CCamera *GetCamera() const { return m_camera.get(); }
    void SetCamera(CCamera *c);

    void AddOverlayElement(CLayerElement *e);
    void RemoveOverlayElement(CLayerElement *e);
    const std::vector<CRefPtr<CLayerElement>> &GetOverlayElements() const { return m_overlays; }

    void SetBackgroundType(int t);
    int GetBackgroundType() const { return m_bgType; }
    void SetBackgroundColor(const CColor &c);
    // Four corners: top left, top right, bottom left, bottom right.
    void SetBackgroundGradient(const CColor &tl, const CColor &tr, const CColor &bl, const CColor &br);
    const CColor &GetBackgroundColor(int corner = 0) const { return m_bg[corner & 3]; }
    // The sky (an atmosphere by default).
    CSky *GetSky() const { return m_sky.get(); }
    void SetSky(CSky *s);

    // Overlay heights scale with the view (H / 666); the view axes show
    // unless turned off (video frames hide them).
    void SetViewAxesVisible(bool on);
    bool IsViewAxesVisible() const { return m_axes; }

    // Grows with every change of this viewport or of its camera; a viewer
    // redraws when it moved since its last frame.
    uint64_t Stamp() const;

protected:
    ~CViewport() override = default;

private:
    int m_x = 0, m_y = 0, m_w = 640, m_h = 480;
    CRefPtr<CCamera> m_camera;
    std::vector<CRefPtr<CLayerElement>> m_overlays;
    int m_bgType = BG_COLOR;
    CColor m_bg[4] = {{134, 157, 180, 255}, {134, 157, 180, 255}, {134, 157, 180, 255}, {134, 157, 180, 255}};
    CRefPtr<CSky> m_sky;
    bool m_axes = true;
    uint64_t m_stamp = 0;

    void changed();
};

} // namespace vgx
