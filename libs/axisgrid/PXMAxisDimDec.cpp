/*
 * Supplies the pieces that dimensions are put together from: a line, a pair of ticks and a text,
 * each placed at the settings' elevation and added as a child. The build entry points do nothing
 * by default, so a derived class overrides those it supports and calls the pieces from them. Where
 * a piece depends on the on-top flag, the flag is read while the piece is being made.
 */
#include "PXMAxisDimDec.h"

#include "AxisDisplaySettings.h"
#include "AxisRenderStates.h"
#include "PXMDimLineExt.h"
#include "PXMDimText.h"
#include "PXMStraightLine.h"

#include <cmath>
#include <utility>

// A dimension class without an override for one of these entry points accepts the call and adds no
// children.
void PXMAxisDimDec::BuildFromLineDecs(PXMAxisLineDec *, PXMAxisLineDec *, const DimensionRequest &) {}
void PXMAxisDimDec::BuildBetweenLineDecs(PXMAxisLineDec *, PXMAxisLineDec *, int, int, int) {}
void PXMAxisDimDec::BuildFromCurves(vgx::CRefPtr<vgx::CCurve2d>, vgx::CRefPtr<vgx::CCurve2d>, int, int, int, int) {}
PXMAxisLineDec *PXMAxisDimDec::GetFirstLineDec() const { return nullptr; }
PXMAxisLineDec *PXMAxisDimDec::GetSecondLineDec() const { return nullptr; }
int PXMAxisDimDec::GetEnd() const { return 4; }

void PXMAxisDimDec::BuildDimLine(const AxisDisplaySettings &s, const vgx::CVec2d &p1, const vgx::CVec2d &p2)
{
    const double z = s.GetElevation();
    vgx::CRefPtr<PXMStraightLine> line(new PXMStraightLine(vgx::CVec3d(p1.x, p1.y, z), vgx::CVec3d(p2.x, p2.y, z), &s));
    line->BuildRenderable();
    line->SetNodeStateSet(getLineStateSet(getAlwaysOnTopFlag() != 0).get());
    line->SetPriority(-3);
    line->AddFlag(1);
    AddChild(line.get());
}

void dimTickEnds(double tickLength, double z, const vgx::CVec2d &p1, const vgx::CVec2d &p2,
                 std::optional<vgx::CVec2d> d1, std::optional<vgx::CVec2d> d2, vgx::CVec3d ends[4])
{
    const double t = tickLength / 2;
    vgx::CVec2d along(0, 0);
    const vgx::CVec2d chord = p2 - p1;
    // Coincident points leave this at zero, so a tick without a given direction shrinks to a
    // point.
    if (chord.Length() > 2.22e-16) along = chord * (1.0 / chord.Length());
    // A direction given only for p1 serves both ticks; one given only for p2 leaves the tick at p1
    // on the chord.
    if (d1 && !d2) d2 = d1;
    const double c = std::cos(M_PI / 4), sn = std::sin(M_PI / 4);
    auto tick = [&](const vgx::CVec2d &p, const vgx::CVec2d &d, vgx::CVec3d *out) {
        // Turns d by 45 degrees counter-clockwise. With d (1, 0), p at the origin and tick length
        // 200, t is 100 and the ends are about (70.7, 70.7) and (-70.7, -70.7).
        const vgx::CVec2d k(d.x * c - d.y * sn, d.x * sn + d.y * c);
        out[0] = vgx::CVec3d(p.x + t * k.x, p.y + t * k.y, z);
        out[1] = vgx::CVec3d(p.x - t * k.x, p.y - t * k.y, z);
    };
    tick(p1, d1 ? *d1 : along, ends);
    tick(p2, d2 ? *d2 : along, ends + 2);
}

void PXMAxisDimDec::BuildTicks(const AxisDisplaySettings &s, const vgx::CVec2d &p1, const vgx::CVec2d &p2,
                               std::optional<vgx::CVec2d> d1, std::optional<vgx::CVec2d> d2, bool linear)
{
    vgx::CVec3d ends[4];
    dimTickEnds(s.GetTickLength(), s.GetElevation(), p1, p2, d1, d2, ends);
    vgx::CRefPtr<PXMDimLineExt> ticks(new PXMDimLineExt(&s));
    ticks->ReserveChildren(2);
    ticks->AddTick(ends[0], ends[1]);
    ticks->AddTick(ends[2], ends[3]);
    // Ticks of an angle dimension skip this and get no state set, priority or flag here.
    if (linear) {
        ticks->SetNodeStateSet(getLineStateSet(getAlwaysOnTopFlag() != 0).get());
        ticks->SetPriority(-3);
        ticks->AddFlag(1);
    }
    AddChild(ticks.get());
}

PXMDimText *PXMAxisDimDec::BuildDimText(const AxisDisplaySettings &s, const vgx::CVec2d &at,
                                        const vgx::CVec3d &direction, std::wstring text, bool linear)
{
    vgx::CRefPtr<PXMDimText> node(new PXMDimText(vgx::CVec3d(at.x, at.y, s.GetElevation()), &s, PXMDimText::DimensionText));
    node->SetNormal(vgx::CVec3d(0, 0, 1));
    node->SetDirection(direction);
    node->SetText(std::move(text));
    node->SetNodeStateSet(getLineStateSet(getAlwaysOnTopFlag() != 0).get());
    if (linear) {
        node->SetPriority(-1);
        node->AddFlag(1);
        node->SetID(int(Tag().GetObjID()));
    }
    AddChild(node.get());
    // The group's child reference keeps the node alive once the local one is gone, so the pointer
    // holds only while the node stays in the group.
    return node.get();
}
