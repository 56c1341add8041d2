/*
 * Turns the items of an auxiliary net into axis decorations and hangs them under the owning net.
 * Each item pairs a curve pointer with a code that picks the axis class, while label, style, angle
 * and base point come from the one shared record. Build runs the whole path: it creates the axes,
 * adds them as children of the owner, then has the axes of certain types build their dimensions.
 * m_auxAxes keeps a reference to each created node, and the later calls for display state, texts,
 * lookup and removal work from it.
 */
#include "PXMDirAuxAxisNet.h"

#include "AxisDisplaySettings.h"
#include "AxisRenderStates.h"
#include "PXMAxisDimDec.h"
#include "PXMAuxAxisNet.h"
#include "PXMAxis2AngleAuxAxis.h"
#include "PXMCenStartEndArcAuxAxis.h"
#include "PXMCenStartEndArcRevitAuxAxis.h"
#include "PXMCenStartEndArcRevitAuxAxisDim.h"
#include "PXMCircleAuxAxis.h"
#include "PXMP2PAuxAxis.h"
#include "PXMParallelAuxAuxAxis.h"
#include "PXMParallelAuxAxis.h"
#include "PXMPoint2AngleAuxAxis.h"
#include "PXMPoint3ArcAuxAxis.h"
#include "PXMRevitAlignDimAuxAxis.h"
#include "PXMRotateAngleFromArcNetAxis.h"

#include <vgx/CArc2d.h>

using namespace ZYVAxisNet;

PXMDirAuxAxisNet::PXMDirAuxAxisNet(PXMAuxAxisNet *owner, const std::vector<Item> *items, AxisEdoInfo *record,
                                   AxisDisplaySettings *settings, const std::vector<CurvePtr> *splitCurves)
    : m_items(items), m_record(record), m_settings(settings), m_splitCurves(splitCurves), m_owner(owner)
{
}

PXMAxisNet *PXMDirAuxAxisNet::GetOwnerNet() const { return m_owner; }

// Appends each new axis both to out, for the caller to attach, and to m_auxAxes, for later access.
// The return value is 0 whatever was made, so callers must look at out.
int PXMDirAuxAxisNet::CreateAuxAxes(std::vector<vgx::CRefPtr<vgx::CSceneNode>> &out)
{
    const vgx::CRefPtr<vgx::CStateSet> s = getLineStateSet(getAlwaysOnTopFlag() != 0);
    const vgx::CColor colour = m_settings->GetAuxAxisColor();
    // Every property is read leniently: a missing key is an empty text.
    // They belong to the record, so they are read once for all its items.
    auto prop = [&](const QString &key) -> const QString & { return m_record->PropertyOrEmpty(key); };
    static const QString kLabel = QStringLiteral("Label"), kLabelStyle = QStringLiteral("LabelStyle"),
                         kPart = QStringLiteral("Part"), kRawGridId = QStringLiteral("RawGridID"),
                         kIndex = QStringLiteral("Index");
    AxisLineRefInfo refInfo;
    refInfo.rawGridId = uint64_t(propertyInt(prop(kRawGridId)));
    refInfo.index = int32_t(propertyInt(prop(kIndex)));
    refInfo.part = int32_t(propertyInt(prop(kPart)));
    const std::wstring label = prop(kLabel).toStdWString();
    const int32_t labelStyle = int32_t(propertyInt(prop(kLabelStyle)));
    // A style without a label text has nothing to show, so the mode drops to 0.
    const int32_t mode = label.empty() ? 0 : labelStyle;
    // The steps shared by whole axes and split pieces; priority and flag are the parts that differ
    // between them.
    auto finish = [&](AuxAxisCommon *a, int priority, bool flag) {
        a->BuildVisual(colour);
        a->SetPriority(priority);
        a->SetNodeStateSet(s.get());
        if (flag) a->AddFlag(1);
    };
    for (const Item &item : *m_items) {
        const int code = item.second;
        // An item may carry a null pointer; the axis then gets an empty curve reference.
        const CurvePtr curve = item.first ? *item.first : CurvePtr();
        // Only x and y come from the record; z is the elevation of the settings.
        const vgx::CVec3d vertex(m_record->auxBasePoint.x, m_record->auxBasePoint.y, m_settings->GetElevation());
        vgx::CRefPtr<AuxAxisCommon> axis;
        switch (code) {
        case 0: axis = new PXMP2PAuxAxis(this, curve, m_settings, label, mode); break;
        case 1:
            axis = new PXMPoint2AngleAuxAxis(this, curve, m_settings, label, mode);
            axis->SetVertex(vertex);
            axis->SetAngle(m_record->auxAngle);
            break;
        case 2: {
            // As with the mode, an axis without a label gets part 0, although refInfo keeps the
            // part that was read.
            const int32_t part = label.empty() ? 0 : refInfo.part;
            axis = new PXMParallelAuxAxis(this, curve, m_settings, label, part, mode);
            axis->SetRefInfo(refInfo);
            break;
        }
        case 3: axis = new PXMParallelAuxAuxAxis(this, curve, m_settings, label); break;
        case 4:
            // This class takes the pointer to the curve reference itself, not the local copy the
            // other cases pass, so item.first may arrive here as null.
            axis = new PXMAxis2AngleAuxAxis(this, item.first, m_settings, label, mode);
            axis->SetVertex(vertex);
            axis->SetAngle(m_record->auxAngle);
            axis->SetRefInfo(refInfo);
            break;
        case 5: axis = new PXMPoint3ArcAuxAxis(this, curve, m_settings, label, mode); break;
        case 6: axis = new PXMCenStartEndArcAuxAxis(this, curve, m_settings, label, mode); break;
        case 7: axis = new PXMCircleAuxAxis(this, curve, m_settings, label); break;
        case 8:
            axis = new PXMRotateAngleFromArcNetAxis(this, curve, m_settings, label, mode);
            axis->SetVertex(vertex);
            axis->SetAngle(m_record->auxAngle);
            axis->SetRefInfo(refInfo);
            break;
        case 9:
            axis = new PXMRevitAlignDimAuxAxis(this, curve, m_settings, label, mode);
            axis->SetTextPosition(m_record->auxStartPoint);
            break;
        case 11: axis = new PXMCenStartEndArcRevitAuxAxis(this, curve, m_settings, label, mode); break;
        case 12: axis = new PXMCenStartEndArcRevitAuxAxisDim(this, curve, m_settings, label, mode); break;
        // Codes without a class, such as 10, go straight on to the next item and leave nothing in
        // either list.
        default: continue;
        }
        // Without split curves the axis itself is drawn. Codes 0 to 5 get flag 1, the higher ones
        // do not; split pieces get it for every code.
        if (m_splitCurves->empty()) {
            finish(axis.get(), -3, code >= 0 && code <= 5);
            out.emplace_back(axis.get());
            m_auxAxes.emplace_back(axis.get());
            continue;
        }
        // With split curves one piece is made per curve, and the pieces do the drawing in place of
        // the whole axis. Three split curves add four nodes for the item: three pieces and then
        // the axis.
        std::vector<vgx::CRefPtr<AuxAxisCommon>> made;
        for (const CurvePtr &c : *m_splitCurves) {
            vgx::CRefPtr<AuxAxisCommon> piece;
            int priority = -3;
            // Pieces of three-point arcs, centre arcs and circles carry no label and mode 0. A
            // circle cut up is no longer a full circle, so its pieces use the centre arc class.
            if (code == 5) {
                piece = new PXMPoint3ArcAuxAxis(this, c, m_settings, std::wstring(), 0);
            } else if (code == 6 || code == 7) {
                piece = new PXMCenStartEndArcAuxAxis(this, c, m_settings, std::wstring(), 0);
            } else {
                // For the other codes the shape of the piece decides, not the code: arcs and
                // straight parts need different classes. These pieces take over the label and its
                // style, and priority -1 instead of -3.
                if (dynamic_cast<const vgx::CArc2d *>(c.get())) {
                    piece = new PXMCenStartEndArcAuxAxis(this, c, m_settings, label, labelStyle);
                    piece->SetRefInfo(refInfo);
                } else {
                    piece = new PXMP2PAuxAxis(this, c, m_settings, label, labelStyle);
                }
                priority = -1;
            }
            finish(piece.get(), priority, true);
            made.push_back(piece);
        }
        // The whole axis goes last and does not pass through finish, so its BuildVisual is not run
        // here. It stays in the lists so that BuildAuxDimensions can still build a dimension from
        // its type.
        made.push_back(axis);
        for (const auto &a : made) {
            out.emplace_back(a.get());
            m_auxAxes.emplace_back(a.get());
        }
    }
    return 0;
}

// Lets each axis build its own dimension, chosen by its type; the list passed in is not filled.
// The return value counts all axes given, including those skipped.
int PXMDirAuxAxisNet::BuildAuxDimensions(DimDecList &, const std::vector<PXMAuxAxis *> &axes)
{
    const vgx::CRefPtr<vgx::CStateSet> s = getLineStateSet(getAlwaysOnTopFlag() != 0);
    for (PXMAuxAxis *a : axes) {
        const int code = a->GetAuxType();
        const bool ref = code == 1 || code == 2 || code == 4 || code == 5 || code == 8 || code == 12;
        const bool aligned = code == 9 || code == 11;
        // Types 0, 3, 6 and 7 are in neither group and keep the priority and state set they have.
        if (!ref && !aligned) continue;
        a->SetPriority(-3);
        a->SetNodeStateSet(s.get());
        if (ref) a->BuildRefDimension();
        else a->BuildAlignedDimension();
    }
    return int(axes.size());
}

// The axes are attached to the owner before their dimensions are built. CreateAuxAxes appends to
// m_auxAxes, so a second Build without ClearNodes would leave the old axes in place and add
// another set.
void PXMDirAuxAxisNet::Build()
{
    std::vector<vgx::CRefPtr<vgx::CSceneNode>> list;
    CreateAuxAxes(list);
    // Room for the existing children plus the new ones, so that the additions need not grow the
    // list one by one.
    m_owner->ReserveChildren(m_owner->NumChildren() + int(list.size()));
    for (const auto &n : list) m_owner->AddChild(n.get());
    std::vector<PXMAuxAxis *> axes;
    // The cast relies on m_auxAxes being filled by CreateAuxAxes alone, which puts nothing but
    // AuxAxisCommon objects in it.
    for (const auto &a : m_auxAxes) axes.push_back(static_cast<PXMAuxAxis *>(a.get()));
    BuildAuxDimensions(m_dims, axes);
}

void PXMDirAuxAxisNet::SetAlwaysOnTop(bool onTop)
{
    const vgx::CRefPtr<vgx::CStateSet> s = getLineStateSet(onTop);
    // One state set is shared by all nodes; ApplyStateSet carries it down to the visuals inside
    // each axis.
    for (const auto &a : m_auxAxes) ApplyStateSet(a.get(), s.get());
    for (const auto &d : m_dims) ApplyStateSet(d.get(), s.get());
}

void PXMDirAuxAxisNet::CollectTexts(std::vector<AxisTextItem> &labels, std::vector<AxisTextItem> &dimTexts)
{
    CollectLabelTexts(m_auxAxes, labels);
    CollectDimTexts(m_dims, dimTexts);
}

PXMAxisLineDec *PXMDirAuxAxisNet::GetLineDec(int index) const
{
    // The sign is tested before the conversion to size_t, which would turn -1 into a huge index.
    return index < 0 || size_t(index) >= m_auxAxes.size() ? nullptr : m_auxAxes[size_t(index)].get();
}

void PXMDirAuxAxisNet::ClearNodes()
{
    // Nodes leave the owner while the list still holds them, so the pointers stay valid; clearing
    // the list then drops these references.
    for (const auto &a : m_auxAxes) m_owner->RemoveChild(a.get());
    m_auxAxes.clear();
    for (const auto &d : m_dims) m_owner->RemoveChild(d.get());
    m_dims.clear();
}
