/*
 * Draws an axis as one segment between its curve's end points. Building only stores the vertices
 * and colour; the renderable follows when it is requested.
 */
#include "PXMAxisStraightLine.h"

#include "AxisDisplaySettings.h"
#include "LineRenderable.h"

#include <vgx/CPrimitiveRenderable.h>

PXMAxisStraightLine::PXMAxisStraightLine(PXMAxisLineDec *owner, vgx::CRefPtr<vgx::CCurve2d> curve,
                                         const AxisDisplaySettings *settings)
    : m_curve(std::move(curve)), m_settings(settings), m_owner(owner)
{
}

double PXMAxisStraightLine::GetElevation() const { return m_settings->GetElevation(); }

void PXMAxisStraightLine::BuildRenderable(const vgx::CColor &colour)
{
    if (m_curve) {
        const float z = float(m_settings->GetElevation());
        // Only the ends are read, so a bent curve would appear as its chord.
        const vgx::CVec2d a = m_curve->StartPoint(), b = m_curve->EndPoint();
        DeferRenderables();
        m_line.set(vgx::CVec3f(float(a.x), float(a.y), z), vgx::CVec3f(float(b.x), float(b.y), z), colour);
    } else {
        // Without a curve an empty line is added at once, with nothing deferred.
        addLineRenderable(this, {}, colour);
    }
    takeRecordId(this, m_owner);
}

void PXMAxisStraightLine::MakeDeferredRenderables() { m_renderables.emplace_back(m_line.make().get()); }
