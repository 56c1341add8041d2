/*
 * Builds the axis from inherited steps: the curve visual, the mode labels and an angle dimension.
 */
#include "PXMAxis2AngleAuxAxis.h"
#include "AxisDisplaySettings.h"

void PXMAxis2AngleAuxAxis::BuildVisual(const vgx::CColor &)
{
    addVisualByCurve();
    addModeLabels(false);
}

void PXMAxis2AngleAuxAxis::BuildRefDimension()
{
    buildAngleDimension(nullptr);
}
