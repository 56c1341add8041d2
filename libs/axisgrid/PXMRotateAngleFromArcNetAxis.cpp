/*
 * Draws the axis curve with its mode labels and dimensions it by an angle.
 */
#include "PXMRotateAngleFromArcNetAxis.h"
#include "AxisDisplaySettings.h"

void PXMRotateAngleFromArcNetAxis::BuildVisual(const vgx::CColor &)
{
    addVisualByCurve();
    addModeLabels(false);
}

void PXMRotateAngleFromArcNetAxis::BuildRefDimension()
{
    buildAngleDimension(nullptr);
}
