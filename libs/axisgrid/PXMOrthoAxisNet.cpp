/*
 * Builds a rectangular axis net from its record: curves for four sides, then a direction net per
 * side that turns them into decorations and dimensions. Sides 0 and 1 hold the bay lines and sides
 * 2 and 3 the depth lines; within each couple the sides are partners. Build computes ranges,
 * curves, segments, names and label modes first, since the direction nets hold pointers to these
 * members. It then links partner lines, attaches them and builds the dimensions last.
 * UpdateDisplay repeats just the second half with new sizes.
 */
#include "PXMOrthoAxisNet.h"

#include "AxisRenderStates.h"
#include "PXMAxisDimDec.h"
#include "PXMAxisLineDec.h"
#include "PXMSkjDirAxisNet.h"
#include "PXMXkjDirAxisNet.h"
#include "PXMYjsDirAxisNet.h"
#include "PXMZjsDirAxisNet.h"

#include <vgx/CLine2d.h>

#include <cmath>

using namespace ZYVAxisNet;

namespace {
// Compared with a squared distance, so the points may lie about 2.2e-16 apart: in effect they must
// be equal.
constexpr double kCoincident = 4.930380657631324e-32;

// Sum of the first n spacings, which is the offset of line n. For 3000 and 4000, n = 0, 1, 2 gives
// 0, 3000, 7000; a larger n stays at 7000.
double sum(const std::vector<double> &v, size_t n)
{
    double s = 0;
    for (size_t i = 0; i < n && i < v.size(); ++i) s += v[i];
    return s;
}

bool near(const vgx::CVec2d &a, const vgx::CVec2d &b)
{
    const double dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy <= kCoincident;
}

// One shared end is enough, start with start or end with end. A null curve coincides with nothing.
bool coincide(const CurvePtr &a, const CurvePtr &b)
{
    return a && b && (near(a->StartPoint(), b->StartPoint()) || near(a->EndPoint(), b->EndPoint()));
}
} // namespace

PXMOrthoAxisNet::PXMOrthoAxisNet(AxisEdoInfo *record) : PXMAxisNet(record), m_record(record)
{
    m_settings.SetTextAngle(record->rotation);
}

PXMOrthoAxisNet::~PXMOrthoAxisNet() = default;

// The record's origin relative to the insert point; the curves are laid out from here.
vgx::CVec2d PXMOrthoAxisNet::centre() const
{
    vgx::CVec2d ip;
    GetInsertPoint(ip);
    return vgx::CVec2d(m_record->originX - ip.x, m_record->originY - ip.y);
}

// Each family of lines is as long as the other family is wide, so the bay range is the sum of the
// depth spacings and the reverse. If the preferred side (2 or 1) has no spacings, its partner is
// used. The result is the number of bay spacings.
int PXMOrthoAxisNet::ComputeRanges(AxisEdoInfo *r)
{
    const auto &s = r->sides;
    const std::vector<double> &depth = !s[2].spacings.empty() ? s[2].spacings : s[3].spacings;
    const std::vector<double> &bay = !s[1].spacings.empty() ? s[1].spacings : s[0].spacings;
    m_bayRange = vgx::CVec2d(0, sum(depth, depth.size()));
    m_depthRange = vgx::CVec2d(0, sum(bay, bay.size()));
    return int(bay.size());
}

void PXMOrthoAxisNet::layLines(const vgx::CVec2d &bayStep, const vgx::CVec2d &bayDir, const vgx::CVec2d &depthStep,
                               const vgx::CVec2d &depthDir)
{
    const vgx::CVec2d c = centre();
    for (int s = 0; s < 4; ++s) {
        const bool bay = s < 2;
        const SideAxes &side = m_record->sides[size_t(s)];
        // The labels decide how many lines a side gets, the spacings only where they lie. Three
        // labels with spacings 3000 and 4000 give lines at 0, 3000 and 7000; a fourth label would
        // put another line at 7000.
        for (size_t j = 0; j < side.labels.size(); ++j) {
            const double b = sum(side.spacings, j);
            const vgx::CVec2d step = bay ? bayStep : depthStep;
            const vgx::CVec2d start(c.x + b * step.x, c.y + b * step.y);
            // Appends without clearing, so laying the lines twice would double them.
            m_curves[size_t(s)].emplace_back(
                new vgx::CLine2d(start, bay ? bayDir : depthDir, bay ? m_bayRange : m_depthRange));
        }
    }
}

int PXMOrthoAxisNet::CreateAxisCurves(AxisEdoInfo *)
{
    const double th = m_record->rotation;
    const vgx::CVec2d x(std::cos(th), std::sin(th)), y(-std::sin(th), std::cos(th));
    layLines(x, y, y, x);
    size_t n = 0;
    for (const auto &c : m_curves) n += c.size();
    return int(n);
}

int PXMOrthoAxisNet::CreateLineSegments(AxisEdoInfo *r)
{
    // The callback supplies the curve type for a segment: here a straight line between the two
    // points, whatever the first argument says.
    MakeSegmentMaps(*r, centre(), vgx::CVec2d(r->originX, r->originY),
                    [](int, const vgx::CVec2d &p, const vgx::CVec2d &q) -> CurvePtr { return new vgx::CLine2d(p, q); },
                    m_segmentMaps);
    return 4;
}

int PXMOrthoAxisNet::PrepareExtra(AxisEdoInfo *) { return 0; }

int PXMOrthoAxisNet::CopyNames(AxisEdoInfo *r)
{
    CopySideNames(*r, m_names);
    return 0;
}

// Hands out the record's label mode pairs in line order, over sides 0 and 1 and then 2 and 3.
// Coincident lines of partner sides share one pair. It compares the curves, so they must exist
// already, and it overwrites modes copied from the sides. Example: three lines on each of sides 0
// and 1, two of them coincident, use pairs 0 to 2 for side 0 and pair 3 for the odd line of side
// 1; side 2 starts with pair 4.
void PXMOrthoAxisNet::assignLabelModes()
{
    const auto &pairs = m_record->labelModePairs;
    size_t next = 0;
    auto take = [&](int side, size_t line) {
        if (next < pairs.size() && line < m_labelModes[size_t(side)].size())
            m_labelModes[size_t(side)][line] = pairs[next].second;
        // Advances even if nothing was written, because each line uses up its pair whether or not
        // it has a mode entry; otherwise all later lines would shift.
        ++next;
    };
    for (int first : {0, 2}) {
        const int second = first + 1;
        const auto &a = m_curves[size_t(first)], &b = m_curves[size_t(second)];
        // Only one side of the couple has lines, so there is nothing to match and they take pairs
        // in order.
        if (a.empty() != b.empty()) {
            const int side = a.empty() ? second : first;
            for (size_t j = 0; j < m_curves[size_t(side)].size(); ++j) take(side, j);
            continue;
        }
        std::vector<bool> matched(b.size(), false);
        for (size_t i = 0; i < a.size(); ++i) {
            take(first, i);
            for (size_t j = 0; j < b.size(); ++j) {
                if (!coincide(a[i], b[j])) continue;
                // The copy needs an entry on both sides; the line counts as matched even without
                // one, so it will not take a pair of its own below.
                if (i < m_labelModes[size_t(first)].size() && j < m_labelModes[size_t(second)].size())
                    m_labelModes[size_t(second)][j] = m_labelModes[size_t(first)][i];
                matched[j] = true;
                break;
            }
        }
        for (size_t j = 0; j < b.size(); ++j)
            if (!matched[j]) take(second, j);
    }
}

void PXMOrthoAxisNet::makeDirNet(int side)
{
    const size_t s = size_t(side);
    // A side without labels has no direction net, so m_dirNets may hold null and its users must
    // test for it.
    if (m_record->sides[s].labels.empty()) return;
    PXMAxisNet *self = this;
    switch (side) {
    case 0: m_dirNets[s].reset(new PXMSkjDirAxisNet(self, &m_curves[s], &m_names[s], &m_labelModes[s], m_record, &m_settings, &m_segmentMaps)); break;
    case 1: m_dirNets[s].reset(new PXMXkjDirAxisNet(self, &m_curves[s], &m_names[s], &m_labelModes[s], m_record, &m_settings, &m_segmentMaps)); break;
    case 2: m_dirNets[s].reset(new PXMZjsDirAxisNet(self, &m_curves[s], &m_names[s], &m_labelModes[s], m_record, &m_settings, &m_segmentMaps)); break;
    default: m_dirNets[s].reset(new PXMYjsDirAxisNet(self, &m_curves[s], &m_names[s], &m_labelModes[s], m_record, &m_settings, &m_segmentMaps)); break;
    }
    m_dirNets[s]->Build();
}

// Joins the lines that the pair maps name on both partner sides, in both directions.
// CreateEndDimensions reads the rows of the paired line, so the links must stand before end
// dimensions are built.
void PXMOrthoAxisNet::linkPairs()
{
    for (size_t k = 0; k < 2; ++k) {
        SideDirAxisNet *a = m_dirNets[2 * k].get(), *b = m_dirNets[2 * k + 1].get();
        if (!a || !b) continue;
        for (const auto &[i, j] : m_pairMaps[k]) {
            PXMAxisLineDec *da = a->GetLineDec(i), *db = b->GetLineDec(j);
            if (!da || !db) continue;
            da->SetPairedDec(db);
            db->SetPairedDec(da);
        }
    }
}

int PXMOrthoAxisNet::Build()
{
    m_settings.SetElevation(m_record->elevation);
    ComputeRanges(m_record);
    CreateAxisCurves(m_record);
    CreateLineSegments(m_record);
    PrepareExtra(m_record);
    // The sides' own modes are the starting values; assignLabelModes then replaces those for which
    // a pair exists.
    for (size_t s = 0; s < 4; ++s) m_labelModes[s] = m_record->sides[s].labelModes;
    CopyNames(m_record);
    assignLabelModes();
    for (int s = 0; s < 4; ++s) makeDirNet(s);
    linkPairs();
    // All four sides are built and linked by now, so attaching and dimensioning can rely on the
    // partner lines.
    for (const auto &d : m_dirNets)
        if (d) d->AttachLineDecs();
    for (int s : {0, 1, 3, 2})
        if (m_dirNets[size_t(s)]) m_dirNets[size_t(s)]->BuildDimensions();
    return 0;
}

// Rebuilds the decorations for the current display scale; the three arguments are ignored. Curves,
// names and label modes do not depend on the scale and are kept.
void PXMOrthoAxisNet::UpdateDisplay(double, double, double)
{
    const double s = getDisplayScale();
    ClearDisplay();
    // The sizes must be set before the direction nets build, which read them from m_settings. A
    // scale of 2 gives a text height of 900 and a circle radius of 1000.
    m_settings.SetTextHeight(s * 450);
    m_settings.SetCircleRadius(s * 500);
    for (const auto &d : m_dirNets)
        if (d) d->Build();
    // The decorations are new, so the links between partners have to be made again.
    linkPairs();
    for (const auto &d : m_dirNets)
        if (d) d->AttachLineDecs();
    for (const auto &d : m_dirNets)
        if (d) d->BuildDimensions();
}

PXMAxisLineDec *PXMOrthoAxisNet::FindPairedLineDec(PXMAxisLineDec *dec, double &distance) const
{
    const int32_t side = dec->GetDirSide();
    if (side < 0 || side > 3) return nullptr;
    // Flipping the lowest bit swaps 0 with 1 and 2 with 3, which gives the partner side. Any other
    // side was turned away above.
    const SideDirAxisNet *paired = m_dirNets[size_t(side ^ 1)].get();
    return paired ? paired->FindNextLineDec(dec, distance) : nullptr;
}

// Gathers the decorations labelled at one side, from its own net and its partner's, sorted along
// the net's direction. They are appended to out, and the result is the size of out, including what
// it held before; an invalid or empty side returns 0.
int PXMOrthoAxisNet::GetDirLineDecs(std::vector<PXMAxisLineDec *> &out, int side) const
{
    if (side < 0 || side > 3 || !m_dirNets[size_t(side)]) return 0;
    // Keyed by the start point's place along the net's own direction, so
    // that rotated nets keep all their lines.
    const double th = m_record->rotation;
    const bool bay = side < 2;
    const vgx::CVec2d dir = bay ? vgx::CVec2d(std::cos(th), std::sin(th)) : vgx::CVec2d(-std::sin(th), std::cos(th));
    std::map<double, PXMAxisLineDec *> byKey;
    auto gather = [&](int from, int bits) {
        const SideDirAxisNet *net = m_dirNets[size_t(from)].get();
        if (!net) return;
        for (const auto &dec : *net->GetLineDecs()) {
            // The bits pick the labelled end: a line is kept if its mode has at least one of them.
            if (!(dec->GetLabelMode() & bits)) continue;
            const CurvePtr c = dec->GetCurve();
            if (!c) continue;
            const vgx::CVec2d p = c->StartPoint();
            // The key is the projection on dir. emplace keeps the first entry for an equal key, so
            // where two lines start at the same place the one from the net gathered first, the
            // side's own, stays.
            byKey.emplace(p.x * dir.x + p.y * dir.y, dec.get());
        }
    };
    switch (side) {
    case 0: gather(0, 1); gather(1, 2); break;
    case 1: gather(1, 1); gather(0, 2); break;
    case 2: gather(2, 3); gather(3, 2); break;
    default: gather(3, 1); gather(2, 2); break;
    }
    for (const auto &[key, dec] : byKey) out.push_back(dec);
    return int(out.size());
}
