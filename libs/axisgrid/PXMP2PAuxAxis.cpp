/*
 * Draws the straight line, then its end labels at the settings' elevation.
 */
#include "PXMP2PAuxAxis.h"
#include "AxisDisplaySettings.h"

void PXMP2PAuxAxis::BuildVisual(const vgx::CColor &)
{
    addStraightVisual();
    AddEndLabels(m_settings, GetCurve(), m_settings->GetElevation(), m_label, m_labelMode);
}
