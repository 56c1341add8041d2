/*
 * Draws an arc grid line and its end labels while the shared settings carry a shortened leader
 * length.
 */
#include "PXMRevitArcAxisDec.h"

#include "AxisDisplaySettings.h"
#include "PXMAuxAxis.h"
#include "PXMAxisArc.h"
#include "PXMAxisLabel.h"
#include "PXMRevitAxisNet.h"

// Settings and net are kept as raw pointers; the net may be null, but Build uses the settings
// unchecked.
PXMRevitArcAxisDec::PXMRevitArcAxisDec(vgx::CRefPtr<vgx::CCurve2d> curve, AxisDisplaySettings *settings,
                                       const std::wstring &name, int32_t labelMode, PXMRevitAxisNet *net)
    : m_labelMode(labelMode), m_curve(std::move(curve)), m_settings(settings), m_net(net), m_name(name)
{
}

void PXMRevitArcAxisDec::Build()
{
    const double saved = m_settings->GetLeaderLength();
    m_settings->SetLeaderLength(saved * 0.6);
    vgx::CRefPtr<PXMAxisArc> arc(new PXMAxisArc(this, m_curve, m_settings));
    arc->Tag().SetObjID(m_net ? m_net->GetRawId() : Tag().GetObjID());
    arc->BuildRenderable(m_settings->GetAxisColor());
    AddChild(arc.get());
    // An unnamed line still gets its arc, just without labels.
    if (m_curve && !m_name.empty()) {
        const double z = m_settings->GetElevation();
        auto add = [&](bool atEnd) { AddChild(PXMAuxAxis::MakeEndLabel(*m_curve, atEnd, z, m_settings, m_name).get()); };
        // Mode 1 labels the start, 2 the end, 3 both; other values label neither.
        if (m_labelMode == 1 || m_labelMode == 3) add(false);
        if (m_labelMode == 2 || m_labelMode == 3) add(true);
    }
    // Restored last, since the labels above are made with the same settings object.
    m_settings->SetLeaderLength(saved);
}
