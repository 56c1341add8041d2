/*
 * Shows one element the way its schedule entries ask at the simulated time. apply reads the claim
 * bits that movies leave on the node, scans for the interval between two entry keys that holds the
 * time and lays the look of the entry starting it; after the last key the last entry stays. The
 * span laid last is kept in the held fields, so refreshHeld can serve the next tick without a scan
 * and quietUntil can tell how long ticks would change nothing. m_held points into the entry map,
 * so code that changes the entries must null it.
 */
#include "ElementStateTrack.h"

#include <Edo.h>
#include <MirelProject.h>

#include "MovieBase.h"

#include <iterator>
#include <limits>

namespace {

bool modelAboutToReset()
{
    return MirelProject::instance()->needResetModel();
}

// The node rebuilds its looks on every clip change: ticks that leave the
// clip as it is must not pay for that.
void removeClip(EdoNode *node)
{
    if (node->getClipPlane())
        node->removeClipPlane();
}

} // namespace

ElementStateTrack::~ElementStateTrack()
{
    if (m_node && !modelAboutToReset()) {
        m_node->restoreStateSet();
        m_node->SetVisible(false);
    }
}

quint64 ElementStateTrack::elementId() const
{
    return m_node && m_node->getEdo() ? m_node->getEdo()->id() : 0;
}

void ElementStateTrack::fileBefore(const StateEntry &entry)
{
    m_held = nullptr;
    SimViewport::noteTrackChange();
    const auto held = m_entries.find(0.0);
    if (held == m_entries.end()) {
        m_entries.emplace(0.0, entry);
    } else if (entry.ganttRow < held->second.ganttRow) {
        // With rows 7 and then 3 filed, row 3 takes time 0 and row 7 waits until removeTask frees
        // the place. On equal rows the entry already there stays.
        m_shadowed.append(held->second);
        held->second = entry;
    } else {
        m_shadowed.append(entry);
    }
}

bool ElementStateTrack::computeGrowthClip(EdoNode *node, int feature, double fraction, int consType, double plane[4])
{
    if (!node || !SimViewport::simulationPlaying() || feature < 2)
        return false;
    const vgx::CBox3f box = node->GetAllBoundingBoxWithInvisible();
    if (!box.IsValid())
        return false;
    const vgx::CVec3f lo = box.Min(), hi = box.Max();
    // The plane passes through the box centre except along the growth axis, whose coordinate is
    // replaced below. A feature above 7 has no axis and keeps a level plane through the centre.
    double p[3] = {(double(lo.x) + hi.x) / 2, (double(lo.y) + hi.y) / 2, (double(lo.z) + hi.z) / 2};
    double n[3] = {0, 0, 1};
    const double build = consType == 1 ? -1 : 1;
    int axis = -1;
    bool fromMin = true;
    switch (feature) {
    case 2: axis = 2; break;
    case 3: axis = 1; break;
    case 4: axis = 0; break;
    case 5: axis = 2; fromMin = false; break;
    case 6: axis = 1; fromMin = false; break;
    case 7: axis = 0; fromMin = false; break;
    default: break;
    }
    if (axis >= 0) {
        const double mn = lo[axis], mx = hi[axis], size = mx - mn;
        p[axis] = fromMin ? mn + size * fraction : mx - size * fraction;
        n[0] = n[1] = n[2] = 0;
        // The normal points back to the side growth starts from when building, and the other way
        // when demolishing. For a box from z 0 to 10, feature 2, fraction 0.25 and consType 1, the
        // plane is (0, 0, -1, 2.5): zero at z 2.5 and positive below it.
        n[axis] = fromMin ? build : -build;
    }
    plane[0] = n[0];
    plane[1] = n[1];
    plane[2] = n[2];
    plane[3] = -(n[0] * p[0] + n[1] * p[1] + n[2] * p[2]);
    return true;
}

void ElementStateTrack::setGrowthClip(const StateEntry &entry, double fraction)
{
    double plane[4];
    if (!computeGrowthClip(m_node.get(), entry.feature, fraction, entry.consType, plane)) {
        // A clip left from earlier ticks must go as soon as none applies, for example once the
        // simulation no longer plays.
        removeClip(m_node.get());
        return;
    }
    const std::optional<vgx::CPlaneCoef> held = m_node->getClipPlane();
    if (!held || !(*held == vgx::CPlaneCoef(plane[0], plane[1], plane[2], plane[3])))
        m_node->setClipPlane(plane[0], plane[1], plane[2], plane[3]);
}

void ElementStateTrack::hold(const StateEntry *entry, double from, double to, bool last)
{
    m_held = entry;
    m_heldFrom = from;
    m_heldTo = to;
    m_heldLast = last;
    // m_currentIndex must already be that of the entry passed in, or refreshHeld misjudges the
    // start of the first interval.
    m_heldFirst = m_currentIndex == 0;
    m_heldVisible = entry->visible;
    m_heldGrows = entry->isNeedClip && entry->feature >= 1;
}

bool ElementStateTrack::refreshHeld(double t, int f)
{
    // A released colour needs the full pass in apply, since the entry's material has to be laid
    // again.
    if (!m_held || (f & 2))
        return false;
    const bool visA = (f & 8) || f == 0 || f == 1;
    EdoNode *node = m_node.get();
    if (m_heldLast) {
        // At exactly m_heldFrom the interval ending there still holds the time, so the scan has to
        // decide.
        if (!(t > m_heldFrom))
            return false;
        if (visA)
            node->SetVisible(m_heldVisible);
        removeClip(node);
        return true;
    }
    // At its start the interval before it would come first in the scan.
    if (!((t > m_heldFrom || (m_heldFirst && t == m_heldFrom)) && t <= m_heldTo))
        return false;
    if (visA)
        node->SetVisible(m_heldVisible);
    if (m_heldGrows)
        setGrowthClip(*m_held, (t - m_heldFrom) / (m_heldTo - m_heldFrom));
    return true;
}

void ElementStateTrack::apply(double t)
{
    if (m_entries.empty() || !m_node)
        return;
    EdoNode *node = m_node.get();
    const int f = MovieBase::claims(node);
    // Released marks are consumed; the decisions below use f as read.
    int kept = f;
    if (f & 2)
        kept &= ~3;
    if (f & 8)
        kept &= ~12;
    // With f = 9 (colour active, show/hide released) kept is 1: the released mark goes and the
    // active colour claim stays.
    if (kept != f)
        node->Tag().SetPointer(kept);
    if (refreshHeld(t, f))
        return;
    const bool colourReleased = (f & 2) != 0;
    const bool materialFree = colourReleased || f == 0;
    // An active colour claim alone (f = 1) blocks the material but not the visibility. An active
    // show/hide claim (f = 4 or 5) blocks both.
    const bool visA = colourReleased || (f & 8) || f == 0 || f == 1;
    const bool visB = (f & 8) || f == 0;

    bool held = false;
    int i = 0;
    for (auto it = m_entries.begin(); std::next(it) != m_entries.end(); ++it, ++i) {
        const double k0 = it->first, k1 = std::next(it)->first;
        if (!(k0 <= t && t <= k1))
            continue;
        held = true;
        const StateEntry &e = it->second;
        // Map keys are distinct, so the divisor is not zero. Between keys 1000 and 5000, time 2000
        // gives 0.25.
        const double fraction = (t - k0) / (k1 - k0);
        // The interval is already laid: material and transparency stand, and just visibility and
        // clip are refreshed. A released colour has replaced the material, so it takes the full
        // path below.
        if (i == m_currentIndex && !colourReleased) {
            hold(&e, k0, k1, false);
            if (visA)
                node->SetVisible(e.visible);
            if (e.isNeedClip && e.feature >= 1)
                setGrowthClip(e, fraction);
            return;
        }
        m_currentIndex = i;
        // Has to follow the new index, from which hold derives m_heldFirst.
        hold(&e, k0, k1, false);
        if (e.material && materialFree)
            node->setTempStateSet(vgx::CRefPtr<vgx::CStateSet>(e.material->Clone()).get());
        if (visA)
            node->SetVisible(e.visible);
        bool restored = false;
        if (e.isDefault && materialFree) {
            node->restoreStateSet();
            restored = true;
        }
        if (e.isNeedClip)
            setGrowthClip(e, fraction);
        if (!m_ownMaterialOnly && !(restored && e.tran == 255))
            node->setTransparency(e.tran);
        // At a key the entry starting there follows the one ending there.
    }
    if (held)
        return;

    const int last = int(m_entries.size()) - 1;
    const StateEntry &e = std::prev(m_entries.end())->second;
    // The last entry has no end. A single entry has no start either, so with minus infinity
    // refreshHeld accepts every finite time.
    const double from = m_entries.size() == 1 ? -std::numeric_limits<double>::infinity()
                                              : std::prev(m_entries.end())->first;
    if (last == m_currentIndex && !colourReleased) {
        hold(&e, from, from, true);
        if (visA)
            node->SetVisible(e.visible);
        removeClip(node);
        return;
    }
    if (e.material && materialFree)
        node->setTempStateSet(e.material.get());
    if (visB)
        node->SetVisible(e.visible);
    if (e.isDefault && materialFree) {
        node->restoreStateSet();
        if (e.tran != 255)
            node->setTransparency(e.tran);
    } else if (!m_ownMaterialOnly) {
        node->setTransparency(e.tran);
    }
    m_currentIndex = last;
    // A clip from the interval before is still on the node here. The next tick removes it, and
    // quietUntil asks for that tick while the node is clipped.
    hold(&e, from, from, true);
}

// Gives the time up to which calls of apply would change nothing: minus infinity asks for the next
// tick, plus infinity means no tick is needed until something else changes. It must mirror
// refreshHeld; a condition missing here would let a needed tick be skipped.
double ElementStateTrack::quietUntil() const
{
    constexpr double kNever = std::numeric_limits<double>::infinity();
    if (m_entries.empty() || !m_node)
        return kNever;
    if (!m_held)
        return -kNever;
    // What refreshHeld would do at a later time in the held span.
    const EdoNode *node = m_node.get();
    const int f = MovieBase::claims(node);
    // 10 is both released marks, 2 and 8, which apply still has to consume.
    if (f & 10)
        return -kNever;
    // Something else changed the visibility while the track owns it, so a tick must set it back.
    if ((f == 0 || f == 1) && node->IsVisible() != m_heldVisible)
        return -kNever;
    const bool clipped = bool(node->getClipPlane());
    if (m_heldLast)
        return clipped ? -kNever : kNever;
    // A growing clip moves with every tick while the simulation plays. One left after play stops
    // needs a tick to take it off.
    if (m_heldGrows && (clipped || (SimViewport::simulationPlaying() && m_held->feature >= 2)))
        return -kNever;
    return m_heldTo;
}

void ElementStateTrack::removeTask(quint64 taskId)
{
    SimViewport::noteTrackChange();
    bool erased = false;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->second.taskId == taskId) {
            it = m_entries.erase(it);
            erased = true;
        } else {
            ++it;
        }
    }
    // Erasing shifts the positions, so an old index could match a different entry and skip laying
    // its look. -1 matches none and forces the full pass.
    if (erased)
        m_currentIndex = -1;
    m_held = nullptr;
    // Runs backwards so that a removal does not shift the items still to be visited.
    for (int i = m_shadowed.size() - 1; i >= 0; --i) {
        if (m_shadowed.at(i).taskId == taskId)
            m_shadowed.removeAt(i);
    }
    // Time 0 is free again: the waiting entry with the smallest gantt row moves in, the one filed
    // first on equal rows.
    if (!m_shadowed.isEmpty() && m_entries.count(0.0) == 0) {
        int best = 0;
        for (int i = 1; i < m_shadowed.size(); ++i) {
            if (m_shadowed.at(i).ganttRow < m_shadowed.at(best).ganttRow)
                best = i;
        }
        m_entries.emplace(0.0, m_shadowed.takeAt(best));
    }
    if (m_entries.empty() && m_node && !modelAboutToReset()) {
        m_node->restoreStateSet();
        m_node->SetVisible(false);
    }
}
