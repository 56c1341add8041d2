/*
 * Gives direction nets their neutral defaults and the steps they share. Most virtual calls do
 * nothing or return null, so a derived net overrides just what it supports. The two dimension
 * builders turn one line and its rows into DimensionRequest records and keep whatever the line
 * makes of them. The static helpers walk decoration trees, either to spread a state set or to
 * gather texts with their positions.
 */
#include "PXMDirAxisNet.h"

#include "AxisTextSet.h"
#include "DimensionRequest.h"
#include "PXMAxisDimDec.h"
#include "PXMAxisLabel.h"
#include "PXMAxisLineDec.h"
#include "PXMAxisNet.h"
#include "PXMDimText.h"

#include <vgx/CGroupNode.h>

PXMDirAxisNet::~PXMDirAxisNet() = default;

int PXMDirAxisNet::CreateAuxAxes(std::vector<vgx::CRefPtr<vgx::CSceneNode>> &) { return 0; }
int PXMDirAxisNet::BuildAuxDimensions(DimDecList &, const std::vector<PXMAuxAxis *> &) { return 0; }
void PXMDirAxisNet::Build() {}
void PXMDirAxisNet::BuildDimensions() {}
void PXMDirAxisNet::AttachLineDecs() {}
void PXMDirAxisNet::SetAlwaysOnTop(bool) {}
void PXMDirAxisNet::CollectTexts(std::vector<AxisTextItem> &, std::vector<AxisTextItem> &) {}
PXMAxisNet *PXMDirAxisNet::GetOwnerNet() const { return nullptr; }
void PXMDirAxisNet::AddLineDec(PXMAxisLineDec *) {}
PXMAxisLineDec *PXMDirAxisNet::GetLineDec(int) const { return nullptr; }
void PXMDirAxisNet::ClearNodes() {}
const LineDecList *PXMDirAxisNet::GetLineDecs() const { return nullptr; }
AxisDisplaySettings *PXMDirAxisNet::GetStyle() const { return nullptr; }
PXMAxisLineDec *PXMDirAxisNet::FindNextLineDec(PXMAxisLineDec *, double &) const { return nullptr; }
PXMAxisLineDec *PXMDirAxisNet::LineDecAt(int) const { return nullptr; }
// Outside the range 0 to 3 of the orthogonal sides, so a net that keeps this default matches none
// of them in CreateEndDimensions.
int32_t PXMDirAxisNet::GetDirSide() const { return 5; }
int PXMDirAxisNet::GetClockWise() const { return 1; }

// Asks the line at index for one start dimension per row, from level 1 up to its dimension level.
// A level of 0 asks for none, and the result is 1 either way. The index must lie within decs; it
// is not tested.
int PXMDirAxisNet::CreateStartDimensions(DimDecList &out, const std::vector<PXMAxisLineDec *> &decs, int index)
{
    PXMAxisLineDec *line = decs[size_t(index)];
    for (int level = 1; level <= line->GetDimLevel(); ++level) {
        DimensionRequest r;
        r.fromIndex = index;
        r.level = level;
        r.kind = 0;
        r.arcSense = 1;
        r.endMask = 1;
        r.dirSide = line->GetDirSide();
        // A null result means that the line has no dimension at this level; it is left out and the
        // next level is still tried.
        if (vgx::CRefPtr<PXMAxisDimDec> d = line->CreateDimension(decs, r)) out.push_back(d);
    }
    return 1;
}

// The counterpart for the line's other end: end mask 2, with arc sense, kind and origin taken from
// this net and its owner. As with the start, index is not tested and the result is 1.
int PXMDirAxisNet::CreateEndDimensions(DimDecList &out, const std::vector<PXMAxisLineDec *> &decs, int index)
{
    const int arcSense = GetClockWise();
    PXMAxisLineDec *line = decs[size_t(index)];
    const int32_t lineSide = line->GetDirSide();
    // A line of another side counts its partner's rows; without a partner
    // its own rows (never its place in the list).
    int rows = line->GetDimLevel();
    // Example: a line of side 1 handled by a net of side 0, with 1 row of its own and a partner
    // with 3, asks for levels 1 to 3.
    if (lineSide != GetDirSide() && line->GetPairedDec()) rows = line->GetPairedDec()->GetDimLevel();
    PXMAxisNet *owner = GetOwnerNet();
    // Kind 1 needs all three: an owner, net type 2 and a line of side 1. Everything else is kind
    // 0.
    const int kind = owner && owner->GetNetType() == 2 && lineSide == 1 ? 1 : 0;
    // Without an owner the origin stays at zero.
    double ox = 0, oy = 0, oz = 0;
    if (owner) owner->GetOrigin(ox, oy, oz);
    for (int level = 1; level <= rows; ++level) {
        DimensionRequest r;
        r.fromIndex = index;
        r.level = level;
        r.kind = kind;
        r.arcSense = arcSense;
        r.endMask = 2;
        r.dirSide = lineSide;
        r.originX = ox;
        r.originY = oy;
        r.originZ = oz;
        if (vgx::CRefPtr<PXMAxisDimDec> d = line->CreateDimension(decs, r)) out.push_back(d);
    }
    return 1;
}

// Recurses through nested groups down to the leaves. The groups keep their own state set, and a
// null node is ignored.
void PXMDirAxisNet::ApplyStateSet(vgx::CSceneNode *node, vgx::CStateSet *states)
{
    if (auto *g = dynamic_cast<vgx::CGroupNode *>(node)) {
        for (int i = 0; i < g->NumChildren(); ++i) ApplyStateSet(g->GetChild(i), states);
        return;
    }
    if (node) node->SetNodeStateSet(states);
}

void PXMDirAxisNet::CollectLabelTexts(const LineDecList &decs, std::vector<AxisTextItem> &labels)
{
    for (const auto &dec : decs) {
        for (int i = 0; i < dec->NumChildren(); ++i) {
            // The children of a decoration are of mixed types; the cast picks out the labels.
            const auto *label = dynamic_cast<const PXMAxisLabel *>(dec->GetChild(i));
            if (!label) continue;
            const vgx::CVec3d &a = label->GetAnchor();
            labels.push_back({label->GetText(), float(a.x), float(a.y), float(a.z)});
        }
    }
}

void PXMDirAxisNet::CollectDimTexts(const DimDecList &dims, std::vector<AxisTextItem> &dimTexts)
{
    for (const auto &dim : dims) {
        for (int i = 0; i < dim->NumChildren(); ++i) {
            const auto *text = dynamic_cast<const PXMDimText *>(dim->GetChild(i));
            // A text counts only if it carries the tag id of its dimension. SetText gives texts
            // the id 10000, so a dimension tagged otherwise yields none of them unless they were
            // tagged again afterwards.
            if (!text || text->Tag().GetObjID() != dim->Tag().GetObjID()) continue;
            const vgx::CVec3d &p = text->GetPosition();
            dimTexts.push_back({text->GetText(), float(p.x), float(p.y), float(p.z)});
        }
    }
}
