/*
 * Meshes the curve into lines with the settings, adds them to this node, then takes the record id
 * from the owner.
 */
#include "PXMAxisArc.h"

#include "AxisDisplaySettings.h"
#include "LineRenderable.h"

PXMAxisArc::PXMAxisArc(PXMAxisLineDec *owner, vgx::CRefPtr<vgx::CCurve2d> curve, const AxisDisplaySettings *settings)
    : m_curve(std::move(curve)), m_settings(settings), m_owner(owner)
{
}

void PXMAxisArc::BuildRenderable(const vgx::CColor &colour)
{
    addLineRenderable(this, meshCurveLines(m_curve.get(), *m_settings), colour);
    takeRecordId(this, m_owner);
}
