/*
 * Builds the child nodes of an auxiliary axis: its line as an arc or a straight visual, the labels
 * at its ends and an angle dimension against a reference direction. All of them take the geometry
 * from GetCurve and the sizes from the one settings object. The dimension also reads m_vertex and
 * m_angle, which nothing here computes, so they must be set before it is built.
 */
#include "AuxAxisCommon.h"

#include "AxisDisplaySettings.h"
#include "AxisManager.h"
#include "AxisNumberText.h"
#include "AxisRenderStates.h"
#include "PXMArcLine.h"
#include "PXMAxisArc.h"
#include "PXMAxisLabel.h"
#include "PXMAxisStraightLine.h"
#include "PXMDimLineExt.h"
#include "PXMDimText.h"

#include <vgx/CArc2d.h>

#include <cmath>

namespace {
constexpr double kTiny = 2.220446049250313e-16;

// A vector shorter than kTiny gives the zero vector instead of a division by almost nothing.
vgx::CVec2d unit(const vgx::CVec2d &v)
{
    const double n = std::sqrt(v.x * v.x + v.y * v.y);
    return n < kTiny ? vgx::CVec2d(0, 0) : vgx::CVec2d(v.x / n, v.y / n);
}

// The segment through p along d turned by 45 degrees, half each side.
std::vector<vgx::CVec3d> tickAt(const vgx::CVec2d &p, const vgx::CVec2d &d, double half, double z)
{
    const double c = std::cos(M_PI / 4), s = std::sin(M_PI / 4);
    // d must have unit length, or the tick grows with it. For d = (1, 0) and half = 10 the ends
    // lie about 7.07 from p in both x and y.
    const vgx::CVec2d t(d.x * c - d.y * s, d.x * s + d.y * c);
    return {vgx::CVec3d(p.x - t.x * half, p.y - t.y * half, z), vgx::CVec3d(p.x + t.x * half, p.y + t.y * half, z)};
}
} // namespace

AuxAxisCommon::AuxAxisCommon(PXMDirAxisNet *dirNet, vgx::CRefPtr<vgx::CCurve2d> curve, AxisDisplaySettings *settings,
                             const std::wstring &label, int32_t labelMode)
    : m_settings(settings), m_label(label), m_labelMode(labelMode), m_dirNet(dirNet), m_curve(std::move(curve))
{
    m_ref.index = 0;
}

// Keeps the address of the caller's pointer, not the curve, so a curve put there later is picked
// up by the next GetCurve. The slot must outlive this axis.
AuxAxisCommon::AuxAxisCommon(PXMDirAxisNet *dirNet, const vgx::CRefPtr<vgx::CCurve2d> *slot,
                             AxisDisplaySettings *settings, const std::wstring &label, int32_t labelMode)
    : m_settings(settings), m_label(label), m_labelMode(labelMode), m_dirNet(dirNet), m_slot(slot)
{
    m_ref.index = 0;
}

vgx::CRefPtr<vgx::CCurve2d> AuxAxisCommon::GetCurve() const
{
    return m_slot ? *m_slot : m_curve;
}

// Children already built keep the curve they were given; a curve changed in the slot later needs
// new visuals.
void AuxAxisCommon::addVisual(bool arc)
{
    vgx::CRefPtr<PXMAxisLine> v;
    if (arc) v = new PXMAxisArc(this, GetCurve(), m_settings);
    else v = new PXMAxisStraightLine(this, GetCurve(), m_settings);
    v->BuildRenderable(m_settings->GetAuxAxisColor());
    // Room for the labels and the dimension that usually follow.
    if (NumChildren() == 0) ReserveChildren(4);
    AddChild(v.get());
}

// A missing curve fails the cast too and takes the straight branch.
void AuxAxisCommon::addVisualByCurve() { addVisual(dynamic_cast<const vgx::CArc2d *>(GetCurve().get()) != nullptr); }
void AuxAxisCommon::addArcVisual() { addVisual(true); }
void AuxAxisCommon::addStraightVisual() { addVisual(false); }

void AuxAxisCommon::addModeLabels(bool reduced)
{
    const vgx::CRefPtr<vgx::CCurve2d> curve = GetCurve();
    if (!curve || m_label.empty()) return;
    const double saved = m_settings->GetLeaderLength();
    // The settings belong to the caller and serve other parts as well, so the shorter length lasts
    // only while the labels are made: 1000 becomes 600 and then 1000 again.
    if (reduced) m_settings->SetLeaderLength(saved * 0.6);
    const double z = m_settings->GetElevation();
    if (m_labelMode == StartLabel || m_labelMode == BothLabels)
        AddChild(MakeEndLabel(*curve, false, z, m_settings, m_label).get());
    if (m_labelMode == EndLabel || m_labelMode == BothLabels)
        AddChild(MakeEndLabel(*curve, true, z, m_settings, m_label).get());
    m_settings->SetLeaderLength(saved);
}

const PXMAxisLineDec *AuxAxisCommon::referenceLine() const
{
    // The manager that is building this net, when there is one; an axis
    // built without one has no reference to measure against.
    ZYVAxisNet::AxisManager *manager = ZYVAxisNet::AxisManager::s_pIns;
    // May be null, which makes buildAngleDimension add nothing.
    return manager ? manager->GetAxisLineDec(m_ref) : nullptr;
}

void AuxAxisCommon::buildAngleDimension(const vgx::CVec2d *fixedReference)
{
    const vgx::CRefPtr<vgx::CCurve2d> own = GetCurve();
    if (!own) return;
    vgx::CRefPtr<vgx::CCurve2d> refCurve;
    // A fixed direction replaces the reference axis, so no manager is needed then.
    if (!fixedReference) {
        const PXMAxisLineDec *ref = referenceLine();
        if (!ref) return;
        refCurve = ref->GetCurve();
        if (!refCurve) return;
    }
    const bool atStart = m_labelMode == 1;
    // The start direction is reversed and the end direction kept, so that both point outwards from
    // the end that is being measured.
    vgx::CVec2d d1 = fixedReference ? *fixedReference
                                    : (atStart ? refCurve->StartVt() * -1.0 : refCurve->EndVt());
    vgx::CVec2d d2 = atStart ? own->StartVt() * -1.0 : own->EndVt();
    // Unit length puts P1 and P2 at the same distance L from the vertex, as the arc around it
    // needs.
    d1 = unit(d1);
    d2 = unit(d2);
    const vgx::CVec3d &V = m_vertex;
    const double L = m_settings->GetLeaderLength() * 0.25;
    const vgx::CVec2d P1(V.x + d1.x * L, V.y + d1.y * L), P2(V.x + d2.x * L, V.y + d2.y * L);
    const double r = std::hypot(P2.x - V.x, P2.y - V.y);
    const vgx::CVec2d b = unit(vgx::CVec2d(P1.x - V.x + P2.x - V.x, P1.y - V.y + P2.y - V.y));
    // The text sits on the bisector, 300 beyond the arc. With directions (1, 0) and (0, 1) and a
    // leader length of 1000, r is 250 and the text lies 550 out, about 389 in both x and y.
    const vgx::CVec3d T(V.x + b.x * (r + 300), V.y + b.y * (r + 300), V.z);

    vgx::CRefPtr<PXMArcLine> arc(new PXMArcLine(vgx::CVec3d(P1.x, P1.y, V.z), vgx::CVec3d(P2.x, P2.y, V.z), m_settings));
    // Centre and sense go in before BuildRenderable, which makes the arc from them. The sign of
    // m_angle picks the side; zero counts as negative.
    arc->SetCenter(V);
    arc->SetSense(m_angle > 0 ? 1 : -1);
    arc->BuildRenderable();
    AddChild(arc.get());

    const double half = m_settings->GetTickLength() * 0.5;
    vgx::CRefPtr<PXMDimLineExt> ticks(new PXMDimLineExt(m_settings));
    ticks->AddTicks(tickAt(P1, d1, half, V.z), tickAt(P2, d2, half, V.z));
    AddChild(ticks.get());

    vgx::CRefPtr<PXMDimText> text(new PXMDimText(T, m_settings, PXMDimText::DimensionText));
    text->SetNormal(vgx::CVec3d(0, 0, 1));
    text->SetDirection(vgx::CVec3d(b.x, b.y, 0));
    // Shows m_angle with its sign as stored, not an angle measured between d1 and d2, so a change
    // to either must keep the two in step.
    text->SetText(formatGeneral(m_angle) + L"\u00b0");
    text->SetNodeStateSet(getLineStateSet(getAlwaysOnTopFlag() != 0).get());
    AddChild(text.get());
}
