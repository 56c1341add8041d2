/*
 * Measures the angle between two axes and shows it as text, an arc about the centre and two ticks.
 * BuildFromLineDecs takes the centre from the request, while BuildFromCurves uses whichever centre
 * is already stored, so a direct caller sets it first.
 */
#include "PXMAxisDimArcDec.h"

#include "AxisDisplaySettings.h"
#include "AxisNumberText.h"
#include "DimensionRequest.h"
#include "PXMArcLine.h"
#include "PXMAxisLineDec.h"

#include <algorithm>
#include <cmath>

namespace {
double cross(const vgx::CVec2d &a, const vgx::CVec2d &b) { return a.x * b.y - a.y * b.x; }
double dot(const vgx::CVec2d &a, const vgx::CVec2d &b) { return a.x * b.x + a.y * b.y; }
} // namespace

void PXMAxisDimArcDec::BuildFromLineDecs(PXMAxisLineDec *first, PXMAxisLineDec *second, const DimensionRequest &r)
{
    m_level = r.level;
    m_centre = vgx::CVec3d(r.originX, r.originY, m_settings->GetElevation());
    if (!first || !second) return;
    BuildFromCurves(first->GetCurve(), second->GetCurve(), r.level, 1, r.endMask, 0);
}

void PXMAxisDimArcDec::BuildFromCurves(vgx::CRefPtr<vgx::CCurve2d> a, vgx::CRefPtr<vgx::CCurve2d> b, int level, int,
                                       int e, int)
{
    m_level = level;
    if (!a || !b || (e != 1 && e != 2)) return;
    const AxisDisplaySettings &s = *m_settings;
    const bool atEnd = e == 2;
    const vgx::CVec2d PA = atEnd ? a->EndPoint() : a->StartPoint();
    const vgx::CVec2d PB = atEnd ? b->EndPoint() : b->StartPoint();
    // Directions point outward from the chosen end, hence the reversed start tangent.
    const vgx::CVec2d dA = atEnd ? a->EndVt() : a->StartVt() * -1.0;
    const vgx::CVec2d dB = atEnd ? b->EndVt() : b->StartVt() * -1.0;

    // Clamping keeps a rounding excess just above 1 from making acos return NaN.
    double theta = std::acos(std::clamp(dot(dA, dB), -1.0, 1.0));
    // With dA (1, 0) and dB (0, 1), sense 0 gives turn 1 and 90 degrees; any other sense gives
    // turn -1 and so 270 degrees.
    const double turn = m_arcSense != 0 ? cross(dB, dA) : cross(dA, dB);
    if (turn < -2.22e-16) theta = 2 * M_PI - theta;
    const std::wstring text = formatGeneral(theta * 57.29577951308232) + L"\u00B0";

    const double o = s.GetDimRowSpacing() * level;
    const vgx::CVec2d P1 = PA + dA * o, P2 = PB + dB * o;
    const vgx::CVec2d C(m_centre.x, m_centre.y);
    const double R = (P1 - C).Length();
    vgx::CVec2d bis = (P1 - C) + (P2 - C);
    bis = bis.Length() > 0 ? bis * (1.0 / bis.Length()) : vgx::CVec2d(0, 0);
    vgx::CVec2d T = C + bis * (R + 300.0);
    // Past half a turn the bisector still points into the smaller angle, so the text is mirrored
    // through the centre: about the origin, (919, 919) becomes (-919, -919).
    if (theta > M_PI) T = C * 2.0 - T;

    BuildDimText(s, T, vgx::CVec3d(bis.x, bis.y, 0), text, false);
    const double z = s.GetElevation();
    vgx::CRefPtr<PXMArcLine> arc(new PXMArcLine(vgx::CVec3d(P2.x, P2.y, z), vgx::CVec3d(P1.x, P1.y, z), &s));
    arc->SetCenter(vgx::CVec3d(C.x, C.y, z));
    arc->SetSense(m_arcSense);
    arc->BuildRenderable();
    arc->SetPriority(-1);
    arc->AddFlag(1);
    AddChild(arc.get());
    BuildTicks(s, P1, P2, dA, dB, false);
}
