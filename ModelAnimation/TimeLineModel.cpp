/*
 * Mirrors the document's actions as a tree of PlaneItem rows and works out where rows and markers
 * lie on the plane. Document events enter through onEvent and add, remove or update a row, found
 * in m_rows by action id. Changes to the tree mark the visible list as stale, and visibleRows
 * rebuilds it when next asked. Selection and indicator together decide the current marker.
 * moveSelectedRows changes marker times, and commitSelectedRows later writes them into the
 * actions. Rows and markers are held here as plain pointers, so they must be dropped before the
 * objects are freed.
 */
#include "TimeLineModel.h"

#include "KeyFrameButton.h"
#include "PlaneItem.h"

#include <AniAction.h>
#include <AniActionKinds.h>
#include <AniActionManager.h>
#include <AniActionSubtitle.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// Markers of a subtitle whose duration follows its speech keep their times.
bool markersMovable(const AniAction *action)
{
    return !subtitleFollowsSpeech(action);
}

} // namespace

TimeLineModel::TimeLineModel(QObject *parent)
    : QObject(parent), m_root(new PlaneItem(this))
{
    // The signals' argument types, for queued connections and spies.
    static const bool registered = [] {
        qRegisterMetaType<size_t>("size_t");
        qRegisterMetaType<KeyFrameButton *>("KeyFrameButton*");
        qRegisterMetaType<PlaneItem *>("PlaneItem*");
        return true;
    }();
    Q_UNUSED(registered);
}

// Deleting the root calls back into markerDeleted for the markers in the tree. That works because
// this object's members still exist while the destructor body runs.
TimeLineModel::~TimeLineModel()
{
    m_current = m_pressed = nullptr;
    delete m_root;
}

PlaneItem *TimeLineModel::rowForId(unsigned id) const
{
    auto it = m_rows.find(int(id));
    return it != m_rows.end() ? it->second : nullptr;
}

// --- document -----------------------------------------------------------------

void TimeLineModel::onEvent(AniEvent code, AniAction *p)
{
    auto *action = static_cast<AniAction *>(p);
    // Logo actions get no row, so their events end here.
    if (!action || action->aniType() == AniKindLogo)
        return;
    switch (code) {
    case AniActionManager::EventAdded:
        addRow(action);
        break;
    case AniActionManager::EventRemoved:
        removeRow(action);
        break;
    case AniActionManager::EventChanged:
        updateRow(action);
        break;
    default:
        break;
    }
}

// A second event for a known id is ignored. If the parent has no row yet, the new row goes below
// the root, and a later updateRow moves it once the parent is known.
void TimeLineModel::addRow(AniAction *action)
{
    if (rowForId(action->id()))
        return;
    PlaneItem *parent = action->parentId() ? rowForId(action->parentId()) : nullptr;
    if (!parent)
        parent = m_root;
    PlaneItem *row = parent->addChild(action);
    rebuildVisibleRows();
    // Registered before updateRow, which finds the row through this map.
    m_rows[int(action->id())] = row;
    updateRow(action);
}

void TimeLineModel::removeRow(AniAction *action)
{
    PlaneItem *row = rowForId(action->id());
    if (!row)
        return;
    // The whole subtree leaves m_rows and m_selected before destroyChild frees it; clearSelection
    // below would otherwise write to freed rows. The comparison with r spares another row
    // registered under the same id.
    std::vector<PlaneItem *> stack{row};
    while (!stack.empty()) {
        PlaneItem *r = stack.back();
        stack.pop_back();
        auto it = m_rows.find(int(r->actionId()));
        if (it != m_rows.end() && it->second == r)
            m_rows.erase(it);
        m_selected.removeAll(r);
        for (PlaneItem *c : r->children())
            stack.push_back(c);
    }
    PlaneItem *parent = row->parent() ? row->parent() : m_root;
    parent->destroyChild(row);
    rebuildVisibleRows();
    clearSelection();
    emit changed();
}

// syncKeyFrames uses binary search on these times, so it depends on the key-frame map being walked
// in ascending order.
void TimeLineModel::syncMarkers(PlaneItem *row, AniAction *action)
{
    std::vector<size_t> times;
    times.reserve(action->keyFrames().size());
    for (const auto &entry : action->keyFrames())
        times.push_back(entry.first);
    row->syncKeyFrames(times, action);
}

void TimeLineModel::updateRow(AniAction *action)
{
    const unsigned id = action->id();
    PlaneItem *row = id ? rowForId(id) : nullptr;
    if (!row)
        return;
    // The row is found by id, not by pointer, so the action passed in replaces the one stored.
    row->setAction(action);
    // A group's markers come from its children through refreshSpan; syncing them with its own key
    // frames would overwrite that span.
    if (!action->isGroup())
        syncMarkers(row, action);
    // fitChildren reads this flag: movable markers are stretched with their group, others keep
    // their duration. Span markers of a group have no action and are skipped.
    const bool movable = markersMovable(action);
    for (KeyFrameButton *m : row->markers())
        if (m->action)
            m->movable = movable;

    PlaneItem *parent = row->parent() ? row->parent() : m_root;
    // For a top-level row both sides are 0, as the root has no action. With the parent unchanged,
    // just the list index can have moved the row.
    if (parent->actionId() == action->parentId()) {
        if (parent->resortChildren())
            rebuildVisibleRows();
    } else {
        PlaneItem *target = action->parentId() ? rowForId(action->parentId()) : m_root;
        // A parent without a row yet: the row stays where it is for now.
        if (target && target->adoptChild(row))
            rebuildVisibleRows();
    }
    m_rows[int(id)] = row;
    emit changed();
}

// Pointers to rows and markers go before the root frees them, and the signals come last, so that
// listeners find an empty but consistent model. The empty visible list is already right, hence not
// marked stale.
void TimeLineModel::clearAll()
{
    m_pressed = m_current = nullptr;
    m_lastClicked = m_anchor = nullptr;
    m_visible.clear();
    m_visibleDirty = false;
    m_selected.clear();
    m_indicator = 0;
    m_root->clear();
    m_rows.clear();
    emit visibleRowsChanged();
    emit changed();
}

// --- rows ------------------------------------------------------------------------

void TimeLineModel::rebuildVisibleRows()
{
    // Just sets the flag, so several changes in a row cost one walk. It is set before the signal,
    // so a listener asking for the rows gets the new list.
    m_visibleDirty = true;
    emit visibleRowsChanged();
}

// Visits parents before children, in display order. Rows are pushed in reverse because the stack
// hands out the last one first: with A holding A1 and A2, followed by B, the visits run A, A1, A2,
// B. A collapsed row is itself visited, but not what lies below it.
void TimeLineModel::walkRows(bool skipCollapsed, const std::function<void(PlaneItem *)> &visit) const
{
    std::vector<PlaneItem *> stack;
    const QList<PlaneItem *> &top = m_root->children();
    for (auto it = top.rbegin(); it != top.rend(); ++it)
        stack.push_back(*it);
    while (!stack.empty()) {
        PlaneItem *row = stack.back();
        stack.pop_back();
        visit(row);
        if (skipCollapsed && row->collapsed)
            continue;
        const QList<PlaneItem *> &children = row->children();
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.push_back(*it);
    }
}

// The reference points at the cached list, whose content changes with the next rebuild; a caller
// that alters the tree must not go on iterating over it.
const QVector<PlaneItem *> &TimeLineModel::visibleRows() const
{
    if (!m_visibleDirty)
        return m_visible;
    m_visibleDirty = false;
    m_visible.clear();
    m_visible.reserve(int(m_rows.size()) + 1);
    walkRows(true, [this](PlaneItem *row) { m_visible.append(row); });
    return m_visible;
}

PlaneItem *TimeLineModel::rowAt(int y) const
{
    // Needed before the division, which cuts towards zero and would put a y just above the plane
    // into the first row.
    if (y < 0)
        return nullptr;
    const int n = y / RowPitch;
    const QVector<PlaneItem *> &rows = visibleRows();
    return n < rows.size() ? rows[n] : nullptr;
}

// The selection is left as it is, so rows hidden by collapsing can still be selected.
void TimeLineModel::setCollapsed(unsigned id, bool collapsed)
{
    PlaneItem *row = rowForId(id);
    if (!row || row->collapsed == collapsed)
        return;
    row->collapsed = collapsed;
    rebuildVisibleRows();
    emit changed();
}

// --- time scale ----------------------------------------------------------------

void TimeLineModel::setMsPerTick(float ms)
{
    // Zero must not get in, since timeToX divides by this value.
    if (ms > 0 && ms != m_msPerTick) {
        m_msPerTick = ms;
        emit changed();
    }
}

// Cuts off fractions of a pixel: at 100 ms and 10 px a tick, 1234 ms gives 123.
int TimeLineModel::timeToX(size_t time) const
{
    return int(std::trunc(double(time) / m_msPerTick * m_pxPerTick));
}

// Snaps down to a whole tick, so it is no exact inverse of timeToX: at 100 ms and 10 px a tick, x
// = 123 gives 1200 ms. An x outside 0..width is clamped first.
size_t TimeLineModel::xToTime(int x, int width) const
{
    x = std::max(0, std::min(x, width));
    return size_t(x / m_pxPerTick) * size_t(m_msPerTick);
}

// --- indicator -----------------------------------------------------------------

int TimeLineModel::currentKeyFrameTime() const
{
    return m_current ? int(m_current->time) : -1;
}

// Called by PlaneItem just before it frees a marker. No signal is sent, as the tree may be in the
// middle of a change.
void TimeLineModel::markerDeleted(KeyFrameButton *marker)
{
    if (m_pressed == marker)
        m_pressed = nullptr;
    if (m_current == marker)
        m_current = nullptr;
}

void TimeLineModel::setIndicator(size_t time)
{
    if (time == m_indicator)
        return;
    m_current = nullptr;
    m_indicator = time;
    determineCurrentMarker();
}

// Takes the first selected row, in order of selection, that has a marker exactly at the indicator;
// one a millisecond off does not count. The search needs sorted markers. Listeners are told even
// when the result is null or the same as before.
void TimeLineModel::determineCurrentMarker()
{
    m_current = nullptr;
    for (PlaneItem *row : m_selected) {
        const QList<KeyFrameButton *> &markers = row->markers();
        auto it = std::lower_bound(markers.begin(), markers.end(), m_indicator,
                                   [](const KeyFrameButton *m, size_t t) { return m->time < t; });
        if (it != markers.end() && (*it)->time == m_indicator) {
            m_current = *it;
            break;
        }
    }
    emit keyFrameButtonSelectedChanged(m_current);
    emit changed();
}

// --- selection -------------------------------------------------------------------

void TimeLineModel::selectRow(PlaneItem *row, bool selected)
{
    if (!row || row->isRoot())
        return;
    row->selected = selected;
    // Removed first in either case, so a row is listed once at most, and selecting it again moves
    // it to the end.
    m_selected.removeAll(row);
    if (selected)
        m_selected.append(row);
    determineCurrentMarker();
}

// An id without a row clears the selection instead of leaving the old one standing.
void TimeLineModel::selectActionRow(unsigned id, bool selected)
{
    PlaneItem *row = rowForId(id);
    if (!row) {
        clearSelection();
        emit changed();
        return;
    }
    selectRow(row, selected);
}

// Sends no signal itself; callers do so afterwards. The anchor goes too, so the next range starts
// afresh.
void TimeLineModel::clearSelection()
{
    for (PlaneItem *row : m_selected)
        row->selected = false;
    m_selected.clear();
    m_lastClicked = m_anchor = nullptr;
}

// Includes rows inside collapsed groups. Groups come before their members, which moveSelectedRows
// depends on.
QList<PlaneItem *> TimeLineModel::selectedItemsInTreeOrder() const
{
    if (m_selected.size() <= 1)
        return m_selected;
    QList<PlaneItem *> out;
    walkRows(false, [&out](PlaneItem *row) {
        if (row->selected)
            out.append(row);
    });
    return out;
}

// --- editing ---------------------------------------------------------------------

KeyFrameButton *TimeLineModel::markerAt(const QPoint &pos) const
{
    PlaneItem *row = rowAt(pos.y());
    if (!row)
        return nullptr;
    const int i = pos.y() / RowPitch;
    const int top = i * RowPitch - 4, bottom = top + RowPitch + 8;
    if (pos.y() < top || pos.y() > bottom)
        return nullptr;
    for (KeyFrameButton *m : row->markers()) {
        // The box reaches one tick width plus 4 px to each side of the marker: at 10 px a tick, a
        // marker at x = 100 is hit from 86 to 114. Where boxes overlap, the earlier marker wins.
        const int left = timeToX(m->time) - m_pxPerTick - 4;
        if (pos.x() >= left && pos.x() <= left + 2 * m_pxPerTick + 8)
            return m;
    }
    return nullptr;
}

// Uses the same left edges as the boxes in markerAt, so the bar overlaps the first marker's box
// and ends where the last one's begins.
bool TimeLineModel::onSpanBar(const PlaneItem *row, int x) const
{
    if (!row || row->markers().size() < 2)
        return false;
    const int first = timeToX(row->markers().front()->time) - m_pxPerTick - 4;
    const int last = timeToX(row->markers().back()->time) - m_pxPerTick - 4;
    return x > first && x < last;
}

void TimeLineModel::clickSelect(PlaneItem *row, bool leftButton, bool onSpan, bool markerHit)
{
    if (!row)
        return;
    if (row->selected) {
        // Keeps a selection that a drag or the context menu acts on.
        if ((leftButton && onSpan) || (!leftButton && !markerHit))
            return;
        // The row is the sole selection already. With several selected, a click that gets this far
        // reduces them to this row.
        if (m_selected.size() == 1)
            return;
    }
    // Worked out before clearSelection empties the list it looks at.
    const bool visibleSelected = std::any_of(m_selected.begin(), m_selected.end(), [this](PlaneItem *r) {
        return visibleRows().contains(r);
    });
    clearSelection();
    if (visibleSelected)
        emit changed();
    selectRow(row, true);
    m_lastClicked = m_anchor = row;
}

// The anchor moves here even when the row is deselected; a following range then starts from it and
// selects it again.
void TimeLineModel::toggleSelect(PlaneItem *row)
{
    if (!row)
        return;
    selectRow(row, !row->selected);
    m_lastClicked = m_anchor = row;
}

QList<PlaneItem *> TimeLineModel::allRowsInTreeOrder() const
{
    QList<PlaneItem *> out;
    walkRows(false, [&out](PlaneItem *row) { out.append(row); });
    return out;
}

void TimeLineModel::rangeSelect(PlaneItem *row)
{
    if (!row)
        return;
    m_lastClicked = row;
    if (!m_anchor)
        m_anchor = row;
    // Drops what joined after the anchor, so a new range replaces the last one. With rows A to D
    // and anchor B, a range to D and then one to A leaves B, A. Rows selected before the anchor
    // stay.
    const int anchorAt = m_selected.indexOf(m_anchor);
    if (anchorAt >= 0) {
        while (m_selected.size() > anchorAt + 1)
            selectRow(m_selected.back(), false);
    }
    // The selection runs from the anchor towards the clicked row, which
    // decides the order of the joins.
    const QList<PlaneItem *> rows = allRowsInTreeOrder();
    const int from = rows.indexOf(m_anchor), to = rows.indexOf(row);
    if (from < 0 || to < 0)
        return;
    const int step = to >= from ? 1 : -1;
    // No loop condition, because the end row belongs to the range in both directions.
    for (int i = from;; i += step) {
        if (!rows[i]->selected)
            selectRow(rows[i], true);
        if (i == to)
            break;
    }
}

bool TimeLineModel::moveSelectedRows(int64_t offset)
{
    // Targets are fixed before anything moves, and one below zero refuses the whole step. With a
    // group at 1000, its selected member at 1500 and an offset of 200, the targets are 1200 and
    // 1700; the group takes the member to 1700, where moveTo finds nothing left to do. Reading
    // times during the move would take it to 1900.
    std::vector<std::pair<PlaneItem *, size_t>> targets;
    for (PlaneItem *row : selectedItemsInTreeOrder()) {
        if (row->markers().isEmpty())
            continue;
        const int64_t t = int64_t(row->markers().front()->time) + offset;
        if (t < 0)
            return false;
        targets.emplace_back(row, size_t(t));
    }
    // Ancestors first: a member a selected group has already moved is at
    // its target and stays.
    for (const auto &target : targets)
        target.first->moveTo(target.second);
    if (!targets.empty())
        emit changed();
    return !targets.empty();
}

void TimeLineModel::commitSelectedRows()
{
    AniActionManager *doc = AniActionManager::instance();
    const bool merging = doc->isUndoMerging();
    // Copied: a commit notifies the document, which may touch the list.
    const QList<PlaneItem *> rows = m_selected;
    for (PlaneItem *row : rows) {
        // An earlier commit may have removed this row, so the pointer is compared with the list
        // before it is used.
        if (!m_selected.contains(row))
            continue;
        // The first row that commits does so under the caller's setting, the later ones with
        // merging on; the setting is put back after the loop.
        if (row->commit())
            doc->setUndoMerging(true);
    }
    doc->setUndoMerging(merging);
    emit changed();
}
