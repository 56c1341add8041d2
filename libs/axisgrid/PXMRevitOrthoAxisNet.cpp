/*
 * Adds a second direction net to the orthogonal net and runs it beside the base class. The first
 * Build makes it from the record's extra axes; later clears empty its nodes but keep the net, so
 * UpdateDisplay can fill it again.
 */
#include "PXMRevitOrthoAxisNet.h"

using namespace ZYVAxisNet;

PXMRevitOrthoAxisNet::~PXMRevitOrthoAxisNet() = default;

int PXMRevitOrthoAxisNet::Build()
{
    PXMOrthoAxisNet::Build();
    // A repeated call stops here, as the loop below would append the same names and modes again.
    if (m_revitDirNet) return 0;
    for (const auto &[label, style] : m_record->extraAuxLabels) {
        m_extraNames.push_back(QString::fromUtf8(label.data(), int(label.size())).toStdWString());
        m_extraLabelModes.push_back(style);
    }
    // The net keeps pointers to these member lists, so they belong to this object and are filled
    // before its Build.
    m_revitDirNet.reset(new PXMRevitDirAxisNet(this, &m_record->extraAuxCurves, &m_extraNames, &m_extraLabelModes,
                                               m_record, &m_settings));
    m_revitDirNet->Build();
    m_revitDirNet->AttachLineDecs();
    return 0;
}

void PXMRevitOrthoAxisNet::ClearDisplay()
{
    PXMOrthoAxisNet::ClearDisplay();
    if (m_revitDirNet) m_revitDirNet->ClearNodes();
}

void PXMRevitOrthoAxisNet::UpdateDisplay(double a, double b, double c)
{
    ClearDisplay();
    PXMOrthoAxisNet::UpdateDisplay(a, b, c);
    if (m_revitDirNet) {
        m_revitDirNet->Build();
        m_revitDirNet->AttachLineDecs();
    }
}

void PXMRevitOrthoAxisNet::SetAlwaysOnTop(bool on)
{
    PXMOrthoAxisNet::SetAlwaysOnTop(on);
    if (m_revitDirNet) m_revitDirNet->SetAlwaysOnTop(on);
}

int PXMRevitOrthoAxisNet::ComputeRanges(AxisEdoInfo *r)
{
    int n = 0;
    // Spacings of 3000 and 6000 give the range 0 to 9000 and the count 2. A side without spacings
    // leaves its range as it was.
    if (!r->sides[1].spacings.empty()) {
        double s = 0;
        for (double v : r->sides[1].spacings) s += v;
        m_bayRange = vgx::CVec2d(0, s);
        n = int(r->sides[1].spacings.size());
    }
    if (!r->sides[3].spacings.empty()) {
        double s = 0;
        for (double v : r->sides[3].spacings) s += v;
        m_depthRange = vgx::CVec2d(0, s);
        // Side 3 gives the count only when side 1 had none.
        if (!n) n = int(r->sides[3].spacings.size());
    }
    return n;
}
