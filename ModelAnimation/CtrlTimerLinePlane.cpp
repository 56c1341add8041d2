/*
 * Draws the rows of the time line and turns mouse input and menu entries into signals. A press
 * finds the row, marker and span bar under the pointer, updates the model's selection and then
 * chooses the menu entries. A move shifts the pressed marker or the selected rows, and the release
 * commits the shift. The pressed and current markers and the last clicked row are held by the
 * model, while the row-drag flag and its start time are held here, so moves and releases depend on
 * the press before them.
 */
#include "CtrlTimerLinePlane.h"

#include "KeyFrameButton.h"
#include "PlaneItem.h"
#include "TimeLineModel.h"

#include <AniAction.h>
#include <AniActionKinds.h>

#include <QAction>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

CtrlTimerLinePlane::CtrlTimerLinePlane(QWidget *parent)
    : QWidget(parent),
      m_model(new TimeLineModel(this)),
      m_gridPen(QColor(239, 239, 239)),
      m_markerPen(QColor(72, 184, 210)),
      m_currentMarkerPen(QColor(233, 0, 0)),
      m_fixedMarkerPen(QColor(192, 192, 192)),
      m_indicatorPen(QColor(233, 0, 0)),
      m_selectedRowBrush(QColor(205, 235, 255)),
      m_rowBrush(Qt::white),
      m_spanBrush(QColor(173, 216, 230)),
      m_groupSpanBrush(QColor(220, 145, 25)),
      m_markerBrush(QColor(89, 192, 216)),
      m_pressedMarkerBrush(Qt::white),
      m_fixedMarkerBrush(QColor(192, 192, 192))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setFocusPolicy(Qt::StrongFocus);
    setContextMenuPolicy(Qt::NoContextMenu);
    connect(m_model, &TimeLineModel::changed, this, qOverload<>(&QWidget::update));
    connect(m_model, &TimeLineModel::keyFrameButtonSelectedChanged, this,
            &CtrlTimerLinePlane::keyFrameButtonSelectedChanged);

    const struct {
        const char *text;
        void (CtrlTimerLinePlane::*signal)();
    } entries[] = {
        {"删除", &CtrlTimerLinePlane::sigDelKeyFrame},   {"添加", &CtrlTimerLinePlane::sigAddKeyFrame},
        {"复制", &CtrlTimerLinePlane::sigCopyKeyFrame},  {"清空", &CtrlTimerLinePlane::sigClearKeyFrame},
        {"正序首尾相接", nullptr},                       {"倒序首尾相接", nullptr},
    };
    // The position in this table is the entry's bit in setMenuMasks, and SlotAutoSortedTime looks
    // up positions 4 and 5, so reordering the table means changing both.
    for (const auto &entry : entries) {
        auto *action = new QAction(QString::fromUtf8(entry.text), this);
        if (entry.signal)
            connect(action, &QAction::triggered, this, entry.signal);
        else
            connect(action, &QAction::triggered, this, &CtrlTimerLinePlane::SlotAutoSortedTime);
        addAction(action);
        m_entries.append(action);
    }
    // The shortcut works while the plane or a child has the focus, which a mouse press gives it. A
    // disabled action ignores its shortcut, so the menu masks also decide whether the key deletes
    // anything.
    m_entries[0]->setShortcut(QKeySequence(QStringLiteral("delete")));
    m_entries[0]->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    setMenuMasks(0, 0);
}

// The model is a child object, destroyed by the base class after this class's pens and brushes are
// gone.
CtrlTimerLinePlane::~CtrlTimerLinePlane()
{
    // The rows go before the widget, so nothing repaints from a half-gone plane.
    disconnect(m_model, nullptr, this, nullptr);
}

// Replaces the menu state left by the last press with one that depends on the current marker
// alone.
void CtrlTimerLinePlane::setIndicator(size_t time)
{
    m_model->setIndicator(time);
    updateMasksForIndicator();
}

void CtrlTimerLinePlane::setMenuMasks(int enabled, int shown)
{
    setContextMenuPolicy(enabled == 0 && shown == 0 ? Qt::NoContextMenu : Qt::ActionsContextMenu);
    for (int i = 0; i < m_entries.size(); ++i) {
        m_entries[i]->setEnabled(enabled & (1 << i));
        m_entries[i]->setVisible(shown & (1 << i));
    }
}

namespace {

// Sums of entry bits: 15 is delete, add, copy and clear (1+2+4+8), 13 is the same without add, 48
// is both joins (16+32), and 10 is add and clear (2+8).
enum { MaskKeyFrames = 15, MaskIndicator = 13, MaskJoins = 48, MaskAddClear = 10 };

// The range test relies on the kinds that have editable key frames being numbered without a gap
// from AniKindPosition to AniKindCamera.
bool editsKeyFrames(const AniAction *action)
{
    return action && action->aniType() >= AniKindPosition && action->aniType() <= AniKindCamera;
}

const AniAction *rowAction(const KeyFrameButton *marker)
{
    return marker && marker->owner ? marker->owner->action() : nullptr;
}

} // namespace

void CtrlTimerLinePlane::updateMasksForIndicator()
{
    const int mask = editsKeyFrames(rowAction(m_model->currentMarker())) ? MaskIndicator : 0;
    setMenuMasks(mask, mask);
}

// Example: a press on empty space with one transform row selected shows 48 | 10 = 58. The joins
// stay disabled because they need two rows, and add and clear are enabled if the action has key
// frames. A marker that is not movable brings no entries of its own.
void CtrlTimerLinePlane::updateMasksAfterPress(KeyFrameButton *underPoint)
{
    int enabled = 0, shown = 0;
    // A right click on a movable marker offers its key-frame entries as a
    // left press would, without starting a drag.
    if (underPoint && underPoint->movable) {
        if (editsKeyFrames(rowAction(underPoint)))
            enabled = shown = MaskKeyFrames;
    } else if (!underPoint) {
        int count = 0;
        for (const PlaneItem *row : m_model->selectedItems()) {
            // One camera row among the selected rows rules out joining, whatever was counted
            // before it.
            if (row->action() && row->action()->aniType() == AniKindCamera) {
                count = 0;
                break;
            }
            if (!row->markers().isEmpty() && !row->isGroup())
                ++count;
        }
        enabled = count >= 2 ? MaskJoins : 0;
        shown = MaskJoins;
    }
    const PlaneItem *last = m_model->lastClickedRow();
    if (m_model->selectedItems().size() == 1 && last && editsKeyFrames(last->action())) {
        shown |= MaskAddClear;
        if (last->action()->keyFrameCount() > 0)
            enabled |= MaskAddClear;
    }
    setMenuMasks(enabled, shown);
}

size_t CtrlTimerLinePlane::indicator() const
{
    return m_model->indicator();
}

void CtrlTimerLinePlane::setMsPerTick(float ms)
{
    m_model->setMsPerTick(ms);
}

float CtrlTimerLinePlane::msPerTick() const
{
    return m_model->msPerTick();
}

int CtrlTimerLinePlane::pxPerTick() const
{
    return m_model->pxPerTick();
}

PlaneItem *CtrlTimerLinePlane::root() const
{
    return m_model->root();
}

void CtrlTimerLinePlane::SlotAutoSortedTime()
{
    QObject *from = sender();
    // The null test matters because value() returns null for a missing entry, which would
    // otherwise match the null sender of a direct call.
    if (from && from == m_entries.value(4))
        emit sigAutoSortedTime(0);
    else if (from && from == m_entries.value(5))
        emit sigAutoSortedTime(1);
}

void CtrlTimerLinePlane::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    const QRect exposed = event->rect();
    const QVector<PlaneItem *> &rows = m_model->visibleRows();
    const int pitch = TimeLineModel::RowPitch;
    const int rowHeight = TimeLineModel::RowHeight;
    const int px = m_model->pxPerTick();
    const int w = width();
    const int markerTop = (rowHeight - TimeLineModel::MarkerHeight) / 2;
    // Only the rows and ticks of the exposed part: the plane is as tall as
    // all rows and as wide as the time line.
    const int firstRow = std::max(0, exposed.top() / pitch);
    // With no rows this is -1, so the loop below does not run.
    const int lastRow = std::min(int(rows.size()) - 1, exposed.bottom() / pitch);
    // Rounds down to a whole tick so that partial repaints meet the existing grid: with 10 pixels
    // per tick, a left edge of 37 starts at 30.
    const int gridFrom = std::max(0, exposed.left() / px * px);
    const int gridTo = std::min(w + px, exposed.right() + px);
    // Markers whose box reaches into the exposed columns.
    const size_t tFrom = m_model->xToTime(exposed.left() - 2 * px, w);
    for (int i = firstRow; i <= lastRow; ++i) {
        PlaneItem *row = rows[i];
        const int y = i * pitch;
        p.fillRect(QRect(0, y, w, rowHeight), row->selected ? m_selectedRowBrush : m_rowBrush);
        const QList<KeyFrameButton *> &markers = row->markers();
        // The span bar runs from the first to the last marker, so it needs at least two. It is
        // painted before the grid and the markers, which lie on top of it.
        if (markers.size() >= 2) {
            const int x0 = m_model->timeToX(markers.front()->time);
            const int x1 = m_model->timeToX(markers.back()->time);
            p.fillRect(QRect(x0, y, x1 - x0, rowHeight), row->isGroup() ? m_groupSpanBrush : m_spanBrush);
        }
        p.setPen(m_gridPen);
        for (int x = gridFrom; x <= gridTo; x += px)
            p.drawLine(x, y, x, y + rowHeight);
        // The binary search and the early break below both need the row's markers sorted by time.
        auto it = std::lower_bound(markers.begin(), markers.end(), tFrom,
                                   [](const KeyFrameButton *m, size_t t) { return m->time < t; });
        for (; it != markers.end(); ++it) {
            const KeyFrameButton *m = *it;
            const int x = m_model->timeToX(m->time);
            if (x - px > exposed.right())
                break;
            // Pen and brush are chosen separately, so a marker being dragged can have the current
            // marker's outline and the pressed marker's fill.
            const QPen &pen = m == m_model->currentMarker() ? m_currentMarkerPen
                              : m->movable                  ? m_markerPen
                                                            : m_fixedMarkerPen;
            const QBrush &brush = m == m_model->pressedMarker() ? m_pressedMarkerBrush
                                  : m->movable                   ? m_markerBrush
                                                                 : m_fixedMarkerBrush;
            p.setPen(pen);
            p.drawLine(x, y, x, y + rowHeight);
            p.drawRect(QRect(x - px, y + markerTop, 2 * px, TimeLineModel::MarkerHeight));
            // Inset by one pixel to keep the outline: with 10 pixels per tick the outline spans
            // x-10 to x+10 and the fill x-9 to x+9.
            p.fillRect(QRect(x - px + 1, y + markerTop + 1, 2 * px - 1, TimeLineModel::MarkerHeight - 1), brush);
        }
        p.setPen(m_gridPen);
        p.drawLine(0, y + rowHeight, w, y + rowHeight);
    }
    // Drawn last so that no row covers it.
    const int x = m_model->timeToX(m_model->indicator());
    p.setPen(m_indicatorPen);
    p.drawLine(x, 0, x, int(rows.size()) * pitch);
}

void CtrlTimerLinePlane::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    const QPoint pos = event->pos();
    const bool left = event->buttons() & Qt::LeftButton;
    // The left button wins when both are held.
    const bool right = !left && (event->buttons() & Qt::RightButton);
    PlaneItem *row = m_model->rowAt(pos.y());
    KeyFrameButton *hit = m_model->markerAt(pos);
    const bool onSpan = m_model->onSpanBar(row, pos.x());

    if (event->modifiers() & Qt::ShiftModifier) {
        if (left)
            m_model->rangeSelect(row);
    } else if (event->modifiers() & Qt::ControlModifier) {
        if (left)
            m_model->toggleSelect(row);
    } else {
        m_model->clickSelect(row, left, onSpan, hit != nullptr);
    }

    // Both are cleared first, so a press beside the markers leaves none pressed or current.
    m_model->setPressedMarker(nullptr);
    m_model->setCurrentMarker(nullptr);
    if (left || right) {
        if (left && hit && hit->movable)
            m_model->setPressedMarker(hit);
        // A fixed marker can become current, but it is never set as pressed and so cannot be
        // dragged.
        if (hit) {
            m_model->setCurrentMarker(hit);
            emit keyFrameButtonSelectedChanged(hit);
        }
        emit mousePressItem(row);
        // Rows are dragged by their span bar; a press on a marker within it belongs to that
        // marker.
        if (left && !hit && onSpan) {
            m_rowDrag = true;
            m_model->setLastClickedRow(row);
            m_dragStart = m_model->xToTime(pos.x(), width());
        }
        update();
    }
    // Must come last, as it reads the selection and the last clicked row set above.
    updateMasksAfterPress(hit);
}

void CtrlTimerLinePlane::mouseMoveEvent(QMouseEvent *event)
{
    // Only the left button drags.
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const size_t t = m_model->xToTime(event->pos().x(), width());
    if (KeyFrameButton *marker = m_model->pressedMarker()) {
        // No signal goes out when the time is unchanged or the row refuses the move.
        if (t == marker->time || !marker->owner->moveMarker(marker, t))
            return;
        emit keyFrameButtonChanging(marker);
        update();
        return;
    }
    if (m_rowDrag && m_model->lastClickedRow()) {
        // The difference is signed because rows can move back: from 3000 to 1000 gives -2000. The
        // start advances only after an accepted move, so a refused distance counts towards the
        // next try.
        if (m_model->moveSelectedRows(int64_t(t) - int64_t(m_dragStart))) {
            m_dragStart = t;
            update();
        }
    }
}

void CtrlTimerLinePlane::mouseReleaseEvent(QMouseEvent *event)
{
    Q_UNUSED(event);
    if (KeyFrameButton *marker = m_model->pressedMarker()) {
        marker->owner->commit();
        update();
        // The commit may have replaced a group's span markers.
        if (KeyFrameButton *still = m_model->pressedMarker())
            emit keyFrameButtonChanged(still);
        m_model->setPressedMarker(nullptr);
    } else if (m_rowDrag && m_model->lastClickedRow()) {
        m_model->commitSelectedRows();
        update();
    }
    m_rowDrag = false;
}

// The event lives only for this call, so receivers must be connected directly, not queued.
void CtrlTimerLinePlane::wheelEvent(QWheelEvent *event)
{
    emit mouseWheel(event);
}
