/*
 * Draws an arc as meshed lines from its centre, start and end. The settings are not owned and must
 * outlive the line, since BuildRenderable reads them.
 */
#include "PXMArcLine.h"

#include "AxisDisplaySettings.h"
#include "LineRenderable.h"

#include <vgx/CArc2d.h>
#include <vgx/CRefPtr.h>

PXMArcLine::PXMArcLine(const vgx::CVec3d &start, const vgx::CVec3d &end, const AxisDisplaySettings *settings)
    : m_start(start), m_end(end), m_settings(settings)
{
}

void PXMArcLine::BuildRenderable(std::optional<vgx::CVec3d>, std::optional<vgx::CVec3d>)
{
    // Only x and y are used, as the height comes from the settings' elevation.
    vgx::CRefPtr<vgx::CArc2d> arc(new vgx::CArc2d(vgx::CVec2d(m_centre.x, m_centre.y), vgx::CVec2d(m_start.x, m_start.y),
                                                  vgx::CVec2d(m_end.x, m_end.y), m_sense == 1 ? 1 : -1));
    addLineRenderable(this, meshCurveLines(arc.get(), *m_settings), m_settings->GetLineColor());
}
