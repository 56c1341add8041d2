/*
 * Keeps a tree of rows with time-sorted key frames, paints it, and turns mouse input into
 * selection and dragging. m_top holds the tree; m_visible is its flattened, depth-first list
 * without the children of collapsed rows, and a row's index there times kRowPitch is its y
 * position. Painting, hit tests and the height read m_visible, so a change to the tree has to
 * reach it before updateHeight. Between beginBatch and endBatch that work is put off for added and
 * collapsed rows. Unlinked key frames stay in m_graveyard until clear, so pointers held elsewhere
 * remain valid that long.
 */
#include "Sim4dTimerLinePlane.h"

#include "Sim4dKeyFrameButton.h"
#include "Sim4dPlaneItem.h"

#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

Sim4dTimerLinePlane::Sim4dTimerLinePlane(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Tips are set from mouseMoveEvent, which Qt sends without a pressed button only when tracking
    // is on.
    setMouseTracking(true);
}

Sim4dTimerLinePlane::~Sim4dTimerLinePlane()
{
    for (Sim4dPlaneItem *row : m_top)
        delete row;
}

// Cuts toward zero: with 1000 ms per tick and 5 px ticks, 2500 ms is 12.5 and lands on pixel 12.
int Sim4dTimerLinePlane::xOf(uint64_t time) const
{
    return int(std::trunc(double(time) / m_msPerTick * m_tickWidth));
}

void Sim4dTimerLinePlane::setMsPerTick(float ms)
{
    // xOf divides by this value, so zero and negative values are ignored and the old scale stays.
    if (ms > 0) {
        m_msPerTick = ms;
        update();
    }
}

// Minutes are not wrapped into hours and the rest below a second is dropped: 125900 gives 2
// minutes and 5 seconds.
QString Sim4dTimerLinePlane::timeText(uint64_t ms)
{
    return QString::number(qulonglong(ms / 60000)) + tr("min") + QString::number(qulonglong(ms / 1000 % 60)) + tr("sec");
}

// Returns the real list, not a copy, so that callers can unlink a row through it. The row must not
// be null.
std::vector<Sim4dPlaneItem *> &Sim4dTimerLinePlane::siblingsOf(Sim4dPlaneItem *row)
{
    return row->parent ? row->parent->children : m_top;
}

// A parent comes before its children, and a collapsed row is still listed itself; just its subtree
// is left out.
void Sim4dTimerLinePlane::collectVisible(Sim4dPlaneItem *row)
{
    m_visible.push_back(row);
    if (!row->collapsed)
        for (Sim4dPlaneItem *c : row->children)
            collectVisible(c);
}

void Sim4dTimerLinePlane::rebuildVisible()
{
    m_visible.clear();
    for (Sim4dPlaneItem *row : m_top)
        collectVisible(row);
}

Sim4dPlaneItem *Sim4dTimerLinePlane::addItem(Sim4dPlaneItem *parent)
{
    auto *row = new Sim4dPlaneItem(parent);
    std::vector<Sim4dPlaneItem *> &siblings = parent ? parent->children : m_top;
    // The row shown just before the new one: the last shown row of the
    // previous sibling's subtree, else the parent.
    Sim4dPlaneItem *before = parent;
    if (!siblings.empty()) {
        before = siblings.back();
        while (!before->collapsed && !before->children.empty())
            before = before->children.back();
    }
    siblings.push_back(row);
    // In a batch the row is linked into the tree but not into m_visible; endBatch rebuilds that
    // list.
    if (m_batch)
        return row;
    // One collapsed ancestor is enough to hide the new row; then neither the list nor the height
    // changes.
    bool shown = true;
    for (const Sim4dPlaneItem *p = parent; p && shown; p = p->parent)
        shown = !p->collapsed;
    if (shown) {
        // Rows are mostly added depth first, so the one before is found at
        // the end; a full rebuild only when it is not shown at all.
        const auto at = std::find(m_visible.rbegin(), m_visible.rend(), before);
        if (!before)
            m_visible.insert(m_visible.begin(), row);
        else if (at != m_visible.rend())
            m_visible.insert(at.base(), row);
        else
            rebuildVisible();
        // In the insert above, base() of a reverse iterator points one past the element found, so
        // the row lands right behind it. With A, A1, B shown, a new child of A finds A1 and gives
        // A, A1, new, B.
        updateHeight();
        update();
    }
    return row;
}

Sim4dKeyFrameButton *Sim4dTimerLinePlane::addKeyFrame(Sim4dPlaneItem *row, uint64_t time, const QDate &date)
{
    if (!row)
        return nullptr;
    auto *k = new Sim4dKeyFrameButton;
    k->time = time;
    k->row = row;
    k->date = date;
    // After the key frames of the same time: the order a stable sort of
    // the appended list would give.
    const auto at = std::upper_bound(row->keyFrames.begin(), row->keyFrames.end(), time,
                                     [](uint64_t t, const Sim4dKeyFrameButton *b) { return t < b->time; });
    row->keyFrames.insert(at, k);
    if (!m_batch)
        update();
    return k;
}

// An invalid date means that the time alone decides; of several matches the first in the list is
// returned.
Sim4dKeyFrameButton *Sim4dTimerLinePlane::findKeyFrame(Sim4dPlaneItem *row, uint64_t time, const QDate &date) const
{
    if (!row)
        return nullptr;
    const bool byDate = date.isValid();
    for (Sim4dKeyFrameButton *k : row->keyFrames)
        if (k->time == time && (!byDate || k->date == date))
            return k;
    return nullptr;
}

// Takes the subtree out of m_visible while its rows still exist, and collects the dates of those
// that were listed there. Children are visited even when the row itself is hidden.
void Sim4dTimerLinePlane::forgetSubtree(Sim4dPlaneItem *row, std::vector<QDate> &dates)
{
    auto v = std::find(m_visible.begin(), m_visible.end(), row);
    if (v != m_visible.end()) {
        for (const Sim4dKeyFrameButton *k : row->keyFrames)
            dates.push_back(k->date);
        m_visible.erase(v);
    }
    for (Sim4dPlaneItem *c : row->children)
        forgetSubtree(c, dates);
}

// Unlinks first, then clears the pointers into the subtree, and deletes last, because the isWithin
// tests need the rows intact. A current key frame lost this way is dropped without a signal.
std::vector<QDate> Sim4dTimerLinePlane::removeItem(Sim4dPlaneItem *row)
{
    std::vector<QDate> dates;
    if (!row)
        return dates;
    auto &list = siblingsOf(row);
    auto it = std::find(list.begin(), list.end(), row);
    if (it == list.end())
        return dates;
    list.erase(it);
    forgetSubtree(row, dates);
    // Nothing may keep pointing into the subtree once it is deleted.
    if (m_current && m_current->row && m_current->row->isWithin(row))
        m_current = nullptr;
    if (m_pressed && m_pressed->row && m_pressed->row->isWithin(row))
        m_pressed = nullptr;
    m_selected.erase(std::remove_if(m_selected.begin(), m_selected.end(), [row](Sim4dPlaneItem *r) { return r->isWithin(row); }),
                     m_selected.end());
    // Unlinked key frames outlive their row here, so their back pointer is reset before the row
    // goes.
    for (auto &k : m_graveyard)
        if (k->row && k->row->isWithin(row))
            k->row = nullptr;
    delete row;
    updateHeight();
    update();
    return dates;
}

void Sim4dTimerLinePlane::removeKeyFrame(Sim4dKeyFrameButton *keyFrame)
{
    if (!keyFrame || !keyFrame->row)
        return;
    auto &list = keyFrame->row->keyFrames;
    auto it = std::find(list.begin(), list.end(), keyFrame);
    // A key frame already unlinked is no longer in the list. Leaving here keeps a second call from
    // putting it into the graveyard twice, which would free it twice.
    if (it == list.end())
        return;
    list.erase(it);
    keyFrame->row->sortKeyFrames();
    // An unlinked key frame cannot be dragged on.
    if (m_pressed == keyFrame)
        m_pressed = nullptr;
    // The graveyard takes ownership; the object itself is freed later, so a caller may still read
    // it after this call.
    m_graveyard.emplace_back(keyFrame);
}

void Sim4dTimerLinePlane::clear()
{
    // Everything goes: the rows are deleted whole (each takes its key
    // frames and children), the unlinked key frames with the graveyard.
    std::vector<Sim4dPlaneItem *> top;
    // m_top is emptied before the deletes, so it holds no pointer to a row that is already gone.
    top.swap(m_top);
    for (Sim4dPlaneItem *row : top)
        delete row;
    m_pressed = nullptr;
    m_current = nullptr;
    m_visible.clear();
    m_selected.clear();
    m_currentTime = 0;
    m_graveyard.clear();
    updateHeight();
    update();
}

void Sim4dTimerLinePlane::setItemCollapsed(Sim4dPlaneItem *row, bool collapsed)
{
    if (!row)
        return;
    // In a batch the flag alone is stored, and endBatch applies it to the visible list.
    row->collapsed = collapsed;
    if (m_batch)
        return;
    rebuildVisible();
    updateHeight();
    update();
}

// Calls are not counted: the first endBatch ends the batch, however many times it was begun.
void Sim4dTimerLinePlane::beginBatch()
{
    m_batch = true;
}

void Sim4dTimerLinePlane::endBatch()
{
    if (!m_batch)
        return;
    m_batch = false;
    rebuildVisible();
    updateHeight();
    update();
}

void Sim4dTimerLinePlane::setItemFramed(Sim4dPlaneItem *row, bool framed)
{
    if (!row)
        return;
    row->framed = framed;
    if (!m_batch)
        update();
}

void Sim4dTimerLinePlane::setItemMovable(Sim4dPlaneItem *row, bool movable)
{
    // Needs no repaint, since the flag is read by the mouse handlers and not by paintEvent.
    if (row)
        row->movable = movable;
}

// Ordered rows behave differently in a drag: a key frame stays between its neighbours and one at
// time 0 is fixed. They are also the rows retimeOtherRows works from.
void Sim4dTimerLinePlane::setItemOrdered(Sim4dPlaneItem *row)
{
    if (row)
        row->ordered = true;
}

void Sim4dTimerLinePlane::moveItem(Sim4dPlaneItem *row, Sim4dPlaneItem *newParent, int index)
{
    // A row moved below itself would make a cycle in the tree.
    if (!row || (newParent && newParent->isWithin(row)))
        return;
    // The row is taken out before the index is applied. In A, B, C, moving A to 2 within the same
    // parent leaves B, C and then gives B, C, A. An index past the end appends.
    auto &from = siblingsOf(row);
    from.erase(std::remove(from.begin(), from.end(), row), from.end());
    auto &to = newParent ? newParent->children : m_top;
    if (index < 0)
        to.push_back(row);
    else
        to.insert(to.begin() + std::min<size_t>(size_t(index), to.size()), row);
    row->parent = newParent;
    updateHeight();
    update();
}

// Replaces the selection instead of adding to it, then lets findCurrent look for a key frame of
// this row at the current time.
void Sim4dTimerLinePlane::selectItem(Sim4dPlaneItem *row, bool selected)
{
    if (!row)
        return;
    for (Sim4dPlaneItem *r : m_visible)
        r->selected = false;
    m_selected.clear();
    update();
    row->selected = selected;
    m_selected.push_back(row);
    findCurrent();
    update();
}

void Sim4dTimerLinePlane::clearSelection()
{
    for (Sim4dPlaneItem *r : m_visible)
        r->selected = false;
    m_selected.clear();
    update();
}

// The binary search relies on the row's key frames being in time order. It needs an exact time
// match, and the first selected row that has one wins.
void Sim4dTimerLinePlane::findCurrent()
{
    m_current = nullptr;
    const uint64_t t = m_currentTime;
    for (Sim4dPlaneItem *row : m_selected) {
        auto it = std::lower_bound(row->keyFrames.begin(), row->keyFrames.end(), t,
                                   [](const Sim4dKeyFrameButton *k, uint64_t v) { return k->time < v; });
        if (it != row->keyFrames.end() && (*it)->time == t) {
            m_current = *it;
            break;
        }
    }
    // Sent even when nothing was found, so receivers must accept null.
    emit keyFrameButtonSelectedChanged(m_current);
    update();
}

void Sim4dTimerLinePlane::setCurrentTime(uint64_t time)
{
    // An unchanged time returns before findCurrent, so it sends no signal.
    if (time == m_currentTime)
        return;
    m_currentTime = time;
    findCurrent();
}

// Unlike findCurrent, this sends no signal.
void Sim4dTimerLinePlane::setCurrentKeyFrame(Sim4dKeyFrameButton *keyFrame)
{
    m_current = keyFrame;
    update();
}

void Sim4dTimerLinePlane::setKeyFrameTime(Sim4dKeyFrameButton *keyFrame, uint64_t time)
{
    if (!keyFrame)
        return;
    // A new time can break the order the binary searches depend on, hence the sort. An unlinked
    // key frame whose row is gone just takes the time.
    keyFrame->time = time;
    if (keyFrame->row)
        keyFrame->row->sortKeyFrames();
    update();
}

// One tick to either side of the key frame: time 4000 in row 2 is at x 20, so the area starts at
// 15, 42 and measures 10 by 21. A row that is not shown counts as -1 and ends up above the plane.
QRect Sim4dTimerLinePlane::keyFrameRect(const Sim4dKeyFrameButton *keyFrame) const
{
    return QRect(xOf(keyFrame->time) - m_tickWidth, rowOf(keyFrame->row) * kRowPitch, 2 * m_tickWidth, kRowPitch);
}

Sim4dPlaneItem *Sim4dTimerLinePlane::itemAt(int y) const
{
    // Integer division rounds toward zero, so without this test y = -5 would hit row 0.
    if (y < 0)
        return nullptr;
    const size_t i = size_t(y / kRowPitch);
    return i < m_visible.size() ? m_visible[i] : nullptr;
}

int Sim4dTimerLinePlane::rowOf(const Sim4dPlaneItem *row) const
{
    auto it = std::find(m_visible.begin(), m_visible.end(), row);
    return it == m_visible.end() ? -1 : int(it - m_visible.begin());
}

Sim4dKeyFrameButton *Sim4dTimerLinePlane::keyFrameAt(int x, int y) const
{
    Sim4dPlaneItem *row = itemAt(y);
    if (!row)
        return nullptr;
    // Areas of close key frames overlap; the earlier one in the list is taken.
    for (Sim4dKeyFrameButton *k : row->keyFrames)
        if (keyFrameRect(k).contains(x, y))
            return k;
    return nullptr;
}

// Fits the key frames of the other visible rows to a moved one by date: those between the previous
// date and its own, or its own and the next, are placed in proportion to the days, and those on
// its own date take its time. A neighbour from another row is not used.
void Sim4dTimerLinePlane::retimeOtherRows(Sim4dPlaneItem *row, Sim4dKeyFrameButton *keyFrame, Sim4dKeyFrameButton *previous,
                                          Sim4dKeyFrameButton *next)
{
    if (!row || !keyFrame || !row->ordered || previous == next)
        return;
    const bool prevIn = previous && previous->row == row;
    const bool nextIn = next && next->row == row;
    if (!prevIn && !nextIn)
        return;
    const QDate kd = keyFrame->date;
    const int64_t kt = int64_t(keyFrame->time);
    for (Sim4dPlaneItem *other : m_visible) {
        if (other == row)
            continue;
        for (Sim4dKeyFrameButton *j : other->keyFrames) {
            const QDate dj = j->date;
            // The strict comparison also keeps the divisor above zero. If previous is day 0 at 0
            // ms and the moved one day 10 at 5000 ms, a key frame on day 4 gets 4 * 5000 / 10 =
            // 2000 ms.
            if (prevIn && previous->date < dj && dj < kd) {
                const int64_t at = int64_t(previous->time);
                j->time = uint64_t(int64_t(previous->date.daysTo(dj)) * (kt - at) / int64_t(previous->date.daysTo(kd)) + at);
            } else if (dj == kd) {
                j->time = keyFrame->time;
            } else if (nextIn && kd < dj && dj < next->date) {
                const int64_t bt = int64_t(next->time);
                j->time = uint64_t(int64_t(kd.daysTo(dj)) * (bt - kt) / int64_t(kd.daysTo(next->date)) + kt);
            }
        }
    }
}

void Sim4dTimerLinePlane::updateHeight()
{
    resize(width(), kRowPitch * int(m_visible.size()));
}

std::vector<Sim4dKeyFrameButton *> Sim4dTimerLinePlane::keyFrameButtons(const Sim4dPlaneItem *row) const
{
    return row ? row->keyFrames : std::vector<Sim4dKeyFrameButton *>();
}

void Sim4dTimerLinePlane::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    const int w = width();
    const QRect exposed = event->rect();
    int r = 0;
    for (const Sim4dPlaneItem *row : m_visible) {
        // Counted up before the skip below, so rows outside the exposed area still take their
        // place.
        const int y = r++ * kRowPitch;
        if (y > exposed.bottom() || y + kRowPitch < exposed.top())
            continue;
        const QBrush &bg = row->framed ? (row->selected ? m_selectedRowBrush : m_rowBrush) : m_plainRowBrush;
        p.fillRect(QRect(0, y, w, kRowHeight), bg);
        if (row->framed) {
            p.setPen(m_gridPen);
            if (row->keyFrames.size() >= 2) {
                const int a = xOf(row->keyFrames.front()->time);
                const int b = xOf(row->keyFrames.back()->time);
                p.fillRect(QRect(a, y, b - a, kRowHeight), m_spanBrush);
            }
            // Rounded down to a whole tick, so a partial repaint draws the grid on the same pixels
            // as a full one: 23 becomes 20.
            const int from = std::max(0, exposed.left() / m_tickWidth * m_tickWidth);
            const int to = std::min(w + 5, exposed.right() + m_tickWidth);
            for (int x = from; x <= to; x += m_tickWidth)
                p.drawLine(x, y, x, y + kRowHeight);
            const int top = y + (kRowHeight - m_markerHeight) / 2;
            for (const Sim4dKeyFrameButton *k : row->keyFrames) {
                const int x = xOf(k->time);
                if (x + 6 < exposed.left() || x - 6 > exposed.right())
                    continue;
                p.setPen(k == m_current ? m_currentMarkerPen : m_markerPen);
                p.drawLine(x, y, x, y + kRowHeight);
                p.drawRect(QRect(x - 5, top, 10, m_markerHeight));
                p.fillRect(QRect(x - 4, top + 1, 9, 7), k == m_pressed ? m_pressedMarkerBrush : m_markerBrush);
            }
        }
        p.setPen(m_gridPen);
        p.drawLine(0, y + kRowHeight, w, y + kRowHeight);
    }
    // Drawn last so that the indicator lies over the rows and markers.
    p.setPen(m_indicatorPen);
    const int xi = xOf(m_currentTime);
    p.drawLine(xi, 0, xi, kRowPitch * int(m_visible.size()));
}

void Sim4dTimerLinePlane::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->pos();
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton)
        return;
    Sim4dPlaneItem *row = itemAt(pos.y());
    Sim4dKeyFrameButton *k = keyFrameAt(pos.x(), pos.y());
    if (event->button() == Qt::LeftButton && k)
        m_pressed = k;
    // A press beside the key frames gives null here and so clears the current one.
    if (k != m_current) {
        m_current = k;
        emit keyFrameButtonSelectedChanged(k);
    }
    emit mousePressItem(row);
    // k is used again after two signals, so a directly connected slot must not free it.
    if (event->button() == Qt::RightButton && k)
        emit keyFrameButtonContext(k);
    update();
}

void Sim4dTimerLinePlane::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->pos();
    Sim4dKeyFrameButton *k = m_pressed;
    if ((event->buttons() & Qt::LeftButton) && k && k->row && k->row->movable && !(k->row->ordered && k->time == 0)) {
        Sim4dPlaneItem *row = k->row;
        int x = pos.x();
        if (row->ordered) {
            auto it = std::find(row->keyFrames.begin(), row->keyFrames.end(), k);
            const Sim4dKeyFrameButton *a = it != row->keyFrames.begin() && it != row->keyFrames.end() ? *(it - 1) : nullptr;
            const Sim4dKeyFrameButton *b = it != row->keyFrames.end() && it + 1 != row->keyFrames.end() ? *(it + 1) : nullptr;
            const int lo = a ? xOf(a->time) : 0;
            const int hi = b ? xOf(b->time) : width();
            // Keeps the order without sorting. With neighbours at x 20 and 50, a mouse at 10 is
            // set to 25 and one at 60 to 45, so the time stays within 5000 to 9000.
            x = std::max(x, lo + 5);
            if (x >= hi)
                x = hi - 5;
        } else if (x < 1) {
            x = 0;
        }
        // Snaps down to a whole tick: x 23 is tick 4, or 4000 ms. Moves within the same tick
        // therefore change nothing and send no signal.
        const uint64_t t = uint64_t(std::max(0, x) / m_tickWidth) * uint64_t(m_msPerTick);
        if (t != k->time) {
            // Must be tested before the time is overwritten; the end time follows the key frame
            // that marks it.
            if (k->time == m_endTime && row->ordered)
                m_endTime = t;
            k->time = t;
            if (!row->ordered)
                row->sortKeyFrames();
            emit keyFrameButtonChanging(k);
            update();
        }
    }
    QString tip;
    Sim4dKeyFrameButton *over = keyFrameAt(pos.x(), pos.y());
    if (over) {
        tip = over->date.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("(") + timeText(over->time) + QStringLiteral(")");
    } else if (Sim4dPlaneItem *row = itemAt(pos.y())) {
        if (row->keyFrames.size() >= 2) {
            if (!row->name.isEmpty())
                tip = row->name + QStringLiteral("\n");
            const Sim4dKeyFrameButton *first = row->keyFrames.front();
            const Sim4dKeyFrameButton *last = row->keyFrames.back();
            tip += first->date.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("(") + timeText(first->time) + QStringLiteral(")--")
                   + last->date.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("(") + timeText(last->time) + QStringLiteral(")");
        }
    }
    m_lastTip = tip;
    // An empty text hides a tip that is still showing.
    QToolTip::showText(event->globalPos(), tip, this);
}

void Sim4dTimerLinePlane::mouseReleaseEvent(QMouseEvent *)
{
    Sim4dKeyFrameButton *k = m_pressed;
    if (k && k->row && k->row->movable) {
        update();
        // Reset before the signal, so a slot that asks pressedKeyFrame() already gets null. The
        // signal is sent for a movable row even if the key frame was just clicked and not dragged.
        m_pressed = nullptr;
        emit keyFrameButtonChanged(k);
    }
    m_pressed = nullptr;
}

void Sim4dTimerLinePlane::wheelEvent(QWheelEvent *event)
{
    // The event lives for the duration of this call, so the signal needs a direct connection.
    emit mouseWheel(event);
}
