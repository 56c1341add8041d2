/*
 * Builds the tree of time-line rows, owns their markers and carries changes of marker times
 * through it. A change below a group travels upwards through refreshSpan; dragging a group's edge
 * or moving the whole group travels downwards through fitChildren or shiftDescendants. In rows
 * with key frames a drag step alters just a marker's time, and commit then finds the key frame by
 * prevTime, so the two must stay apart until then. Rows directly below the root have a null
 * m_parent, which ends a walk up; code that needs their parent asks the plane for its root.
 */
#include "PlaneItem.h"

#include "KeyFrameButton.h"
#include "TimeLineModel.h"

#include <AniAction.h>
#include <AniActionManager.h>

#include <algorithm>

namespace {

// Children by list index, compared as unsigned; rows without action last.
bool childBefore(const PlaneItem *a, const PlaneItem *b)
{
    // Two rows without an action count as equal, which keeps the order strict, as std::stable_sort
    // needs.
    if (!a->action() || !b->action())
        return a->action() && !b->action();
    // A negative index wraps to a large value, -1 to the largest, and so sorts behind the ordinary
    // ones.
    return unsigned(a->action()->listIndex()) < unsigned(b->action()->listIndex());
}

bool markerBefore(const KeyFrameButton *a, const KeyFrameButton *b)
{
    return a->time < b->time;
}

} // namespace

PlaneItem::PlaneItem(TimeLineModel *plane)
    : m_plane(plane), m_root(true)
{
}

PlaneItem::PlaneItem(AniAction *action, PlaneItem *parent, TimeLineModel *plane)
    : m_parent(parent), m_action(action), m_plane(plane)
{
}

// The parent's list is left alone, so whoever deletes a row must also take it out of m_children.
PlaneItem::~PlaneItem()
{
    for (PlaneItem *child : m_children)
        delete child;
    for (KeyFrameButton *marker : m_markers)
        deleteMarker(marker);
}

void PlaneItem::deleteMarker(KeyFrameButton *marker)
{
    // The plane may hold this marker as its pressed or current one and has to drop the pointer
    // before the memory goes. A row taken out of the tree has no plane to tell.
    if (m_plane)
        m_plane->markerDeleted(marker);
    delete marker;
}

// 0 stands for no action. The root thus answers 0, which equals the parentId of a top-level
// action; updateRow in the model compares the two.
unsigned PlaneItem::actionId() const
{
    return m_action ? m_action->id() : 0;
}

bool PlaneItem::isGroup() const
{
    return m_action && m_action->isGroup();
}

bool PlaneItem::childrenSorted() const
{
    // Asks whether a later neighbour belongs before an earlier one, so rows with equal indexes
    // count as sorted, in line with the stable sort.
    for (int i = 1; i < m_children.size(); ++i)
        if (childBefore(m_children[i], m_children[i - 1]))
            return false;
    return true;
}

// Returns whether the order changed, so that the model can skip rebuilding its visible list when
// it did not.
bool PlaneItem::resortChildren()
{
    if (childrenSorted())
        return false;
    std::stable_sort(m_children.begin(), m_children.end(), childBefore);
    return true;
}

void PlaneItem::sortMarkers()
{
    std::stable_sort(m_markers.begin(), m_markers.end(), markerBefore);
}

void PlaneItem::setPlaneRecursive(TimeLineModel *plane)
{
    m_plane = plane;
    for (PlaneItem *child : m_children)
        child->setPlaneRecursive(plane);
}

PlaneItem *PlaneItem::addChild(AniAction *action)
{
    auto *row = new PlaneItem(action, m_root ? nullptr : this, m_plane);
    m_children.append(row);
    resortChildren();
    row->updateGroupSpan();
    return row;
}

// Moves a row with its whole subtree here. Null, this row itself, a row that is already a child
// and an ancestor are refused; an ancestor would close the tree into a loop.
bool PlaneItem::adoptChild(PlaneItem *row)
{
    if (!row || row == this || m_children.contains(row))
        return false;
    // A row never goes below itself.
    for (const PlaneItem *up = m_parent; up; up = up->m_parent)
        if (up == row)
            return false;
    PlaneItem *oldParent = row->m_parent;
    if (!oldParent && m_plane)
        oldParent = m_plane->root();
    if (oldParent)
        oldParent->takeChild(row);
    m_children.append(row);
    row->m_parent = m_root ? nullptr : this;
    resortChildren();
    // takeChild has set the plane of the whole subtree to null. It has to be given back, or the
    // markers in it could not report their deletion.
    row->setPlaneRecursive(m_plane);
    row->updateGroupSpan();
    return true;
}

// The caller owns the returned row and must adopt or delete it. Null means it was no child of this
// one.
PlaneItem *PlaneItem::takeChild(PlaneItem *row)
{
    const int at = m_children.indexOf(row);
    if (at < 0)
        return nullptr;
    m_children.removeAt(at);
    refreshSpan(this);
    row->m_parent = nullptr;
    row->setPlaneRecursive(nullptr);
    return row;
}

void PlaneItem::destroyChild(PlaneItem *row)
{
    const int at = m_children.indexOf(row);
    if (at < 0)
        return;
    // Out of the list first, so that the new span leaves the row out and no freed pointer stays
    // behind.
    m_children.removeAt(at);
    refreshSpan(this);
    delete row;
}

KeyFrameButton *PlaneItem::addKeyFrame(size_t time, AniAction *action)
{
    auto *marker = new KeyFrameButton(time, this, action);
    m_markers.append(marker);
    // Sorting comes before the span update, since refreshSpan reads just the first and last marker
    // of a child.
    sortMarkers();
    updateGroupSpan();
    return marker;
}

bool PlaneItem::deleteKeyFrame(KeyFrameButton *marker)
{
    const int at = m_markers.indexOf(marker);
    if (at < 0)
        return false;
    m_markers.removeAt(at);
    deleteMarker(marker);
    updateGroupSpan();
    return true;
}

void PlaneItem::clear()
{
    for (PlaneItem *child : m_children)
        delete child;
    m_children.clear();
    for (KeyFrameButton *marker : m_markers)
        deleteMarker(marker);
    m_markers.clear();
    updateGroupSpan();
}

void PlaneItem::updateGroupSpan()
{
    refreshSpan(m_parent);
}

// Sets a group's markers to the earliest and latest time among its children: none if no child has
// markers, one if both times agree, else two. Children at 500 to 900 and 700 to 1500 give 500 and
// 1500. Existing markers are reused where they fit, so pointers to them stay valid.
void PlaneItem::refreshSpan(PlaneItem *group)
{
    // Each changed group hands on to its own parent only, so the queue of
    // groups to refresh is a walk up the chain.
    for (PlaneItem *g = group; g && g->isGroup(); g = g->m_parent) {
        // The distinct first and last marker times of the children reduce
        // to their smallest and largest.
        bool any = false;
        size_t lo = 0, hi = 0;
        for (const PlaneItem *child : g->m_children) {
            if (child->m_markers.isEmpty())
                continue;
            const size_t first = child->m_markers.front()->time, last = child->m_markers.back()->time;
            lo = any ? std::min(lo, first) : first;
            hi = any ? std::max(hi, last) : last;
            any = true;
        }
        size_t span[2] = {lo, hi};
        const int spanSize = !any ? 0 : lo == hi ? 1 : 2;
        bool changed = false;
        for (int i = 0; i < spanSize; ++i) {
            if (i < g->m_markers.size()) {
                KeyFrameButton *m = g->m_markers[i];
                if (m->time != span[i]) {
                    // Both times are set together, so a group that merely follows its children has
                    // nothing of its own to commit.
                    m->time = span[i];
                    m->prevTime = span[i];
                    changed = true;
                }
            } else {
                g->m_markers.append(new KeyFrameButton(span[i], g, nullptr));
                changed = true;
            }
        }
        while (g->m_markers.size() > spanSize) {
            g->deleteMarker(g->m_markers.takeLast());
            changed = true;
        }
        // An unchanged span gives the parent the same input as before, so the walk can end here.
        if (!changed)
            break;
    }
}

void PlaneItem::syncKeyFrames(const std::vector<size_t> &times, AniAction *action)
{
    bool changed = false;
    // Backwards, so that a removal leaves the indexes still to be visited valid.
    for (int i = m_markers.size() - 1; i >= 0; --i) {
        KeyFrameButton *m = m_markers[i];
        if (!std::binary_search(times.begin(), times.end(), m->time)) {
            m_markers.removeAt(i);
            deleteMarker(m);
            changed = true;
        }
    }
    std::vector<size_t> shown;
    shown.reserve(size_t(m_markers.size()));
    for (const KeyFrameButton *m : m_markers)
        shown.push_back(m->time);
    std::sort(shown.begin(), shown.end());
    for (size_t t : times) {
        if (!std::binary_search(shown.begin(), shown.end(), t)) {
            m_markers.append(new KeyFrameButton(t, this, action));
            changed = true;
        }
    }
    if (changed) {
        sortMarkers();
        updateGroupSpan();
    }
}

// --- editing -------------------------------------------------------------------

bool PlaneItem::moveMarker(KeyFrameButton *marker, size_t time)
{
    const int at = m_markers.indexOf(marker);
    if (at < 0 || time == marker->time)
        return false;
    // Neighbouring key frames of one action stay at least 100 ms apart.
    if (at > 0 && time < m_markers[at - 1]->time + 100)
        return false;
    // With neighbours at 500 and 900, a marker may go anywhere from 600 to 800, both included.
    if (at + 1 < m_markers.size() && m_markers[at + 1]->time < time + 100)
        return false;
    const size_t before = marker->time;
    marker->time = time;
    // An inner marker affects no span, so just the two ends go on to the children and the parent.
    if (at != 0 && at != m_markers.size() - 1)
        return true;
    // fitChildren reads the new time from the marker itself, so it is set beforehand and put back
    // on refusal.
    if (isGroup() && !fitChildren()) {
        marker->time = before;
        return false;
    }
    updateGroupSpan();
    return true;
}

bool PlaneItem::fitChildren()
{
    if (m_markers.isEmpty())
        return true;
    // Always from the committed span, never from earlier steps of the drag.
    const int64_t f = int64_t(m_markers.front()->prevTime), g = int64_t(m_markers.back()->prevTime);
    const int64_t h = int64_t(m_markers.front()->time), l = int64_t(m_markers.back()->time);
    // h + (k - f) * (l - h) / (g - f), rounded down, in whole numbers so that
    // a child ending at g lands exactly on l.
    auto scaled = [&](int64_t k) {
        const int64_t num = (k - f) * (l - h);
        const int64_t q = num / (g - f);
        // Integer division cuts towards zero: -3 / 2 gives -1 with a remainder, so one is taken
        // off to reach -2.
        return h + ((num % (g - f) != 0 && num < 0) ? q - 1 : q);
    };
    std::vector<std::pair<KeyFrameButton *, int64_t>> moves;
    for (PlaneItem *child : m_children) {
        const QList<KeyFrameButton *> &ms = child->m_markers;
        if (ms.isEmpty())
            continue;
        const int64_t first = int64_t(ms.front()->prevTime);
        // This case also keeps scaled from dividing by g - f, which is zero here.
        if (f == g) {
            // A span of one time: the children's single markers follow it.
            for (KeyFrameButton *k : ms)
                moves.emplace_back(k, h + int64_t(k->prevTime) - first);
        } else if (ms.front()->movable) {
            int64_t previous = 0;
            for (int i = 0; i < ms.size(); ++i) {
                const int64_t t = scaled(int64_t(ms[i]->prevTime));
                // Shrinking squeezes key frames together; one pair closer than 100 ms refuses the
                // whole step.
                if (i > 0 && t < previous + 100)
                    return false;
                moves.emplace_back(ms[i], t);
                previous = t;
            }
        } else {
            // Keeps its duration (a subtitle timed by its speech).
            const int64_t duration = int64_t(ms.back()->prevTime) - first;
            // If a group at 0..10000 shrinks to 0..5000, a child at 6000..9000 scales to start at
            // 3000 and would end at 6000, so it is pulled back to start at 2000. A duration too
            // long even from h refuses the step.
            int64_t start = scaled(first);
            if (start + duration > l) {
                if (h + duration > l)
                    return false;
                start = l - duration;
            }
            for (KeyFrameButton *k : ms)
                moves.emplace_back(k, int64_t(k->prevTime) - first + start);
        }
    }
    for (const auto &move : moves)
        move.first->time = size_t(std::max<int64_t>(0, move.second));
    return true;
}

bool PlaneItem::shiftMarkers(int64_t offset)
{
    // The markers are sorted, so checking the first is enough: at 200, an offset of -300 moves
    // nothing.
    if (m_markers.isEmpty() || int64_t(m_markers.front()->time) + offset < 0)
        return false;
    for (KeyFrameButton *m : m_markers)
        m->time = size_t(int64_t(m->time) + offset);
    return true;
}

// Nested groups' markers shift by the same offset as their members, so no span is refreshed here.
// Times stop at 0, and this row's own markers are left to the caller.
void PlaneItem::shiftDescendants(int64_t offset)
{
    if (!isGroup() || m_markers.isEmpty())
        return;
    std::vector<PlaneItem *> stack(m_children.begin(), m_children.end());
    while (!stack.empty()) {
        PlaneItem *row = stack.back();
        stack.pop_back();
        for (KeyFrameButton *m : row->m_markers)
            m->time = size_t(std::max<int64_t>(0, int64_t(m->time) + offset));
        stack.insert(stack.end(), row->m_children.begin(), row->m_children.end());
    }
}

// The first marker goes to the given time and the others keep their distance: 1000 and 1800 moved
// to 1500 become 1500 and 2300. A row already there returns false, which moveSelectedRows relies
// on.
bool PlaneItem::moveTo(size_t time)
{
    if (m_markers.isEmpty() || m_markers.front()->time == time)
        return false;
    const int64_t offset = int64_t(time) - int64_t(m_markers.front()->time);
    shiftMarkers(offset);
    updateGroupSpan();
    shiftDescendants(offset);
    return true;
}

bool PlaneItem::commitMarkers()
{
    // A group has no key frames to write; its times are taken over as committed and an undo is
    // recorded under its id.
    if (isGroup()) {
        bool any = false;
        for (KeyFrameButton *m : m_markers) {
            if (m->time != m->prevTime) {
                m->prevTime = m->time;
                any = true;
            }
        }
        if (any && m_action && m_action->id())
            AniActionManager::instance()->recordUndo(m_action->id());
        return any;
    }
    if (!m_action)
        return false;
    // Each key frame is looked up at prevTime and stored again at time, so one dragged from 1000
    // to 1500 keeps its other values. Old entries without a marker drop out, and the smaller map
    // alone is reason enough to write.
    const KeyFrameMap &old = m_action->keyFrames();
    KeyFrameMap fresh;
    bool moved = false;
    for (KeyFrameButton *m : m_markers) {
        auto it = old.find(uint32_t(m->prevTime));
        if (it == old.end())
            continue;
        KeyFrame key = it->second;
        key.time = uint32_t(m->time);
        fresh[key.time] = key;
        if (m->time != m->prevTime)
            moved = true;
        m->prevTime = m->time;
    }
    if (!moved && fresh.size() == old.size())
        return false;
    // Written after the loop, because the change can notify the document and so come back to this
    // row's markers.
    m_action->setKeyFrames(fresh);
    return true;
}

void PlaneItem::commitDescendants()
{
    AniActionManager *doc = AniActionManager::instance();
    // The previous setting is restored at the end, as commitSelectedRows may already have switched
    // merging on.
    const bool merging = doc->isUndoMerging();
    doc->setUndoMerging(true);
    // The copied list grows while it is walked, hence the index; children are reached after their
    // group.
    QList<PlaneItem *> queue = m_children;
    for (int i = 0; i < queue.size(); ++i) {
        PlaneItem *row = queue[i];
        row->commitMarkers();
        if (row->isGroup())
            queue.append(row->m_children);
    }
    doc->setUndoMerging(merging);
}

bool PlaneItem::commit()
{
    if (!commitMarkers())
        return false;
    commitDescendants();
    if (isGroup() && !m_children.isEmpty()) {
        // Nested groups fall back to their members' spans, deepest first.
        std::vector<PlaneItem *> groups;
        std::vector<PlaneItem *> stack{this};
        while (!stack.empty()) {
            PlaneItem *row = stack.back();
            stack.pop_back();
            if (row->isGroup() && !row->m_children.isEmpty())
                groups.push_back(row);
            stack.insert(stack.end(), row->m_children.begin(), row->m_children.end());
        }
        // The list holds a group before the groups below it. In reverse, inner spans are settled
        // before an outer one reads them.
        for (auto it = groups.rbegin(); it != groups.rend(); ++it)
            refreshSpan(*it);
    }
    return true;
}
