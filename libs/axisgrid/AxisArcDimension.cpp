/*
 * Builds the angle dimension of an arc. BuildArcDimension offsets a copy of the arc, meshes it
 * into a line node, and places the text and ticks from the copy's ends and tangents.
 * BuildArcAngleDimension takes the same path without a text, so the label is the swept angle and
 * the position it passes goes unread.
 */
#include "AxisDisplaySettings.h"
#include "AxisNumberText.h"
#include "LineRenderable.h"
#include "PXMAxisDimArcDec.h"

#include <vgx/CArc2d.h>

#include <algorithm>
#include <cmath>

vgx::CRefPtr<PXMAxisDimArcDec> AxisDisplaySettings::BuildArcDimension(vgx::CRefPtr<vgx::CCurve2d> curve,
                                                                      const vgx::CVec2d &textPos, double offset,
                                                                      const std::optional<std::wstring> &text) const
{
    const auto *source = dynamic_cast<const vgx::CArc2d *>(curve.get());
    if (!source) return nullptr;
    // Offset changes the arc in place, so the work is done on a copy.
    vgx::CRefPtr<vgx::CArc2d> arc(new vgx::CArc2d(*source));
    if (offset != 0) arc->Offset(offset);

    vgx::CRefPtr<PXMAxisDimArcDec> dim(new PXMAxisDimArcDec(this, 1));
    dim->SetPriority(-1);
    dim->AddFlag(1);
    dim->AddChild(makeLineNode(meshCurveLines(arc.get(), *this), lineColor).get());

    const vgx::CVec2d st = arc->StartVt(), et = arc->EndVt();
    const vgx::CVec2d s = arc->StartPoint(), e = arc->EndPoint(), C = arc->CenterPt();
    std::wstring label;
    if (text) {
        label = *text;
    } else {
        double theta = std::acos(std::clamp(st.x * et.x + st.y * et.y, -1.0, 1.0));
        // acos ends at 180 degrees; a negative cross product marks the larger sweep: tangents
        // (1,0) and (0,-1) give 90, then 270.
        if (st.x * et.y - st.y * et.x < -2.22e-16) theta = 2 * M_PI - theta;
        label = formatWholeDegrees(theta * 57.29577951308232);
    }
    vgx::CVec2d b = (s - C) + (e - C);
    // Opposite ends can cancel to length zero, which must not be divided by.
    b = b.Length() > 0 ? b * (1.0 / b.Length()) : vgx::CVec2d(0, 0);
    const vgx::CVec2d at = text ? textPos : C + b * ((s - C).Length() + arcTextGap);
    dim->BuildDimText(*this, at, vgx::CVec3d(b.y, -b.x, 0), label, false);
    dim->BuildTicks(*this, s, e, st, et, false);
    return dim;
}

vgx::CRefPtr<PXMAxisDimArcDec> AxisDisplaySettings::BuildArcAngleDimension(vgx::CRefPtr<vgx::CCurve2d> arc,
                                                                           double offset) const
{
    return BuildArcDimension(std::move(arc), vgx::CVec2d(0, 0), offset);
}
