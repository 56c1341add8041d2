#include "PlaneItem.h"

#include "KeyFrameButton.h"
#include "TimeLineModel.h"

#include <AniAction.h>

#include <algorithm>

namespace {

// Children by list index, compared as unsigned; rows without action last.
bool childBefore(const PlaneItem *a, const PlaneItem *b)
{
    if (!a->action() || !b->action())
        return a->action() && !b->action();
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

PlaneItem::~PlaneItem()
{
    for (PlaneItem *child : m_children)
        delete child;
    for (KeyFrameButton *marker : m_markers)
        deleteMarker(marker);
}

void PlaneItem::deleteMarker(KeyFrameButton *marker)
{
    if (m_plane)
        m_plane->markerDeleted(marker);
    delete marker;
}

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
    for (int i = 1; i < m_children.size(); ++i)
        if (childBefore(m_children[i], m_children[i - 1]))
            return false;
    return true;
}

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
    row->setPlaneRecursive(m_plane);
    row->updateGroupSpan();
    return true;
}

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
    m_children.removeAt(at);
    refreshSpan(this);
    delete row;
}

KeyFrameButton *PlaneItem::addKeyFrame(size_t time, AniAction *action)
{
    auto *marker = new KeyFrameButton(time, this, action);
    m_markers.append(marker);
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
        if (!changed)
            break;
    }
}

void PlaneItem::syncKeyFrames(const std::vector<size_t> &times, AniAction *action)
{
    bool changed = false;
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
