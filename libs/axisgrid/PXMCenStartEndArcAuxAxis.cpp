/*
 * Adds the arc first and its labels after it.
 */
#include "PXMCenStartEndArcAuxAxis.h"
#include "AxisDisplaySettings.h"

void PXMCenStartEndArcAuxAxis::BuildVisual(const vgx::CColor &)
{
    addArcVisual();
    addModeLabels(true);
}
