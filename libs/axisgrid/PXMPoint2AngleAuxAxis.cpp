/*
 * Draws the curve with labels by mode and dimensions its angle against +X.
 */
#include "PXMPoint2AngleAuxAxis.h"
#include "AxisDisplaySettings.h"

void PXMPoint2AngleAuxAxis::BuildVisual(const vgx::CColor &)
{
    addVisualByCurve();
    addModeLabels(false);
}

void PXMPoint2AngleAuxAxis::BuildRefDimension()
{
    const vgx::CVec2d x(1, 0);
    buildAngleDimension(&x);
}
