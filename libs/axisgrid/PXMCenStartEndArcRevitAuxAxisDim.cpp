/*
 * Draws no arc or labels, only a dimension along the curve.
 */
#include "PXMCenStartEndArcRevitAuxAxisDim.h"
#include "AxisDisplaySettings.h"
#include "PXMAxisDimArcDec.h"

void PXMCenStartEndArcRevitAuxAxisDim::BuildVisual(const vgx::CColor &) {}

void PXMCenStartEndArcRevitAuxAxisDim::BuildRefDimension()
{
    const vgx::CRefPtr<vgx::CCurve2d> curve = GetCurve();
    // A null result adds no child, so the node can stay empty.
    if (auto d = m_settings->BuildArcDimension(curve, m_textPos, 0, m_label)) AddChild(d.get());
}
