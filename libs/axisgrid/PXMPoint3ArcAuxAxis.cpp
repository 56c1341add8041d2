/*
 * Draws the arc, then adds labels by label mode.
 */
#include "PXMPoint3ArcAuxAxis.h"
#include "AxisDisplaySettings.h"

void PXMPoint3ArcAuxAxis::BuildVisual(const vgx::CColor &)
{
    addArcVisual();
    addModeLabels(false);
}
