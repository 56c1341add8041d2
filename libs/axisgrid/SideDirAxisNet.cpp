/*
 * Makes and manages the axis lines and dimensions of one side of a net, with the side number
 * choosing the record data and the special cases. In the displayed path Build fills m_lineDecs,
 * AttachLineDecs adds them to the owner, and BuildDimensions measures between the lines the owner
 * reports. CreateLineDecs and CreateDimensions instead fill lists of the caller and leave the
 * members alone. ClearNodes takes lines and dimensions off the owner and empties both lists, which
 * the building steps only append to.
 */
#include "SideDirAxisNet.h"

#include "AxisRenderStates.h"
#include "PXMAxisDimDec.h"
#include "AxisTextSet.h"
#include "DimensionRequest.h"
#include "PXMAxisArcDec.h"
#include "PXMAxisDimLineDec.h"
#include "PXMAxisStraightLineDec.h"

#include <cmath>

using namespace ZYVAxisNet;

namespace {
// This is a limit for squared distances, so it is compared without taking a root.
constexpr double kCoincident = 4.930380657631324e-32;
}

SideDirAxisNet::SideDirAxisNet(int32_t side, PXMAxisNet *owner, const std::vector<CurvePtr> *curves,
                               const std::vector<std::wstring> *names, const std::vector<int32_t> *labelModes,
                               AxisEdoInfo *record, AxisDisplaySettings *settings, const SegmentMaps *segmentMaps)
    : m_side(side), m_record(record), m_settings(settings), m_curves(curves), m_names(names),
      m_labelModes(labelModes), m_segmentMaps(segmentMaps), m_owner(owner)
{
}

int32_t SideDirAxisNet::lineCount() const { return m_record->SideAxisCount(m_side); }

int32_t SideDirAxisNet::recordLevel(int i) const
{
    const auto &levels = m_record->sides[size_t(m_side)].levels;
    // An axis without a stored level counts as level 0.
    return size_t(i) < levels.size() ? levels[size_t(i)] : 0;
}

void SideDirAxisNet::Build()
{
    const int n = lineCount();
    for (int i = 0; i < n; ++i) {
        // A missing curve is passed on as null instead of skipping the axis, so each axis still
        // gets its decoration and index.
        CurvePtr curve = size_t(i) < m_curves->size() ? (*m_curves)[size_t(i)] : CurvePtr();
        std::vector<CurvePtr> segments;
        const SegmentMap &map = (*m_segmentMaps)[size_t(m_side)];
        if (auto it = map.find(i); it != map.end()) segments = it->second;
        const QString &label = m_record->sides[size_t(m_side)].labels[size_t(i)];
        vgx::CRefPtr<PXMAxisLineDec> dec;
        // Only the left side of a net of kind 2 has arcs. They prefer the name from m_names and
        // take the label mode from the record, while straight lines take the name from the record
        // and the mode from m_labelModes.
        if (m_side == SideLeft && m_record->netKind == 2) {
            dec = new PXMAxisArcDec(this, segments, curve, m_settings, recordLevel(i));
            dec->SetIndex(i);
            dec->SetName(size_t(i) < m_names->size() ? (*m_names)[size_t(i)] : label.toStdWString());
            dec->SetDirSide(SideLeft);
            const auto &modes = m_record->sides[SideLeft].labelModes;
            dec->SetLabelMode(size_t(i) < modes.size() ? modes[size_t(i)] : 0);
        } else {
            const int32_t mode = size_t(i) < m_labelModes->size() ? (*m_labelModes)[size_t(i)] : 0;
            dec = new PXMAxisStraightLineDec(this, segments, curve, m_settings, recordLevel(i), mode, m_side);
            dec->SetIndex(i);
            dec->SetName(label.toStdWString());
        }
        m_lineDecs.push_back(dec);
    }
}

void SideDirAxisNet::AttachLineDecs()
{
    // Room for the whole batch is reserved once, ahead of the single adds.
    m_owner->ReserveChildren(m_owner->NumChildren() + int(m_lineDecs.size()));
    for (const auto &dec : m_lineDecs) {
        dec->Build();
        m_owner->AddChild(dec.get());
    }
}

void SideDirAxisNet::BuildDimensions()
{
    std::vector<PXMAxisLineDec *> list;
    // The list comes from the owner, not from m_lineDecs, so the lines have to be in place before
    // this call. It may also hold lines of the opposite side, which the tests below allow for.
    m_owner->GetDirLineDecs(list, m_side);
    const bool oppositeEmpty = m_record->sides[size_t(opposite())].labels.empty();
    // Each line is paired with a later one, so the last starts no dimension: four lines give the
    // starts 0, 1 and 2.
    for (size_t i = 0; i + 1 < list.size(); ++i) {
        const int32_t m = list[i]->GetLabelMode();
        if (m & 1) CreateStartDimensions(m_dims, list, int(i));
        // Bit 2 asks for dimensions at the end, but counts only if the opposite side has no
        // labels: mode 3 gives both ends then, and otherwise just the start. A left line in the
        // right side's list gets end dimensions whatever its mode.
        if (((m & 2) && oppositeEmpty) || (m_side == SideRight && list[i]->GetDirSide() == SideLeft))
            CreateEndDimensions(m_dims, list, int(i));
    }
    m_owner->ReserveChildren(m_owner->NumChildren() + int(m_dims.size()));
    // The whole list is added, so a second run needs ClearNodes first or the earlier dimensions
    // would be added again.
    for (const auto &d : m_dims) m_owner->AddChild(d.get());
}

int SideDirAxisNet::CreateStartDimensions(DimDecList &out, const std::vector<PXMAxisLineDec *> &decs, int index)
{
    PXMAxisLineDec *line = decs[size_t(index)];
    const int32_t lineSide = line->GetDirSide();
    const int32_t mode = line->GetLabelMode();
    int32_t endMask = mode;
    // With bit 1 set, a line of the opposite side is measured at end 2 and one of this side at end
    // 1. Lines of other sides, or without bit 1, pass their mode on unchanged.
    if (mode & 1) {
        if (lineSide == opposite()) endMask = 2;
        else if (lineSide == m_side) endMask = 1;
    }
    int kind = 0, arcSense = 1;
    // Only the lower side can differ from kind 0 and sense 1: it measures its own lines as kind 1
    // in a net of type 2 and takes the sense from the record.
    if (m_side == SideLower) {
        kind = m_owner->GetNetType() == 2 && lineSide == SideLower ? 1 : 0;
        arcSense = GetClockWise();
    }
    // Levels start at 1, so a line with dimension level 0 gets none and one with level 2 is asked
    // twice. A null answer is left out.
    for (int level = 1; level <= line->GetDimLevel(); ++level) {
        DimensionRequest r;
        r.fromIndex = index;
        r.level = level;
        r.kind = kind;
        r.arcSense = arcSense;
        r.endMask = endMask;
        r.dirSide = lineSide;
        if (vgx::CRefPtr<PXMAxisDimDec> d = line->CreateDimension(decs, r)) out.push_back(d);
    }
    return 1;
}

bool SideDirAxisNet::HasDimension(PXMAxisLineDec *first, PXMAxisLineDec *second, int end, int) const
{
    if (m_dims.empty()) return false;
    bool endSeen = false;
    for (const auto &d : m_dims) endSeen = endSeen || d->GetEnd() == end;
    if (!endSeen) return false;
    // Only the two outer lines of the whole chain are compared, in either order. For dimensions
    // A-B, B-C and C-D, the pair A and D is found but A and B is not.
    PXMAxisLineDec *a = m_dims.front()->GetFirstLineDec();
    PXMAxisLineDec *b = m_dims.back()->GetSecondLineDec();
    return (a == first && b == second) || (a == second && b == first);
}

// Looks for the nearest line with the same label mode that does not lie behind this one. The
// squared distance is written only when a line is found, so the caller must test the result first.
PXMAxisLineDec *SideDirAxisNet::FindNextLineDec(PXMAxisLineDec *dec, double &squaredDistance) const
{
    const int32_t mode = dec->GetLabelMode();
    const CurvePtr own = dec->GetCurve();
    if (!own || !(mode & 3)) return nullptr;
    // When both bits are set, the start point is used; the candidates below are measured at the
    // same end.
    const vgx::CVec2d q = (mode & 1) ? own->StartPoint() : own->EndPoint();
    const double th = m_record->rotation;
    const bool bay = m_side == SideUpper || m_side == SideLower;
    // Bays advance along the turned x axis and depths along the turned y axis: rotation 0 gives
    // (1, 0) and (0, 1).
    const vgx::CVec2d dir = bay ? vgx::CVec2d(std::cos(th), std::sin(th)) : vgx::CVec2d(-std::sin(th), std::cos(th));
    double best = -1;
    PXMAxisLineDec *result = nullptr;
    for (const auto &c : m_lineDecs) {
        if (c->GetLabelMode() != mode) continue;
        const CurvePtr cc = c->GetCurve();
        if (!cc || cc.get() == own.get()) continue;
        const vgx::CVec2d p = (mode & 1) ? cc->StartPoint() : cc->EndPoint();
        const vgx::CVec2d v(p.x - q.x, p.y - q.y);
        const double d2 = v.x * v.x + v.y * v.y;
        // A negative dot product means the line lies behind. From 0 along x, with lines at -2000,
        // 3000 and 6000, the first is dropped and 3000 wins with 9000000.
        if (d2 <= kCoincident || v.x * dir.x + v.y * dir.y < 0) continue;
        if (best < 0 || d2 < best) {
            best = d2;
            result = c.get();
            squaredDistance = best;
        }
    }
    return result;
}

void SideDirAxisNet::CollectTexts(std::vector<AxisTextItem> &labels, std::vector<AxisTextItem> &dimTexts)
{
    CollectLabelTexts(m_lineDecs, labels);
    CollectDimTexts(m_dims, dimTexts);
}

void SideDirAxisNet::SetAlwaysOnTop(bool onTop)
{
    const vgx::CRefPtr<vgx::CStateSet> s = getLineStateSet(onTop);
    for (const auto &d : m_lineDecs) ApplyStateSet(d.get(), s.get());
    for (const auto &d : m_dims) ApplyStateSet(d.get(), s.get());
}

void SideDirAxisNet::ClearNodes()
{
    // Each node leaves the owner while the list still holds a reference to it, then the list lets
    // go.
    for (const auto &d : m_lineDecs) m_owner->RemoveChild(d.get());
    m_lineDecs.clear();
    for (const auto &d : m_dims) m_owner->RemoveChild(d.get());
    m_dims.clear();
}

// This only lists the decoration; it becomes a child of the owner in AttachLineDecs.
void SideDirAxisNet::AddLineDec(PXMAxisLineDec *dec) { m_lineDecs.emplace_back(dec); }

PXMAxisLineDec *SideDirAxisNet::GetLineDec(int index) const
{
    return index < 0 || size_t(index) >= m_lineDecs.size() ? nullptr : m_lineDecs[size_t(index)].get();
}

// Unlike GetLineDec, this does not test the index, so the caller must keep it within the list.
PXMAxisLineDec *SideDirAxisNet::LineDecAt(int index) const { return m_lineDecs[size_t(index)].get(); }

int SideDirAxisNet::GetClockWise() const
{
    if (m_side != SideLower) return 1;
    return int(propertyInt(m_record->Property(QStringLiteral("ClockWise"))));
}

// The decorations are built here and put into the caller's list, but not attached to the owner.
// Which class and label call an axis gets depends on the side and the kind of net.
int SideDirAxisNet::CreateLineDecs(LineDecList &out)
{
    const int kind = m_record->netKind;
    const int n = lineCount();
    for (int i = 0; i < n; ++i) {
        const CurvePtr curve = size_t(i) < m_curves->size() ? (*m_curves)[size_t(i)] : CurvePtr();
        const int32_t mode = size_t(i) < m_labelModes->size() ? (*m_labelModes)[size_t(i)] : 0;
        const std::wstring name = size_t(i) < m_names->size() ? (*m_names)[size_t(i)] : std::wstring();
        const int32_t level = recordLevel(i);
        vgx::CRefPtr<PXMAxisLineDec> dec;
        const bool setIndex = m_side != SideUpper && m_side != SideRight;
        // The right side comes first because it takes plain straight lines for every kind of net
        // and needs no axis entry.
        if (m_side == SideRight) {
            dec = new PXMAxisStraightLineDec(this, curve, m_settings, mode, level, false, SideRight);
        } else if (kind == 0 || (kind == 2 && m_side != SideUpper)) {
            const AxisEntry *entry = m_record->GetAxisEntry(m_side, i);
            // An axis without an entry is left out, so places in the output can differ from axis
            // numbers; SetIndex keeps the number where it is set.
            if (!entry) continue;
            // An entry with points is drawn from its segments instead of the full line; if the map
            // has none for it, an empty list is passed.
            const bool noLine = !entry->points.empty();
            if (kind == 2 && m_side == SideLeft) {
                dec = new PXMAxisArcDec(this, curve, m_settings, mode, level, noLine);
                dec->SetDirSide(SideLeft);
            } else {
                dec = new PXMAxisStraightLineDec(this, curve, m_settings, mode, level, noLine, m_side);
            }
            if (setIndex) dec->SetIndex(i);
            if (noLine) {
                const SegmentMap &map = (*m_segmentMaps)[size_t(m_side)];
                auto it = map.find(i);
                dec->BuildSegmentsWithLabel(name, it == map.end() ? std::vector<CurvePtr>() : it->second);
            } else {
                dec->BuildWithLabel(name);
            }
            out.push_back(dec);
            continue;
        } else if (kind == 1) {
            // In a net of kind 1 the lower side shows no line, and only the left side passes its
            // side number on.
            const bool noLine = m_side == SideLower;
            const int32_t side = m_side == SideLeft ? SideLeft : SideNone;
            dec = new PXMAxisStraightLineDec(this, curve, m_settings, mode, level, noLine, side);
        } else {
            // The upper side of kind 2 and all kinds other than 0, 1 and 2 end here without a
            // decoration.
            continue;
        }
        if (setIndex) dec->SetIndex(i);
        dec->BuildWithLabel(name);
        out.push_back(dec);
    }
    // The result counts the whole list, including what the caller had in it before.
    return int(out.size());
}

int SideDirAxisNet::CreateDimensions(DimDecList &out, const std::vector<PXMAxisLineDec *> &decs)
{
    for (size_t i = 0; i + 1 < decs.size(); ++i) {
        const int32_t mode = size_t(i) < m_labelModes->size() ? (*m_labelModes)[i] : 0;
        // A line with mode 0 starts no dimension, but it can still be the second line of the pair
        // before it.
        if (!mode) continue;
        vgx::CRefPtr<PXMAxisDimLineDec> d(new PXMAxisDimLineDec(m_settings, mode));
        d->BuildFromCurves(decs[i]->GetCurve(), decs[i + 1]->GetCurve(), 1, 0, mode, 4);
        out.push_back(d);
    }
    const auto &levels = m_record->sides[size_t(m_side)].levels;
    const size_t m = levels.size();
    if (m > 1 && !decs.empty() && levels.front() == levels.back() && m - 1 < decs.size()) {
        const int32_t mode = m_labelModes->empty() ? 0 : m_labelModes->front();
        vgx::CRefPtr<PXMAxisDimLineDec> d(new PXMAxisDimLineDec(m_settings, mode));
        d->BuildFromCurves(decs[0]->GetCurve(), decs[m - 1]->GetCurve(), 2, 0, mode, 4);
        out.push_back(d);
    }
    return int(out.size());
}
