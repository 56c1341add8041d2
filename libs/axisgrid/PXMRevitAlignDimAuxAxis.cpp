/*
 * Draws a dimension between the ends of a curve: a measured text, a straight line, slanted ticks
 * and upright end bars. The work happens in BuildAlignedDimension, which creates all four parts
 * from the curve, the settings and the stored text position, and adds them as children at the end.
 * Without a curve it adds nothing.
 */
#include "PXMRevitAlignDimAuxAxis.h"

#include "AxisDisplaySettings.h"
#include "AxisRenderStates.h"
#include "PXMDimLineExt.h"
#include "PXMDimText.h"
#include "PXMStraightLine.h"

#include <cmath>
#include <string>

namespace {
constexpr double kTiny = 2.220446049250313e-16;

// Returns a segment centred on p, along d turned counterclockwise by the angle. With d (1,0), a
// quarter turn and half 50, it runs from 50 below p to 50 above.
std::vector<vgx::CVec3d> barAt(const vgx::CVec3d &p, const vgx::CVec2d &d, double angle, double half)
{
    const double c = std::cos(angle), s = std::sin(angle);
    const vgx::CVec2d t(d.x * c - d.y * s, d.x * s + d.y * c);
    return {vgx::CVec3d(p.x - t.x * half, p.y - t.y * half, p.z), vgx::CVec3d(p.x + t.x * half, p.y + t.y * half, p.z)};
}
} // namespace

// Intentionally draws nothing, so a caller that needs the dimension has to call
// BuildAlignedDimension.
void PXMRevitAlignDimAuxAxis::BuildVisual(const vgx::CColor &) {}

void PXMRevitAlignDimAuxAxis::BuildAlignedDimension()
{
    const vgx::CRefPtr<vgx::CCurve2d> curve = GetCurve();
    if (!curve) return;
    const double E = m_settings->GetElevation();
    vgx::CVec2d d = curve->EndVt();
    const double len = std::hypot(d.x, d.y);
    // A vertical direction pointing down is turned up, (0,-1) to (0,1), so vertical text runs one
    // way whichever end the curve starts from.
    if (std::abs(d.x) <= kTiny * len && d.y < 0) d = d * -1.0;
    const vgx::CVec2d a = curve->StartPoint(), b = curve->EndPoint();
    const vgx::CVec3d P1(a.x, a.y, E), P2(b.x, b.y, E);
    const double dist = std::sqrt((P1.x - P2.x) * (P1.x - P2.x) + (P1.y - P2.y) * (P1.y - P2.y));
    // Rounds to the nearest whole unit, halves upward: 2999.5 is shown as 3000.
    const std::wstring text = std::to_wstring(static_cast<long long>(std::floor(dist + 0.5)));
    // Unit vector from the curve's midpoint to the text position, or zero if they coincide. It
    // pushes the label 300 further out: for ends (0,0) and (1000,0) and text at (500,200), the
    // label lands at (500,500).
    vgx::CVec2d n(m_textPos.x - (a.x + b.x) / 2, m_textPos.y - (a.y + b.y) / 2);
    const double nl = std::hypot(n.x, n.y);
    n = nl < kTiny ? vgx::CVec2d(0, 0) : vgx::CVec2d(n.x / nl, n.y / nl);
    const vgx::CRefPtr<vgx::CStateSet> states = getLineStateSet(getAlwaysOnTopFlag() != 0);
    auto mark = [&](vgx::CSceneNode *node) {
        node->SetPriority(-3);
        node->AddFlag(1);
        node->SetNodeStateSet(states.get());
    };

    vgx::CRefPtr<PXMDimText> label(
        new PXMDimText(vgx::CVec3d(m_textPos.x + n.x * 300, m_textPos.y + n.y * 300, 2 * E), m_settings,
                       PXMDimText::DimensionText));
    label->SetNormal(vgx::CVec3d(0, 0, 1));
    label->SetDirection(vgx::CVec3d(d.x, d.y, 0));
    label->SetText(text);
    mark(label.get());
    label->SetID(int(Tag().GetObjID()));

    vgx::CRefPtr<PXMStraightLine> line(new PXMStraightLine(P1, P2, m_settings));
    line->BuildRenderable();
    mark(line.get());

    vgx::CVec2d along(P2.x - P1.x, P2.y - P1.y);
    const double al = std::hypot(along.x, along.y);
    // Coinciding ends give a zero direction, which avoids a division by zero and shrinks ticks and
    // bars to points.
    along = al < kTiny ? vgx::CVec2d(0, 0) : vgx::CVec2d(along.x / al, along.y / al);
    const double tick = m_settings->GetTickLength();
    vgx::CRefPtr<PXMDimLineExt> ticks(new PXMDimLineExt(m_settings));
    // The length passed is half the segment: a tick length of 200 gives slanted ticks 100 long
    // and, below, end bars 200 long.
    ticks->AddTicks(barAt(P1, along, M_PI / 4, tick * 0.25), barAt(P2, along, M_PI / 4, tick * 0.25));
    mark(ticks.get());
    vgx::CRefPtr<PXMDimLineExt> bars(new PXMDimLineExt(m_settings));
    bars->AddTicks(barAt(P1, along, M_PI / 2, tick * 0.5), barAt(P2, along, M_PI / 2, tick * 0.5));

    AddChild(label.get());
    AddChild(line.get());
    AddChild(ticks.get());
    AddChild(bars.get());
}
