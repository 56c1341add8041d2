/*
 * Places a dimension at once but makes its nodes late: the entry points choose an end and a
 * reading direction, buildAt computes the points, and MakeDeferredChildren turns them into text,
 * line and ticks. One group holds up to two pending dimensions under a single look, a copy of the
 * display values at build time. The settings are reached through a plain pointer when the nodes
 * are made, so they must live until then.
 */
#include "PXMAxisDimLineDec.h"

#include "AxisDisplaySettings.h"
#include "AxisNumberText.h"
#include "AxisRenderStates.h"
#include "DimensionRequest.h"
#include "PXMAxisLineDec.h"

namespace {
vgx::CVec2d unit(const vgx::CVec2d &v)
{
    const double l = v.Length();
    // Coincident points give a zero direction instead of a division by zero.
    return l > 0 ? v * (1.0 / l) : vgx::CVec2d(0, 0);
}
bool isBay(int side) { return side == 0 || side == 3; }

// The look of the last build when it equals this one, else this one: the
// dimensions of a floor mostly share one (GUI thread only).
std::shared_ptr<const PXMAxisDimLineDec::Look> sharedLook(PXMAxisDimLineDec::Look look)
{
    static std::shared_ptr<const PXMAxisDimLineDec::Look> last;
    if (!last || !(*last == look)) last = std::make_shared<const PXMAxisDimLineDec::Look>(std::move(look));
    return last;
}
} // namespace

void PXMAxisDimLineDec::buildAt(const vgx::CCurve2d &a, const vgx::CCurve2d &b, bool atEnd, Reading reading)
{
    const AxisDisplaySettings &s = *m_settings;
    const vgx::CVec2d PA = atEnd ? a.EndPoint() : a.StartPoint();
    const vgx::CVec2d PB = atEnd ? b.EndPoint() : b.StartPoint();
    const vgx::CVec2d d = atEnd ? a.EndVt() : a.StartVt() * -1.0;
    // The direction of curve a moves both points, so the measured length stays that from PA to PB.
    // With spacing 800, level 2, PA (0, 0), PB (6000, 0) and d (0, 1), the points are (0, 1600)
    // and (6000, 1600), and the text sits at (3000, 1900).
    const double o = s.GetDimRowSpacing() * m_level;
    const vgx::CVec2d P1 = PA + d * o, P2 = PB + d * o;
    const vgx::CVec2d T = (P1 + P2) * 0.5 + d * 300.0;

    vgx::CVec2d k;
    switch (reading) {
    case Reading::PaToPb: k = unit(PB - PA); break;
    case Reading::PaToPbLeftToRight:
        k = unit(PB - PA);
        // Only a leftward direction is turned round; a vertical pair has k.x 0 and keeps its
        // order.
        if (k.x < 0) k = k * -1.0;
        break;
    case Reading::StartToStart: k = unit(b.StartPoint() - a.StartPoint()); break;
    case Reading::XAxis: k = vgx::CVec2d(1, 0); break;
    }
    Look look = lookNow();
    // Another build made with other values, or a third one, is made first.
    if (!HasDeferredChildren() || m_deferredCount == 2 || !m_look || !(look == *m_look)) {
        // Starts a new batch, since all pending entries are made with the one m_look.
        DeferChildren();
        m_deferredCount = 0;
        m_look = sharedLook(std::move(look));
    }
    Deferred &entry = deferredSlot(m_deferredCount++);
    entry.text = T;
    entry.direction = k;
    entry.p1 = P1;
    entry.p2 = P2;
    entry.length = (P1 - P2).Length();
}

PXMAxisDimLineDec::Deferred &PXMAxisDimLineDec::deferredSlot(int i)
{
    if (i == 0) return m_deferred;
    // Allocated on first use and then reused by later batches.
    if (!m_otherEnd) m_otherEnd = std::make_unique<Deferred>();
    return *m_otherEnd;
}

// Gathers the values that MakeDeferredChildren puts back for the making. Row spacing is left out
// because buildAt has already worked it into the points. A value added here also belongs in
// operator== and in the apply step, or a change to it would go unnoticed or not be restored.
PXMAxisDimLineDec::Look PXMAxisDimLineDec::lookNow() const
{
    const AxisDisplaySettings &s = *m_settings;
    Look look;
    look.font = s.SharedFontPath();
    look.elevation = s.GetElevation();
    look.tickLength = s.GetTickLength();
    look.textHeight = s.GetTextHeight();
    look.lineColor = s.GetLineColor();
    look.textColor = s.GetTextColor();
    look.onTop = getAlwaysOnTopFlag();
    look.objId = Tag().GetObjID();
    return look;
}

const PXMAxisDimLineDec::Look &PXMAxisDimLineDec::DeferredLook() const
{
    static const Look none;
    // Before the first build there is no look, and callers get an empty one.
    return m_look ? *m_look : none;
}

bool PXMAxisDimLineDec::Look::operator==(const Look &o) const
{
    // Fonts by their text: every net keeps its own.
    const bool sameFont = font == o.font || (font && o.font && *font == *o.font);
    return sameFont && elevation == o.elevation && tickLength == o.tickLength && textHeight == o.textHeight &&
           lineColor == o.lineColor && textColor == o.textColor && onTop == o.onTop && objId == o.objId;
}

void PXMAxisDimLineDec::MakeDeferredChildren()
{
    // Made as the build would have made them: when the settings, the on-top
    // flag or the tag changed since, they read as they were then for the
    // time of the making (the net's settings are its own, not const).
    const Look now = lookNow();
    const Look &then = DeferredLook();
    auto &s = const_cast<AxisDisplaySettings &>(*m_settings);
    const bool same = now == then;
    auto apply = [&](const Look &l) {
        // When nothing has changed, the settings are not written at all.
        if (same) return;
        s.SetSharedFontPath(l.font);
        s.SetElevation(l.elevation);
        s.SetTickLength(l.tickLength);
        s.SetTextHeight(l.textHeight);
        s.SetLineColor(l.lineColor);
        s.SetTextColor(l.textColor);
        setAlwaysOnTopFlag(l.onTop);
        Tag().SetObjID(l.objId);
    };
    apply(then);
    ReserveChildren(NumChildren() + 3 * m_deferredCount); // text, line and ticks each
    for (int i = 0; i < m_deferredCount; ++i) {
        const Deferred &d = DeferredAt(i);
        BuildDimText(s, d.text, vgx::CVec3d(d.direction.x, d.direction.y, 0), formatGeneral(d.length), true);
        BuildDimLine(s, d.p1, d.p2);
        BuildTicks(s, d.p1, d.p2, std::nullopt, std::nullopt, true);
    }
    m_deferredCount = 0;
    // Puts back the values found on entry, so that later readers of the settings, flag and tag see
    // the current ones.
    apply(now);
}

void PXMAxisDimLineDec::BuildFromLineDecs(PXMAxisLineDec *first, PXMAxisLineDec *second, const DimensionRequest &r)
{
    // Stored before the checks, so the getters answer even when no dimension is built.
    m_level = r.level;
    m_end = r.endMask;
    m_first = first;
    m_second = second;
    if (!first || !second) return;
    const vgx::CRefPtr<vgx::CCurve2d> a = first->GetCurve(), b = second->GetCurve();
    if (!a || !b) return;
    if (r.endMask != 1 && r.endMask != 2) return;
    // End 1 on side 0 or 3, and end 2 on other sides, measure at the curves' end points; the two
    // remaining pairings measure at their start points.
    const bool atEnd = (r.endMask == 1) == isBay(r.dirSide);
    buildAt(*a, *b, atEnd, Reading::PaToPbLeftToRight);
}

void PXMAxisDimLineDec::BuildFromCurves(vgx::CRefPtr<vgx::CCurve2d> a, vgx::CRefPtr<vgx::CCurve2d> b, int level,
                                        int s, int e, int f)
{
    m_level = level;
    m_end = e;
    if (!a || !b) return;
    if (e == 1) {
        buildAt(*a, *b, isBay(s), Reading::StartToStart);
    } else if (e == 2) {
        buildAt(*a, *b, true, s == 2 ? Reading::XAxis : Reading::PaToPb);
    } else if (e == 3) {
        // With f 3 both ends become pending, the end points first; f 2 gives the end points alone,
        // and other values give nothing.
        if (f == 3 || f == 2) buildAt(*a, *b, true, Reading::PaToPb);
        if (f == 3) buildAt(*a, *b, false, Reading::PaToPb);
    }
}

void PXMAxisDimLineDec::BuildBetweenLineDecs(PXMAxisLineDec *first, PXMAxisLineDec *second, int level, int s, int e)
{
    // Unlike BuildFromLineDecs, this leaves m_first and m_second as they were.
    m_level = level;
    m_end = e;
    if (!first || !second) return;
    const vgx::CRefPtr<vgx::CCurve2d> a = first->GetCurve(), b = second->GetCurve();
    if (!a || !b) return;
    if (e == 2) {
        // Here e picks the curve end directly, with no swap by side; s affects only how the text
        // reads.
        buildAt(*a, *b, true, (s == 0 || s == 1 || s == 3) ? Reading::PaToPb : Reading::XAxis);
    } else if (e == 1) {
        const Reading r = s == 0 ? Reading::PaToPb : (s == 2 || s == 3) ? Reading::PaToPbLeftToRight : Reading::XAxis;
        buildAt(*a, *b, false, r);
    }
}
