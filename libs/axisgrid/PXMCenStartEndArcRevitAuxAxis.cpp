/*
 * Adds the arc first and its labels after it.
 */
#include "PXMCenStartEndArcRevitAuxAxis.h"
#include "AxisDisplaySettings.h"

void PXMCenStartEndArcRevitAuxAxis::BuildVisual(const vgx::CColor &)
{
    addArcVisual();
    addModeLabels(true);
}
