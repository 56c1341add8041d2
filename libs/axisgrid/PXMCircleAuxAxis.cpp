/*
 * Draws the auxiliary circle straight from its curve; the colour passed in is not used.
 */
#include "PXMCircleAuxAxis.h"
#include "AxisDisplaySettings.h"

void PXMCircleAuxAxis::BuildVisual(const vgx::CColor &)
{
    addVisualByCurve();
}
