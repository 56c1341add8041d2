/*
 * Draws the circle around an axis label as twelve straight segments, made as late as possible.
 * BuildOutline copies all inputs into m_ring and defers the renderable; until it is made,
 * DeferredVertices can hand out the same vertices without creating it. Both paths go through
 * Ring::vertices, so they agree.
 */
#include "PXMLabelCircle.h"

#include "AxisDisplaySettings.h"
#include "AxisRenderStates.h"
#include "LineRenderable.h"

#include <vgx/CPrimitiveRenderable.h>

#include <cmath>

PXMLabelCircle::PXMLabelCircle(const vgx::CVec3d &centre, double radius, const AxisDisplaySettings *settings)
    : m_radius(radius), m_centre(centre), m_settings(settings)
{
}

// Takes a snapshot: later changes to the centre, radius or settings do not show until this is
// called again. The arguments are used for this outline and not stored in m_centre or m_radius.
void PXMLabelCircle::BuildOutline(std::optional<vgx::CVec3d> centre, std::optional<double> radius)
{
    const vgx::CVec3d c = centre ? *centre : m_centre;
    DeferRenderables();
    m_ring.x = float(c.x);
    m_ring.y = float(c.y);
    m_ring.radius = float(radius ? *radius : m_radius);
    m_ring.z = float(m_settings->GetElevation());
    m_ring.colour = m_settings->GetLineColor();
    m_ring.onTop = getAlwaysOnTopFlag() != 0;
}

void PXMLabelCircle::Ring::vertices(vgx::CVec3f out[kOutlineVertices]) const
{
    // The unit ring's twelve directions, the same for every circle.
    struct Unit {
        float cos[12], sin[12];
        Unit()
        {
            for (int i = 0; i < 12; ++i) {
                const float a = float(i) * float(M_PI / 6);
                cos[i] = std::cos(a);
                sin[i] = std::sin(a);
            }
        }
    };
    // Built on first use and then shared, so sines and cosines are computed once. Entry 3 is 90
    // degrees, which puts that point at x, y + radius.
    static const Unit unit;
    vgx::CVec3f ring[12];
    for (int i = 0; i < 12; ++i) ring[i] = vgx::CVec3f(x + radius * unit.cos[i], y + radius * unit.sin[i], z);
    // A line list needs both ends of each segment, hence 24 vertices for 12 points. The remainder
    // closes the ring: segment 11 runs from point 11 back to point 0.
    for (int i = 0; i < 12; ++i) {
        out[2 * i] = ring[i];
        out[2 * i + 1] = ring[(i + 1) % 12];
    }
}

bool PXMLabelCircle::DeferredVertices(vgx::CVec3f out[kOutlineVertices]) const
{
    if (!HasDeferredRenderables()) return false;
    m_ring.vertices(out);
    return true;
}

void PXMLabelCircle::MakeDeferredRenderables()
{
    std::vector<vgx::CVec3f> v(kOutlineVertices);
    m_ring.vertices(v.data());
    m_renderables.emplace_back(makeLineRenderable(std::move(v), m_ring.colour, m_ring.onTop).get());
}
