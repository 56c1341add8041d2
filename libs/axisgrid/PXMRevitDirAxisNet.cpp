/*
 * Builds two kinds of decoration into one list: the extra axis lines from the borrowed curve list,
 * then the dimension axes from the record's Revit dimension lists. Build only makes and lists
 * them; AttachLineDecs then builds each one and makes it a child of the owner net. ClearNodes
 * undoes both steps, and has to run before another Build, which appends.
 */
#include "PXMRevitDirAxisNet.h"

#include "AxisRenderStates.h"
#include "PXMAxisDimDec.h"
#include "PXMAxisArcDec.h"
#include "PXMAxisStraightLineDec.h"
#include "PXMCenStartEndArcRevitAuxAxisDim.h"
#include "PXMRevitAlignDimAuxAxis.h"
#include "PXMRevitOrthoAxisNet.h"

#include <vgx/CArc2d.h>
#include <vgx/CLine2d.h>

using namespace ZYVAxisNet;

PXMRevitDirAxisNet::PXMRevitDirAxisNet(PXMRevitOrthoAxisNet *owner, const std::vector<CurvePtr> *curves,
                                       const std::vector<std::wstring> *names, const std::vector<int32_t> *labelModes,
                                       AxisEdoInfo *record, AxisDisplaySettings *settings)
    : m_record(record), m_settings(settings), m_curves(curves), m_names(names), m_labelModes(labelModes),
      m_owner(owner)
{
}

PXMRevitDirAxisNet::~PXMRevitDirAxisNet() = default;

PXMAxisNet *PXMRevitDirAxisNet::GetOwnerNet() const { return m_owner; }

void PXMRevitDirAxisNet::Build()
{
    for (size_t i = 0; i < m_curves->size(); ++i) {
        const CurvePtr &c = (*m_curves)[i];
        // The names and modes may be shorter than the curves: a curve beyond their end gets mode 0
        // and an empty name.
        const int32_t mode = i < m_labelModes->size() ? (*m_labelModes)[i] : 0;
        vgx::CRefPtr<PXMAxisLineDec> dec;
        if (dynamic_cast<const vgx::CLine2d *>(c.get()))
            dec = new PXMAxisStraightLineDec(this, {}, c, m_settings, 0, mode, SideNone);
        else if (dynamic_cast<const vgx::CArc2d *>(c.get()))
            dec = new PXMAxisArcDec(this, c, m_settings, mode, 0, false);
        else
            continue;
        // The index is the place in the curve list, so a curve of another type that was skipped
        // leaves a gap: with curves 0 and 2 usable, the indexes are 0 and 2.
        dec->SetIndex(int32_t(i));
        dec->SetName(i < m_names->size() ? (*m_names)[i] : std::wstring());
        m_decs.push_back(dec);
    }
    const vgx::CRefPtr<vgx::CStateSet> s = getLineStateSet(getAlwaysOnTopFlag() != 0);
    const size_t n = m_record->revitDimCurves.size();
    for (size_t i = 0; i < n; ++i) {
        const std::wstring label =
            i < m_record->revitDimLabels.size() ? m_record->revitDimLabels[i].toStdWString() : std::wstring();
        // The LabelStyle property counts only for an axis with a label; without one the mode is 0.
        const int32_t mode =
            label.empty() ? 0 : int32_t(propertyInt(m_record->Property(QStringLiteral("LabelStyle"))));
        const vgx::CVec2d at = i < m_record->revitDimPoints.size() ? m_record->revitDimPoints[i] : vgx::CVec2d(0, 0);
        const int32_t code = i < m_record->revitDimCodes.size() ? m_record->revitDimCodes[i] : 0;
        vgx::CRefPtr<AuxAxisCommon> axis;
        // Code 12 takes the arc form with a reference dimension; any other code, also the 0 of a
        // missing entry, takes the aligned form.
        if (code == 12) {
            axis = new PXMCenStartEndArcRevitAuxAxisDim(this, m_record->revitDimCurves[i], m_settings, label, mode);
            axis->SetTextPosition(at);
            axis->BuildRefDimension();
        } else {
            axis = new PXMRevitAlignDimAuxAxis(this, m_record->revitDimCurves[i], m_settings, label, mode);
            axis->SetTextPosition(at);
            axis->BuildAlignedDimension();
        }
        axis->SetPriority(-3);
        axis->SetNodeStateSet(s.get());
        m_decs.emplace_back(axis.get());
    }
}

void PXMRevitDirAxisNet::AttachLineDecs()
{
    for (const auto &d : m_decs) {
        d->Build();
        m_owner->AddChild(d.get());
    }
}

void PXMRevitDirAxisNet::SetAlwaysOnTop(bool onTop)
{
    const vgx::CRefPtr<vgx::CStateSet> s = getLineStateSet(onTop);
    for (const auto &d : m_decs) ApplyStateSet(d.get(), s.get());
}

void PXMRevitDirAxisNet::ClearNodes()
{
    // The nodes leave the owner while m_decs still holds references to them; only then is the list
    // emptied.
    for (const auto &d : m_decs) m_owner->RemoveChild(d.get());
    m_decs.clear();
}
