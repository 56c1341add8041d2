/*
 * Draws an offset axis with labels chosen by part and label mode, and on request a dimension to
 * its reference line.
 */
#include "PXMParallelAuxAxis.h"

#include "AxisDisplaySettings.h"
#include "PXMAxisDimLineDec.h"
#include "PXMAxisLabel.h"

#include <vgx/CArc2d.h>

void PXMParallelAuxAxis::BuildVisual(const vgx::CColor &)
{
    addVisualByCurve();
    const vgx::CRefPtr<vgx::CCurve2d> curve = GetCurve();
    if (!curve) return;
    const int32_t e = m_part, m = m_labelMode;
    // Arcs leave here with end labels from the base helper; the direction rules below are for
    // other curves.
    if (dynamic_cast<const vgx::CArc2d *>(curve.get())) {
        if (e == 1) AddEndLabels(m_settings, curve, m_settings->GetElevation(), m_label, 1);
        else if (e == 2) AddEndLabels(m_settings, curve, m_settings->GetElevation(), m_label, m);
        return;
    }
    const double z = m_settings->GetElevation();
    // Both vectors point out of the curve, so a label placed along them moves away from the line.
    const vgx::CVec2d back = curve->StartVt() * -1.0, ahead = curve->EndVt();
    const vgx::CVec2d dir = m == 1 ? back : m == 2 ? ahead : vgx::CVec2d(1, 0);
    auto add = [&](bool atEnd, const vgx::CVec2d &d) {
        const vgx::CVec2d p = atEnd ? curve->EndPoint() : curve->StartPoint();
        vgx::CRefPtr<PXMAxisLabel> label(new PXMAxisLabel(vgx::CVec3d(p.x, p.y, z), vgx::CVec3d(d.x, d.y, 0)));
        label->Build(m_settings, m_label);
        label->SetID(int(Tag().GetObjID()));
        AddChild(label.get());
    };
    // Part 3 labels both ends. Part 2 labels the end, or the start if the mode is 1. Part 1 labels
    // the start.
    if (e == 3) {
        add(false, back);
        add(true, ahead);
    } else if (e == 2) {
        add(m != 1, dir);
    } else if (e == 1) {
        add(false, dir);
    }
}

void PXMParallelAuxAxis::BuildRefDimension()
{
    const PXMAxisLineDec *ref = referenceLine();
    if (!ref) return;
    const vgx::CRefPtr<vgx::CCurve2d> held = ref->GetCurve();
    const double s = m_settings->GetDimRowSpacing();
    // Halved for this dimension only, for example 800 to 400, and restored below because the
    // settings object outlives this call.
    m_settings->SetDimRowSpacing(s * 0.5);
    vgx::CRefPtr<PXMAxisDimLineDec> dim(new PXMAxisDimLineDec(m_settings, m_labelMode));
    dim->BuildBetweenLineDecs(this, const_cast<PXMAxisLineDec *>(ref), 1, m_part, m_labelMode);
    AddChild(dim.get());
    m_settings->SetDimRowSpacing(s);
}
