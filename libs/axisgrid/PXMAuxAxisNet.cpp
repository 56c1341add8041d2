/*
 * Turns one axis record into an auxiliary direction net and rebuilds that net when the display is
 * updated. Build fills the item list and the split curves first, then hands their addresses, with
 * the settings, to the direction net. UpdateDisplay later rebuilds only that net, from the same
 * lists, so nothing is added to them twice by a change of scale.
 */
#include "PXMAuxAxisNet.h"

#include "AxisRenderStates.h"
#include "PXMAxisDimDec.h"
#include "AxisTextSet.h"

#include <vgx/CArc2d.h>
#include <vgx/CLine2d.h>

using namespace ZYVAxisNet;

PXMAuxAxisNet::PXMAuxAxisNet(AxisEdoInfo *record) : m_record(record)
{
    m_settings.SetTextAngle(record->rotation);
}

PXMAuxAxisNet::~PXMAuxAxisNet() = default;

int PXMAuxAxisNet::TakeAuxAxis(AxisEdoInfo *r)
{
    // A record that is not auxiliary, or whose kind is outside 0 to 12, adds no item; Build
    // ignores the 0 and goes on.
    if (!r->isAuxiliary || r->netKind < 0 || r->netKind > 12) return 0;
    m_items.emplace_back(&r->auxAxisCurve, r->netKind);
    return 1;
}

int PXMAuxAxisNet::CreateAuxSegments(AxisEdoInfo *r)
{
    const bool cw = propertyInt(r->PropertyAt(QStringLiteral("ClockWise"))) != 0;
    const auto *arc = dynamic_cast<const vgx::CArc2d *>(r->auxAxisCurve.get());
    const vgx::CVec2d origin(r->originX, r->originY);
    const auto &pts = r->singleAxisPolyline;
    // Points are read as separate pairs: five points give pieces 0-1 and 2-3, and the last one is
    // left out. Testing k + 1 rather than size - 1 keeps an empty list from wrapping round.
    for (size_t k = 0; k + 1 < pts.size(); k += 2) {
        CurvePtr piece;
        if (arc) piece = new vgx::CArc2d(arc->CenterPt(), pts[k], pts[k + 1], cw ? -1 : 1);
        else piece = new vgx::CLine2d(pts[k], pts[k + 1]);
        piece->Rotate(r->rotation, origin);
        m_splitCurves.push_back(piece);
    }
    return 0;
}

int PXMAuxAxisNet::Build()
{
    m_settings.SetElevation(m_record->elevation);
    TakeAuxAxis(m_record);
    CreateAuxSegments(m_record);
    m_dirAuxNet.reset(new PXMDirAuxAxisNet(this, &m_items, m_record, &m_settings, &m_splitCurves));
    m_dirAuxNet->Build();
    return 0;
}

void PXMAuxAxisNet::UpdateDisplay(double, double, double)
{
    const double s = getDisplayScale();
    ClearDisplay();
    // At scale 2 the text height becomes 900 and the circle radius 1000, set ahead of the rebuild
    // below.
    m_settings.SetTextHeight(s * 450);
    m_settings.SetCircleRadius(s * 500);
    if (m_dirAuxNet) m_dirAuxNet->Build();
}

void PXMAuxAxisNet::GetDisplaySettings(double &scale, bool &onTop) const
{
    scale = getDisplayScale();
    onTop = getAlwaysOnTopFlag() != 0;
}

void PXMAuxAxisNet::ClearDisplay()
{
    if (m_dirAuxNet) m_dirAuxNet->ClearNodes();
}

void PXMAuxAxisNet::CollectTexts(AxisTextSet &texts)
{
    if (m_dirAuxNet) m_dirAuxNet->CollectTexts(texts.LabelList(0), texts.DimTextList(0));
}

void PXMAuxAxisNet::SetAlwaysOnTop(bool on)
{
    if (m_dirAuxNet) m_dirAuxNet->SetAlwaysOnTop(on);
}
