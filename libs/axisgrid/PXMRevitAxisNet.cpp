/*
 * Turns the Revit grid pieces kept as text in the record into decorations. Build parses each
 * piece, filters it by the record's order index and makes the decoration both a child of this net
 * and an entry of m_gridDecs. UpdateDisplay clears, sets the sizes and builds again, while
 * SetAlwaysOnTop and CollectTexts work through that same list.
 */
#include "PXMRevitAxisNet.h"

#include "AxisRenderStates.h"
#include "PXMAxisDimDec.h"
#include "AxisTextSet.h"
#include "PXMAxisLabel.h"
#include "PXMDirAxisNet.h"
#include "PXMRevitArcAxisDec.h"
#include "RevitGridLine.h"

using namespace ZYVAxisNet;

PXMRevitAxisNet::PXMRevitAxisNet(AxisEdoInfo *record) : m_record(record)
{
    m_settings.SetElevation(record->elevation);
}

int PXMRevitAxisNet::Build()
{
    const vgx::CRefPtr<vgx::CStateSet> s = getLineStateSet(getAlwaysOnTopFlag() != 0);
    const QStringList pieces = m_record->revitGridPieces;
    for (const QString &piece : pieces) {
        RevitGridInfo info;
        const CurvePtr curve = ReadRevitGridPiece(piece, info);
        // A piece that gives no grid line is left out.
        if (!curve) continue;
        // Both ends of the range count: with second 2 and third 5, an order index of 2 or 5 shows
        // the piece and 6 skips it.
        if (m_record->orderIndex < info.second || m_record->orderIndex > info.third) continue;
        vgx::CRefPtr<PXMRevitArcAxisDec> dec(
            new PXMRevitArcAxisDec(curve, &m_settings, info.label.toStdWString(), info.first, this));
        dec->Build();
        dec->SetPriority(-3);
        dec->SetNodeStateSet(s.get());
        m_gridDecs.push_back(dec.get());
        AddChild(dec.get());
    }
    return -1;
}

void PXMRevitAxisNet::UpdateDisplay(double, double, double)
{
    // Build only appends, so the old decorations must go first or they would be shown twice.
    ClearDisplay();
    const double x = getDisplayScale();
    m_settings.SetTextHeight(x * 450);
    m_settings.SetCircleRadius(x * 500);
    Build();
}

void PXMRevitAxisNet::ClearDisplay()
{
    // The list holds plain pointers that own nothing, so it must be emptied whenever the children
    // are dropped.
    m_gridDecs.clear();
    Clear();
}

void PXMRevitAxisNet::SetAlwaysOnTop(bool on)
{
    const vgx::CRefPtr<vgx::CStateSet> s = getLineStateSet(on);
    for (PXMRevitArcAxisDec *d : m_gridDecs) PXMDirAxisNet::ApplyStateSet(d, s.get());
}

void PXMRevitAxisNet::CollectTexts(AxisTextSet &texts)
{
    for (PXMRevitArcAxisDec *d : m_gridDecs) {
        for (int i = 0; i < d->NumChildren(); ++i) {
            const auto *label = dynamic_cast<const PXMAxisLabel *>(d->GetChild(i));
            if (!label) continue;
            const vgx::CVec3d &a = label->GetAnchor();
            texts.AddLabel({label->GetText(), float(a.x), float(a.y), float(a.z)}, 0);
        }
    }
    texts.SetShared(1);
}
