/*
 * Draws the curve alone; no label is requested here.
 */
#include "PXMParallelAuxAuxAxis.h"
#include "AxisDisplaySettings.h"

void PXMParallelAuxAuxAxis::BuildVisual(const vgx::CColor &)
{
    addVisualByCurve();
}
