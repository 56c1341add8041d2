/*
 * Draws the axis from its curve; the colour argument is not read.
 */
#include "PXMAuxAxis2AngleAuxAxis.h"
#include "AxisDisplaySettings.h"

void PXMAuxAxis2AngleAuxAxis::BuildVisual(const vgx::CColor &)
{
    addVisualByCurve();
}
