#include "PXMAxisDimLineDec.h"

#include "AxisDisplaySettings.h"
#include "AxisNumberText.h"
#include "DimensionRequest.h"
#include "PXMAxisLineDec.h"

namespace {
vgx::CVec2d unit(const vgx::CVec2d &v)
{
    const double l = v.Length();
    return l > 0 ? v * (1.0 / l) : vgx::CVec2d(0, 0);
}
bool isBay(int side) { return side == 0 || side == 3; }
} // namespace

void PXMAxisDimLineDec::buildAt(const vgx::CCurve2d &a, const vgx::CCurve2d &b, bool atEnd, Reading reading)
{
    const AxisDisplaySettings &s = *m_settings;
    const vgx::CVec2d PA = atEnd ? a.EndPoint() : a.StartPoint();
    const vgx::CVec2d PB = atEnd ? b.EndPoint() : b.StartPoint();
    const vgx::CVec2d d = atEnd ? a.EndVt() : a.StartVt() * -1.0;
    const double o = s.GetDimRowSpacing() * m_level;
    const vgx::CVec2d P1 = PA + d * o, P2 = PB + d * o;
    const vgx::CVec2d T = (P1 + P2) * 0.5 + d * 300.0;

    vgx::CVec2d k;
    switch (reading) {
    case Reading::PaToPb: k = unit(PB - PA); break;
    case Reading::PaToPbLeftToRight:
        k = unit(PB - PA);
        if (k.x < 0) k = k * -1.0;
        break;
    case Reading::StartToStart: k = unit(b.StartPoint() - a.StartPoint()); break;
    case Reading::XAxis: k = vgx::CVec2d(1, 0); break;
    }
    ReserveChildren(NumChildren() + 3); // text, line and ticks
    BuildDimText(s, T, vgx::CVec3d(k.x, k.y, 0), formatGeneral((P1 - P2).Length()), true);
    BuildDimLine(s, P1, P2);
    BuildTicks(s, P1, P2, std::nullopt, std::nullopt, true);
}

void PXMAxisDimLineDec::BuildFromLineDecs(PXMAxisLineDec *first, PXMAxisLineDec *second, const DimensionRequest &r)
{
    m_level = r.level;
    m_end = r.endMask;
    m_first = first;
    m_second = second;
    if (!first || !second) return;
    const vgx::CRefPtr<vgx::CCurve2d> a = first->GetCurve(), b = second->GetCurve();
    if (!a || !b) return;
    if (r.endMask != 1 && r.endMask != 2) return;
    const bool atEnd = (r.endMask == 1) == isBay(r.dirSide);
    buildAt(*a, *b, atEnd, Reading::PaToPbLeftToRight);
}

void PXMAxisDimLineDec::BuildFromCurves(vgx::CRefPtr<vgx::CCurve2d> a, vgx::CRefPtr<vgx::CCurve2d> b, int level,
                                        int s, int e, int f)
{
    m_level = level;
    m_end = e;
    if (!a || !b) return;
    if (e == 1) {
        buildAt(*a, *b, isBay(s), Reading::StartToStart);
    } else if (e == 2) {
        buildAt(*a, *b, true, s == 2 ? Reading::XAxis : Reading::PaToPb);
    } else if (e == 3) {
        if (f == 3 || f == 2) buildAt(*a, *b, true, Reading::PaToPb);
        if (f == 3) buildAt(*a, *b, false, Reading::PaToPb);
    }
}

void PXMAxisDimLineDec::BuildBetweenLineDecs(PXMAxisLineDec *first, PXMAxisLineDec *second, int level, int s, int e)
{
    m_level = level;
    m_end = e;
    if (!first || !second) return;
    const vgx::CRefPtr<vgx::CCurve2d> a = first->GetCurve(), b = second->GetCurve();
    if (!a || !b) return;
    if (e == 2) {
        buildAt(*a, *b, true, (s == 0 || s == 1 || s == 3) ? Reading::PaToPb : Reading::XAxis);
    } else if (e == 1) {
        const Reading r = s == 0 ? Reading::PaToPb : (s == 2 || s == 3) ? Reading::PaToPbLeftToRight : Reading::XAxis;
        buildAt(*a, *b, false, r);
    }
}
