#include "CtrlTimerLinePlane.h"

#include "KeyFrameButton.h"
#include "PlaneItem.h"
#include "TimeLineModel.h"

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
}

CtrlTimerLinePlane::~CtrlTimerLinePlane()
{
    // The rows go before the widget, so nothing repaints from a half-gone plane.
    disconnect(m_model, nullptr, this, nullptr);
}

void CtrlTimerLinePlane::setIndicator(size_t time)
{
    m_model->setIndicator(time);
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
    if (auto *entry = qobject_cast<QAction *>(sender()))
        emit sigAutoSortedTime(entry->data().toInt());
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
    const int lastRow = std::min(int(rows.size()) - 1, exposed.bottom() / pitch);
    const int gridFrom = std::max(0, exposed.left() / px * px);
    const int gridTo = std::min(w + px, exposed.right() + px);
    // Markers whose box reaches into the exposed columns.
    const size_t tFrom = m_model->xToTime(exposed.left() - 2 * px, w);
    for (int i = firstRow; i <= lastRow; ++i) {
        PlaneItem *row = rows[i];
        const int y = i * pitch;
        p.fillRect(QRect(0, y, w, rowHeight), row->selected ? m_selectedRowBrush : m_rowBrush);
        const QList<KeyFrameButton *> &markers = row->markers();
        if (markers.size() >= 2) {
            const int x0 = m_model->timeToX(markers.front()->time);
            const int x1 = m_model->timeToX(markers.back()->time);
            p.fillRect(QRect(x0, y, x1 - x0, rowHeight), row->isGroup() ? m_groupSpanBrush : m_spanBrush);
        }
        p.setPen(m_gridPen);
        for (int x = gridFrom; x <= gridTo; x += px)
            p.drawLine(x, y, x, y + rowHeight);
        auto it = std::lower_bound(markers.begin(), markers.end(), tFrom,
                                   [](const KeyFrameButton *m, size_t t) { return m->time < t; });
        for (; it != markers.end(); ++it) {
            const KeyFrameButton *m = *it;
            const int x = m_model->timeToX(m->time);
            if (x - px > exposed.right())
                break;
            const QPen &pen = m == m_model->currentMarker() ? m_currentMarkerPen
                              : m->movable                  ? m_markerPen
                                                            : m_fixedMarkerPen;
            const QBrush &brush = m == m_model->pressedMarker() ? m_pressedMarkerBrush
                                  : m->movable                   ? m_markerBrush
                                                                 : m_fixedMarkerBrush;
            p.setPen(pen);
            p.drawLine(x, y, x, y + rowHeight);
            p.drawRect(QRect(x - px, y + markerTop, 2 * px, TimeLineModel::MarkerHeight));
            p.fillRect(QRect(x - px + 1, y + markerTop + 1, 2 * px - 1, TimeLineModel::MarkerHeight - 1), brush);
        }
        p.setPen(m_gridPen);
        p.drawLine(0, y + rowHeight, w, y + rowHeight);
    }
    const int x = m_model->timeToX(m_model->indicator());
    p.setPen(m_indicatorPen);
    p.drawLine(x, 0, x, int(rows.size()) * pitch);
}

void CtrlTimerLinePlane::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    if (PlaneItem *row = m_model->rowAt(event->pos().y()))
        emit mousePressItem(row);
}

void CtrlTimerLinePlane::wheelEvent(QWheelEvent *event)
{
    emit mouseWheel(event);
}
