/*
 * Draws a whole grid net from four entry groups as one line node plus labels and dimension texts.
 * BuildRenderables first merges the groups in pairs by accumulated spacing, collecting line points
 * and label records per side. It then walks each side's records to make end labels and dimension
 * rows, which use the same point array. Build and UpdateDisplay set elevation or sizes beforehand,
 * since the rebuild reads them from the settings.
 */
#include "PXMQLMAxisNet.h"

#include "AxisRenderStates.h"
#include "PXMAxisLabel.h"
#include "PXMDimText.h"
#include "QLMAxisFunctions.h"

#include <vgx/CPrimitiveRenderable.h>
#include <vgx/CVisualNode.h>

#include <algorithm>
#include <cmath>

using namespace ZYVAxisNet;

vgx::CMatrix4f narrowMatrix(const std::array<double, 16> &m)
{
    vgx::CMatrix4f f;
    for (int i = 0; i < 16; ++i) f[i] = float(m[size_t(i)]);
    return f;
}

vgx::CRefPtr<vgx::CVisualNode> makeQLMLineNode(std::vector<vgx::CVec3f> points, std::vector<vgx::CColor> colours,
                                               uint64_t objId)
{
    vgx::CRefPtr<vgx::CPrimitiveRenderable> r(new vgx::CPrimitiveRenderable);
    // A line list takes points two by two, one pair per segment, and each point needs its own
    // colour, so both arrays must have equal length.
    r->SetVertexArray(std::move(points), false);
    r->SetColorArray(std::move(colours));
    r->SetPrimitiveType(vgx::PRIM_LINES);
    vgx::CRefPtr<vgx::CStateSet> states(new vgx::CStateSet);
    states->SetLightingEnabled(false);
    r->SetStateSet(states.get());
    vgx::CRefPtr<vgx::CVisualNode> node(new vgx::CVisualNode);
    node->Tag().SetObjID(objId);
    node->AddRenderable(r.get());
    return node;
}

int PXMQLMAxisNet::Build()
{
    m_settings.SetElevation(0);
    BuildRenderables();
    return 0;
}

void PXMQLMAxisNet::UpdateDisplay(double, double, double)
{
    m_settings.SetTextHeight(getDisplayScale() * 450);
    m_settings.SetCircleRadius(getDisplayScale() * 500);
    BuildRenderables();
}

void PXMQLMAxisNet::SetAlwaysOnTop(bool on)
{
    // Reaches only the children that exist now; a rebuild replaces them with new nodes.
    const vgx::CRefPtr<vgx::CStateSet> s = getLineStateSet(on);
    for (int i = 0; i < NumChildren(); ++i) {
        GetChild(i)->SetPriority(-3);
        GetChild(i)->SetNodeStateSet(s.get());
    }
}

namespace {
// One label waiting to be placed. The level also decides in how many dimension rows the line takes
// part, and records must stay in line order because rows join neighbours.
struct LabelRecord {
    CurvePtr curve;
    QString name;
    int level = 0;
    bool atEnd = false;
    int sense = 1;
};
} // namespace

void PXMQLMAxisNet::BuildRenderables()
{
    Clear();
    vgx::CColor c = m_settings.GetAxisColor();
    c.a = 255;
    std::vector<vgx::CVec3f> points;
    std::vector<vgx::CColor> colours;
    std::array<std::vector<LabelRecord>, 4> labels;
    std::array<int, 4> maxLevel{0, 0, 0, 0};
    const bool oneFlag = m_record->qlmBodyFlags[0] != m_record->qlmBodyFlags[1];

    // Gives the sense handed to the pair dimensions: 0 for net kind 1 and for sides 2 and 3,
    // otherwise -1 when the two body flags differ and 1 when they agree.
    auto senseOf = [&](int side) {
        if (m_record->netKind == 1 || side >= 2) return 0;
        return oneFlag ? -1 : 1;
    };
    auto addLabel = [&](int side, const QLMGroupEntry &e, int level) {
        labels[size_t(side)].push_back({e.curve, e.name, level, side == 1 || side == 3, senseOf(side)});
        maxLevel[size_t(side)] = std::max(maxLevel[size_t(side)], level);
    };

    // Pass 0 merges groups 0 and 1, pass 1 merges groups 2 and 3. Start labels go to side 2 * pass
    // and end labels to the side after it.
    for (int pass = 0; pass < 2; ++pass) {
        const auto &A = m_record->qlmGroups[size_t(2 * pass)];
        const auto &B = m_record->qlmGroups[size_t(2 * pass + 1)];
        size_t ia = 0, ib = 0;
        double pa = 0, pb = 0;
        // Spacings add up to positions, and equal positions become one line. A with 0, 3000, 3000
        // and B with 0, 6000 yield lines at 0 (both), 3000 (A only) and 6000 (both).
        while (ia < A.size() || ib < B.size()) {
            // The 0 for a used-up group is never compared, because the branches below test for
            // that case first.
            const double a = ia < A.size() ? pa + A[ia].spacing : 0;
            const double b = ib < B.size() ? pb + B[ib].spacing : 0;
            bool takeA, takeB;
            if (ia >= A.size()) {
                takeA = false;
                takeB = true;
            } else if (ib >= B.size()) {
                takeA = true;
                takeB = false;
            } else {
                // The tolerance absorbs rounding in the sums. At least one side is taken on every
                // turn, so the loop advances.
                const double t = vgx::g_DistEpsilon != 0 ? vgx::g_DistEpsilon : std::max(1e-12, std::abs(a) * 1e-12);
                takeA = !(b < a - t);
                takeB = !(a < b - t);
            }
            // For a shared position A's curve and name are used, and B's curve is not drawn a
            // second time.
            const QLMGroupEntry &e = takeA ? A[ia] : B[ib];
            MeshCurvesToPoints(points, e.curve.get(), e.moreCurves, 0);
            colours.resize(points.size(), c);
            // The start label prefers A's level and the end label B's; the other group is asked
            // only if the preferred one is absent here or lacks the flag bit. Level 0 means no
            // label.
            int start = 0;
            if (takeA && (A[ia].labelFlags & 1)) start = A[ia].dimLevel;
            else if (takeB && (B[ib].labelFlags & 1)) start = B[ib].dimLevel;
            if (start > 0) addLabel(2 * pass, e, start);
            int end = 0;
            if (takeB && (B[ib].labelFlags & 2)) end = B[ib].dimLevel;
            else if (takeA && (A[ia].labelFlags & 2)) end = A[ia].dimLevel;
            if (end > 0) addLabel(2 * pass + 1, e, end);
            // Only a consumed group moves on; the other keeps its position for the next
            // comparison.
            if (takeA) pa = a, ++ia;
            if (takeB) pb = b, ++ib;
        }
    }

    for (size_t s = 0; s < 4; ++s) {
        auto &recs = labels[s];
        if (recs.empty()) continue;
        maxLevel[s] = recs.front().level;
        for (const auto &r : recs)
            if (auto label = MakeCurveEndLabel(r.curve, r.atEnd, r.name.toStdWString(), 0, &m_settings))
                AddChild(label.get());
        // Row i joins successive records of level i or higher, and is skipped if no record has
        // exactly level i. Levels 2, 1, 2 give two dimensions in row 1 and a single one from first
        // to third in row 2.
        for (int i = 1; i <= maxLevel[s]; ++i) {
            if (std::none_of(recs.begin(), recs.end(), [i](const LabelRecord &r) { return r.level == i; })) continue;
            const LabelRecord *prev = nullptr;
            for (const auto &r : recs) {
                if (r.level < i) continue;
                if (prev)
                    if (auto text = MakeCurvePairDimension(points, r.curve, prev->curve, r.atEnd, r.sense, i, 0,
                                                           &m_settings))
                        AddChild(text.get());
                prev = &r;
            }
        }
    }
    // Points added by the dimension rows become green; the lines before them keep the axis colour.
    colours.resize(points.size(), vgx::CColor(0, 128, 0, 255));
    AddChild(makeQLMLineNode(std::move(points), std::move(colours), Tag().GetObjID()).get());
    SetTransform(narrowMatrix(m_record->transform));
}
