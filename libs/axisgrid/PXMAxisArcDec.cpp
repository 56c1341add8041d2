/*
 * Builds the display children of an arc axis: labels at its ends and the line, whole or in
 * segments. Labels go through addLabels, whose mode check can stop a build before its line is
 * drawn. CreateDimension pairs this axis with a later one in the list and returns the dimension to
 * the caller without adding it as a child.
 */
#include "PXMAxisArcDec.h"

#include "AxisDisplaySettings.h"
#include "DimensionRequest.h"
#include "LineRenderable.h"
#include "PXMAuxAxis.h"
#include "PXMAxisArc.h"
#include "PXMAxisDimArcDec.h"
#include "PXMAxisDimLineDec.h"
#include "PXMAxisLabel.h"

PXMAxisArcDec::PXMAxisArcDec(PXMDirAxisNet *dirNet) : m_dirNet(dirNet) {}

PXMAxisArcDec::PXMAxisArcDec(PXMDirAxisNet *dirNet, const std::vector<vgx::CRefPtr<vgx::CCurve2d>> &segments,
                             vgx::CRefPtr<vgx::CCurve2d> curve, AxisDisplaySettings *settings, int32_t dimLevel)
    : m_dimLevel(dimLevel), m_curve(std::move(curve)), m_settings(settings), m_dirNet(dirNet), m_segments(segments)
{
}

PXMAxisArcDec::PXMAxisArcDec(PXMDirAxisNet *dirNet, vgx::CRefPtr<vgx::CCurve2d> curve, AxisDisplaySettings *settings,
                             int32_t labelMode, int32_t dimLevel, bool noLine)
    : m_labelMode(labelMode), m_dimLevel(dimLevel), m_curve(std::move(curve)), m_settings(settings),
      m_dirNet(dirNet), m_noLine(noLine)
{
}

bool PXMAxisArcDec::addLabels(const std::wstring &text, bool tagged)
{
    if (m_labelMode < 0 || m_labelMode > 3) return false;
    // A missing curve or missing settings still returns true: the result tells only whether the
    // mode is valid, not whether labels were made.
    if (!m_curve || !m_settings) return true;
    auto add = [&](bool atEnd) {
        vgx::CRefPtr<PXMAxisLabel> label =
            PXMAuxAxis::MakeEndLabel(*m_curve, atEnd, m_settings->GetElevation(), m_settings, text);
        if (tagged) label->Tag().SetObjID(Tag().GetObjID());
        AddChild(label.get());
    };
    if (m_labelMode == 2 || m_labelMode == 3) add(true);
    if (m_labelMode == 1 || m_labelMode == 3) add(false);
    return true;
}

void PXMAxisArcDec::addArcVisual(vgx::CRefPtr<vgx::CCurve2d> curve, bool tagged)
{
    if (!m_settings) return;
    vgx::CRefPtr<PXMAxisArc> v(new PXMAxisArc(this, std::move(curve), m_settings));
    v->BuildRenderable(m_settings->GetAxisColor());
    v->SetPriority(-1);
    v->AddFlag(1);
    // The id is copied at this moment, so the tag must be set before building.
    if (tagged) v->Tag().SetObjID(Tag().GetObjID());
    AddChild(v.get());
}

void PXMAxisArcDec::BuildWithLabel(const std::wstring &text)
{
    if (!addLabels(text, true)) return;
    if (!m_noLine) addArcVisual(m_curve, true);
}

void PXMAxisArcDec::Build()
{
    if (!addLabels(m_name, true)) return;
    // Segments take the place of the whole curve and carry no object id; m_noLine is not looked at
    // here.
    if (!m_segments.empty()) {
        for (const auto &seg : m_segments) addArcVisual(seg, false);
    } else {
        addArcVisual(m_curve, true);
    }
}

void PXMAxisArcDec::BuildSegmentsWithLabel(const std::wstring &text,
                                           const std::vector<vgx::CRefPtr<vgx::CCurve2d>> &segments)
{
    if (!m_settings) return;
    for (const auto &seg : segments)
        AddChild(makeLineNode(meshCurveLines(seg.get(), *m_settings), m_settings->GetAxisColor()).get());
    // The lines are already added by now, so a mode outside 0 to 3 costs only the labels.
    addLabels(text, false);
}

vgx::CRefPtr<PXMAxisDimDec> PXMAxisArcDec::CreateDimension(const std::vector<PXMAxisLineDec *> &decs,
                                                           const DimensionRequest &r)
{
    PXMAxisLineDec *partner = nullptr;
    // Takes the first later axis that reaches the requested level: with levels 2, 1, 2, fromIndex
    // 0 and level 2, index 1 is skipped and index 2 chosen. A negative fromIndex starts the search
    // at 0.
    for (size_t i = size_t(std::max(0, r.fromIndex + 1)); i < decs.size() && !partner; ++i)
        if (decs[i] && decs[i]->GetDimLevel() >= r.level) partner = decs[i];
    if (!partner) return nullptr;
    vgx::CRefPtr<PXMAxisDimDec> dim;
    if (r.kind == 1) dim = new PXMAxisDimArcDec(m_settings, r.arcSense);
    else if (r.kind == 0) dim = new PXMAxisDimLineDec(m_settings, r.endMask);
    else return nullptr;
    dim->BuildFromLineDecs(this, partner, r);
    return dim;
}
