/*
 * Turns one axis curve into scene children: bubbles at the ends chosen by the label mode, then
 * line visuals for the whole curve or its pieces. Three build methods share addLabel and addVisual
 * but differ in where the text comes from and which end a mode means. CreateDimension searches a
 * list of decorations for a partner and builds the dimension between the two.
 */
#include "PXMAxisStraightLineDec.h"

#include "AxisDisplaySettings.h"
#include "AxisRenderStates.h"
#include "DimensionRequest.h"
#include "PXMAuxAxis.h"
#include "PXMAxisDimArcDec.h"
#include "PXMAxisDimLineDec.h"
#include "PXMAxisLabel.h"
#include "PXMAxisStraightLine.h"
#include "PXMDirAxisNet.h"

PXMAxisStraightLineDec::PXMAxisStraightLineDec(PXMDirAxisNet *dirNet,
                                               const std::vector<vgx::CRefPtr<vgx::CCurve2d>> &segments,
                                               vgx::CRefPtr<vgx::CCurve2d> curve, AxisDisplaySettings *settings,
                                               int32_t dimLevel, int32_t labelMode, int32_t dirSide)
    : m_dirSide(dirSide), m_labelMode(labelMode), m_dimLevel(dimLevel), m_curve(std::move(curve)),
      m_settings(settings), m_segments(segments), m_dirNet(dirNet)
{
}

PXMAxisStraightLineDec::PXMAxisStraightLineDec(PXMDirAxisNet *dirNet, vgx::CRefPtr<vgx::CCurve2d> curve,
                                               AxisDisplaySettings *settings, int32_t labelMode, int32_t dimLevel,
                                               bool noLine, int32_t dirSide)
    : m_dirSide(dirSide), m_labelMode(labelMode), m_dimLevel(dimLevel), m_curve(std::move(curve)),
      m_settings(settings), m_dirNet(dirNet), m_noLine(noLine)
{
}

void PXMAxisStraightLineDec::addLabel(bool atEnd, const std::wstring &text)
{
    if (!m_curve) return;
    // The label takes this node's object id, so the id must be set before building. The id is
    // narrowed to int.
    vgx::CRefPtr<PXMAxisLabel> label = PXMAuxAxis::MakeEndLabel(*m_curve, atEnd, m_settings->GetElevation(), m_settings, text);
    label->SetID(int(Tag().GetObjID()));
    AddChild(label.get());
}

void PXMAxisStraightLineDec::addVisual(vgx::CRefPtr<vgx::CCurve2d> curve)
{
    // The visual keeps a plain pointer back to this decoration, through which it finds the record
    // id.
    vgx::CRefPtr<PXMAxisStraightLine> v(new PXMAxisStraightLine(this, std::move(curve), m_settings));
    v->BuildRenderable(m_settings->GetAxisColor());
    v->SetNodeStateSet(getLineStateSet(getAlwaysOnTopFlag() != 0).get());
    v->SetPriority(-3);
    v->AddFlag(1);
    AddChild(v.get());
}

void PXMAxisStraightLineDec::BuildWithLabel(const std::wstring &text)
{
    // Decides the end for mode 1: sides 0 and 3 put the label at the curve's end, other sides at
    // its start.
    const bool bay = m_dirSide == 0 || m_dirSide == 3;
    switch (m_labelMode) {
    case 2: addLabel(true, text); break;
    case 1: addLabel(bay, text); break;
    case 3:
        addLabel(true, text);
        addLabel(false, text);
        break;
    case 0: break;
    // Leaves before the line is added, so mode 4 draws nothing, whereas mode 0 draws a line
    // without a label.
    default: return;
    }
    if (!m_noLine) addVisual(m_curve);
}

void PXMAxisStraightLineDec::Build()
{
    // The two flags are not opposites: side 5 is in neither group and is labelled like sides 0 and
    // 3.
    const bool inner = m_dirSide == 1 || m_dirSide == 2;
    const bool bay = m_dirSide == 0 || m_dirSide == 3;
    switch (m_labelMode) {
    case 2:
        // Mode 2 labels the end on sides 1 and 2 and the start elsewhere. With a partner, sides 0
        // and 3 get no label here.
        if (!(m_paired && bay)) addLabel(inner, m_name);
        break;
    case 1: addLabel(!inner, m_name); break;
    case 3:
        addLabel(true, m_name);
        addLabel(false, m_name);
        if (!m_noLine) addVisual(m_curve);
        // Lines labelled at both ends show the whole curve; the stored segments are not used for
        // them.
        return;
    case 0: break;
    default: return;
    }
    if (!m_segments.empty()) {
        for (const auto &seg : m_segments) addVisual(seg);
    } else {
        addVisual(m_curve);
    }
}

void PXMAxisStraightLineDec::BuildSegmentsWithLabel(const std::wstring &text,
                                                    const std::vector<vgx::CRefPtr<vgx::CCurve2d>> &segments)
{
    // Here the modes name the curve's ends directly, whatever the side. Modes other than 1 to 3
    // draw neither labels nor segments.
    switch (m_labelMode) {
    case 2: addLabel(true, text); break;
    case 1: addLabel(false, text); break;
    case 3:
        addLabel(true, text);
        addLabel(false, text);
        break;
    default: return;
    }
    for (const auto &seg : segments) addVisual(seg);
}

vgx::CRefPtr<PXMAxisDimDec> PXMAxisStraightLineDec::CreateDimension(const std::vector<PXMAxisLineDec *> &decs,
                                                       const DimensionRequest &r)
{
    // The search starts after fromIndex: 3 starts at 4, and -1 or less starts at 0.
    for (size_t i = size_t(std::max(0, r.fromIndex + 1)); i < decs.size(); ++i) {
        PXMAxisLineDec *c = decs[i];
        if (!c) continue;
        // Skips pairs that already have a dimension at this end and level, so repeated requests
        // move on to the next partner.
        if (m_dirNet && m_dirNet->HasDimension(this, c, r.endMask, r.level)) continue;
        if (c->GetDimLevel() < r.level) continue;
        PXMAxisLineDec *pair = c->GetPairedDec();
        // A candidate from another side is also dropped when its own partner is below the
        // requested level.
        if (c->GetDirSide() != m_dirSide && pair && pair->GetDimLevel() < r.level) continue;
        if ((m_dirSide == 0 || m_dirSide == 2) && pair && c->GetLabelMode() == 2) continue;
        // With endMask 1, a candidate of mode 3 matches (3 & 1 is 1) and one of mode 2 does not.
        const bool endMatch = (c->GetLabelMode() & r.endMask) != 0;
        if (r.kind == 0) {
            // A candidate without a label at this end is still accepted if it lies on a side other
            // than the requested one.
            if (!endMatch && c->GetDirSide() == r.dirSide) continue;
            vgx::CRefPtr<PXMAxisDimLineDec> dim(new PXMAxisDimLineDec(m_settings, r.endMask));
            dim->BuildFromLineDecs(this, c, r);
            return dim;
        }
        // Arc dimensions insist on the end match. A kind other than 0 or 1 runs through the list
        // and ends in null.
        if (r.kind == 1 && endMatch) {
            vgx::CRefPtr<PXMAxisDimArcDec> dim(new PXMAxisDimArcDec(m_settings, r.arcSense));
            dim->BuildFromLineDecs(this, c, r);
            return dim;
        }
    }
    return nullptr;
}
