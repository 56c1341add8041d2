/*
 * Builds an arc net from its record: radial lines for sides 0 and 1, arcs for sides 2 and 3, all
 * about one centre. Build computes the ranges, then the curves, segment maps, names and label
 * modes, and last the direction nets of sides 1 and 2, which receive pointers to those members.
 * UpdateDisplay rescales the text and circle settings and runs the direction nets again, leaving
 * the curves as they are.
 */
#include "PXMArcAxisNet.h"

#include "AxisRenderStates.h"
#include "PXMAxisDimDec.h"
#include "PXMAxisLineDec.h"
#include "PXMXkjDirAxisNet.h"
#include "PXMZjsDirAxisNet.h"

#include <vgx/CArc2d.h>
#include <vgx/CLine2d.h>

#include <cmath>

using namespace ZYVAxisNet;

namespace {
constexpr double kDegree = 0.017453292519943295;

// Adds the first n spacings, which is the offset of axis n: {30, 30, 45} gives 0 for n = 0 and 60
// for n = 2. An n past the end gives the full total.
double sum(const std::vector<double> &v, size_t n)
{
    double s = 0;
    for (size_t i = 0; i < n && i < v.size(); ++i) s += v[i];
    return s;
}
} // namespace

PXMArcAxisNet::PXMArcAxisNet(AxisEdoInfo *record)
    : PXMAxisNet(record), m_record(record), m_startRadius(propertyReal(record->PropertyAt(QStringLiteral("StartRadius")))),
      m_clockWise(propertyInt(record->PropertyAt(QStringLiteral("ClockWise"))) != 0),
      m_insertPoint(propertyReal(record->PropertyAt(QStringLiteral("IPX"))),
                    propertyReal(record->PropertyAt(QStringLiteral("IPY")))),
      m_origin(record->originX, record->originY)
{
    m_settings.SetTextAngle(record->rotation);
    m_settings.SetElevation(record->elevation);
}

PXMArcAxisNet::~PXMArcAxisNet() = default;

vgx::CVec2d PXMArcAxisNet::centre() const
{
    return vgx::CVec2d(m_origin.x - m_insertPoint.x, m_origin.y - m_insertPoint.y);
}

int PXMArcAxisNet::ComputeRanges(AxisEdoInfo *r)
{
    // Side 2 gives the radial depth and side 1 the swept angle in degrees, both counted from 0. A
    // side without spacings leaves its range unchanged.
    if (!r->sides[2].spacings.empty()) m_radialRange = vgx::CVec2d(0, sum(r->sides[2].spacings, r->sides[2].spacings.size()));
    if (!r->sides[1].spacings.empty()) m_angularRange = vgx::CVec2d(0, sum(r->sides[1].spacings, r->sides[1].spacings.size()));
    return 0;
}

int PXMArcAxisNet::CreateAxisCurves(AxisEdoInfo *r)
{
    const vgx::CVec2d c = centre();
    const double th = r->rotation;
    // Keeps the comparison with zero below working when the global tolerance is 0.
    const double eps = vgx::g_DistEpsilon != 0 ? vgx::g_DistEpsilon : 1e-12;
    for (int s = 0; s < 4; ++s) {
        const SideAxes &side = r->sides[size_t(s)];
        for (size_t j = 0; j < side.labels.size(); ++j) {
            // The loop runs over labels, not spacings, since n spacings separate n + 1 axes. The
            // first axis lies at offset 0.
            const double b = sum(side.spacings, j);
            if (s < 2) {
                double phi = b * kDegree;
                // Angles grow counter-clockwise, so a clockwise net subtracts them from the
                // rotation: an offset of 60 degrees lies at th - 60 degrees.
                if (m_clockWise) phi = -phi;
                const vgx::CVec2d d(std::cos(th + phi), std::sin(th + phi));
                // The line begins on the start-radius circle, so the radial range is measured from
                // there and not from the centre.
                const vgx::CVec2d start(c.x + m_startRadius * d.x, c.y + m_startRadius * d.y);
                m_curves[size_t(s)].emplace_back(new vgx::CLine2d(start, d, m_radialRange));
            } else {
                double rr = b;
                // Puts the first arc just outside the start radius; with a start radius of 0 its
                // radius would otherwise be zero.
                if (std::abs(rr) <= eps) rr = 0.001;
                const double u = m_clockWise ? -1 : 1;
                // Uses the angular range, so ComputeRanges must have run before. A clockwise arc
                // goes from th down to th minus the total angle.
                m_curves[size_t(s)].emplace_back(new vgx::CArc2d(c, m_startRadius + rr,
                                                                 th + u * m_angularRange.x * kDegree,
                                                                 th + u * m_angularRange.y * kDegree));
            }
        }
    }
    return 0;
}

int PXMArcAxisNet::CreateLineSegments(AxisEdoInfo *r)
{
    const vgx::CVec2d c = centre();
    const int sense = m_clockWise ? -1 : 1;
    // Lower bays are radial lines, left depths arcs about the centre.
    MakeSegmentMaps(*r, c, m_origin, [&](int side, const vgx::CVec2d &p, const vgx::CVec2d &q) -> CurvePtr {
        if (side == 1) return new vgx::CLine2d(p, q);
        if (side == 2) return new vgx::CArc2d(c, p, q, sense);
        // Sides 0 and 3 get no segment curve.
        return nullptr;
    }, m_segmentMaps);
    return 4;
}

int PXMArcAxisNet::PrepareExtra(AxisEdoInfo *) { return 0; }

int PXMArcAxisNet::CopyNames(AxisEdoInfo *r)
{
    CopySideNames(*r, m_names);
    return 0;
}

// Runs each step on both nets before the next step starts, in the same order as Build. Either net
// may be null.
void PXMArcAxisNet::buildDirNets()
{
    if (m_lowerBayNet) m_lowerBayNet->Build();
    if (m_leftDepthNet) m_leftDepthNet->Build();
    if (m_lowerBayNet) m_lowerBayNet->AttachLineDecs();
    if (m_leftDepthNet) m_leftDepthNet->AttachLineDecs();
    if (m_lowerBayNet) m_lowerBayNet->BuildDimensions();
    if (m_leftDepthNet) m_leftDepthNet->BuildDimensions();
}

int PXMArcAxisNet::Build()
{
    ComputeRanges(m_record);
    CreateAxisCurves(m_record);
    CreateLineSegments(m_record);
    PrepareExtra(m_record);
    CopyNames(m_record);
    // Copied before the direction nets are made, as these are given the address of their side's
    // modes.
    for (size_t s = 0; s < 4; ++s) m_labelModes[s] = m_record->sides[s].labelModes;
    int made = 0;
    // A side without labels gets no direction net, so the result is 0, 1 or 2.
    if (!m_record->sides[1].labels.empty()) {
        m_lowerBayNet.reset(new PXMXkjDirAxisNet(this, &m_curves[1], &m_names[1], &m_labelModes[1], m_record,
                                                 &m_settings, &m_segmentMaps));
        m_lowerBayNet->Build();
        ++made;
    }
    if (!m_record->sides[2].labels.empty()) {
        m_leftDepthNet.reset(new PXMZjsDirAxisNet(this, &m_curves[2], &m_names[2], &m_labelModes[2], m_record,
                                                  &m_settings, &m_segmentMaps));
        m_leftDepthNet->Build();
        ++made;
    }
    if (m_lowerBayNet) m_lowerBayNet->AttachLineDecs();
    if (m_leftDepthNet) m_leftDepthNet->AttachLineDecs();
    if (m_lowerBayNet) m_lowerBayNet->BuildDimensions();
    if (m_leftDepthNet) m_leftDepthNet->BuildDimensions();
    return made;
}

void PXMArcAxisNet::UpdateDisplay(double, double, double)
{
    const double s = getDisplayScale();
    ClearDisplay();
    // Set before the rebuild, because the direction nets work from these same settings. A display
    // scale of 2 gives a text height of 900 and a circle radius of 1000.
    m_settings.SetTextHeight(s * 450);
    m_settings.SetCircleRadius(s * 500);
    buildDirNets();
}

SideDirAxisNet *PXMArcAxisNet::DirNet(int side) const
{
    return side == 1 ? m_lowerBayNet.get() : side == 2 ? m_leftDepthNet.get() : nullptr;
}

int PXMArcAxisNet::GetDirLineDecs(std::vector<PXMAxisLineDec *> &out, int side) const
{
    const SideDirAxisNet *net = DirNet(side);
    if (!net) return 0;
    // Appends only decorations with mode bit 1 or 2 set, so mode 4 is left out, and does not clear
    // out first. The result counts all decorations of the net, so it can exceed the number
    // appended.
    for (const auto &d : *net->GetLineDecs())
        if (d->GetLabelMode() & 3) out.push_back(d.get());
    return int(net->GetLineDecs()->size());
}
