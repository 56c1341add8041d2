/*
 * Prepares a two-point line in two steps: BuildRenderable stores vertices and colour, and
 * MakeDeferredRenderables later makes the drawable from them.
 */
#include "PXMStraightLine.h"

#include "AxisDisplaySettings.h"
#include "LineRenderable.h"

#include <vgx/CPrimitiveRenderable.h>

PXMStraightLine::PXMStraightLine(const vgx::CVec3d &start, const vgx::CVec3d &end, const AxisDisplaySettings *settings)
    : m_start(start), m_end(end), m_settings(settings)
{
}

void PXMStraightLine::BuildRenderable(std::optional<vgx::CVec3d> a, std::optional<vgx::CVec3d> b)
{
    // A given point replaces the stored end for this build only; m_start and m_end keep their
    // values.
    const vgx::CVec3d p = a ? *a : m_start, q = b ? *b : m_end;
    vgx::CVec3f v[2];
    lineVertices(p, q, v);
    DeferRenderables();
    m_line.set(v[0], v[1], m_settings->GetLineColor());
}

void PXMStraightLine::MakeDeferredRenderables() { m_renderables.emplace_back(m_line.make().get()); }
