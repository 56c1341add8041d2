#pragma once
#include <vgx/CReferenced.h>

#include <QRectF>
#include <QSize>

#include <cstdint>
#include <map>

class QPainter;

namespace vgx {

// Element drawn over the view (after the scene) in pixels. Positions of
// the concrete elements are fractions of the view with the origin at the
// lower left. Visibility is kept per part; the element is drawn when every
// part that was set is visible (part 4 is the one the callers use).
class CLayerElement : public CReferenced {
public:
    void SetVisible(int part, bool visible);
    bool GetVisible(int part) const;
    bool IsShown() const;

    // Pixel rectangle (top-left origin) the element covers in a view of
    // the given size; empty draws nothing.
    virtual QRectF Bounds(const QSize &view) const = 0;
    // Paints the element; the painter's origin is the view's top left.
    virtual void Paint(QPainter &painter, const QSize &view) const = 0;
    // Changes of what Paint draws (the renderer caches the picture).
    uint64_t Version() const { return m_version; }
    void Changed();

protected:
    ~CLayerElement() override = default;

private:
    std::map<int, bool> m_visible;
    uint64_t m_version = 1;
};

} // namespace vgx
