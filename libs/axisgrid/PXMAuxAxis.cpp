/*
 * Supplies the auxiliary axes with empty default build steps and with labels for the ends of a
 * curve. AddEndLabels picks the ends by mode, and MakeEndLabel builds each label.
 */
#include "PXMAuxAxis.h"

#include "AxisDisplaySettings.h"
#include "PXMAxisLabel.h"

void PXMAuxAxis::BuildVisual(const vgx::CColor &) {}
void PXMAuxAxis::BuildRefDimension() {}
void PXMAuxAxis::BuildAlignedDimension() {}
int32_t PXMAuxAxis::GetAuxType() const { return 13; }
void PXMAuxAxis::SetRefInfo(const AxisLineRefInfo &) {}
const AxisLineRefInfo *PXMAuxAxis::GetRefInfo() const { return nullptr; }

vgx::CRefPtr<PXMAxisLabel> PXMAuxAxis::MakeEndLabel(const vgx::CCurve2d &curve, bool atEnd, double z,
                                                    const AxisDisplaySettings *settings, const std::wstring &text)
{
    const vgx::CVec2d p = atEnd ? curve.EndPoint() : curve.StartPoint();
    // Both directions point away from the curve: for a line from (0, 0) to (10, 0) the start label
    // faces -x and the end label +x.
    const vgx::CVec2d d = atEnd ? curve.EndVt() : curve.StartVt() * -1.0;
    vgx::CRefPtr<PXMAxisLabel> label(new PXMAxisLabel(vgx::CVec3d(p.x, p.y, z), vgx::CVec3d(d.x, d.y, 0)));
    label->Build(settings, text);
    return label;
}

void PXMAuxAxis::AddEndLabels(AxisDisplaySettings *settings, vgx::CRefPtr<vgx::CCurve2d> curve, double z,
                              const std::wstring &text, int32_t mode)
{
    const double saved = settings->GetLeaderLength();
    // The labels are built from these shared settings, so a length of 10 is 6 while they are built
    // and 10 again afterwards.
    settings->SetLeaderLength(saved * 0.6);
    if (curve && !text.empty()) {
        if (mode == StartLabel || mode == BothLabels) AddChild(MakeEndLabel(*curve, false, z, settings, text).get());
        if (mode == EndLabel || mode == BothLabels) AddChild(MakeEndLabel(*curve, true, z, settings, text).get());
    }
    settings->SetLeaderLength(saved);
}
