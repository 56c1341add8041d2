/*
 * Joins the ruler, the row plane and the plane's TimeLineModel into one scrolling view. Document
 * events and row queries go straight to the model, whose visibleRowsChanged comes back as a queued
 * layout. Pointer and key frame signals of plane and ruler come in here, move the indicator on
 * both where a time is involved, and are then emitted again for the outside. layoutContent is the
 * one place that sets geometry, from the content width, the row offset and the count of visible
 * rows.
 */
#include "CtrlTimerLine.h"

#include "CtrlTimerLinePlane.h"
#include "CtrlTimerLineScale.h"
#include "KeyFrameButton.h"
#include "PlaneItem.h"
#include "TimeLineModel.h"

#include <QCoreApplication>
#include <QScrollBar>
#include <QWheelEvent>

CtrlTimerLine::CtrlTimerLine(QWidget *parent)
    : QScrollArea(parent)
{
    // Replaces the member's default, so the first layout already has a width beyond the widget's
    // own.
    m_contentWidth = width() + m_widthStep;
    m_content = new QWidget;
    m_scale = new CtrlTimerLineScale(m_content);
    m_rowHolder = new QWidget(m_content);
    m_plane = new CtrlTimerLinePlane(m_rowHolder);
    // Focus given to the content lands on the plane.
    m_content->setFocusProxy(m_plane);
    setWidget(m_content);
    layoutContent();

    TimeLineModel *rows = m_plane->model();
    connect(rows, &TimeLineModel::visibleRowsChanged, this, &CtrlTimerLine::scheduleLayout);
    connect(m_plane, &CtrlTimerLinePlane::mousePressItem, this, &CtrlTimerLine::onMousePressPlaneItem);
    connect(m_scale, qOverload<size_t, int>(&CtrlTimerLineScale::IndicatorMoved), this,
            qOverload<size_t, int>(&CtrlTimerLine::onIndicatorMoved));
    connect(m_scale, qOverload<size_t>(&CtrlTimerLineScale::IndicatorMoved), this,
            qOverload<size_t>(&CtrlTimerLine::onIndicatorMoved));
    connect(m_plane, &CtrlTimerLinePlane::mouseWheel, this, &CtrlTimerLine::wheelEvent);
    connect(m_plane, &CtrlTimerLinePlane::keyFrameButtonChanged, this, &CtrlTimerLine::onPlaneKeyFrameButtonChanged);
    connect(m_plane, &CtrlTimerLinePlane::keyFrameButtonChanging, this,
            &CtrlTimerLine::onPlaneKeyFrameButtonChanging);
    connect(m_plane, &CtrlTimerLinePlane::keyFrameButtonSelectedChanged, this,
            &CtrlTimerLine::onKeyFrameButtonSelectedChanged);
    // Signals chained to signals: these key frame requests pass through without any handling here.
    connect(m_plane, &CtrlTimerLinePlane::sigDelKeyFrame, this, &CtrlTimerLine::sigDelKeyFrame);
    connect(m_plane, &CtrlTimerLinePlane::sigAddKeyFrame, this, &CtrlTimerLine::sigAddKeyFrame);
    connect(m_plane, &CtrlTimerLinePlane::sigCopyKeyFrame, this, &CtrlTimerLine::sigCopyKeyFrame);
    connect(m_plane, &CtrlTimerLinePlane::sigClearKeyFrame, this, &CtrlTimerLine::sigClearKeyFrame);
    connect(m_plane, &CtrlTimerLinePlane::sigAutoSortedTime, this, &CtrlTimerLine::sigAutoSortedTime);
}

CtrlTimerLine::~CtrlTimerLine()
{
    // Cut before clearing, so that row changes raised by clearAll cannot schedule a layout on a
    // view that is being destroyed.
    disconnect(m_plane->model(), nullptr, this, nullptr);
    clearAll();
}

TimeLineModel *CtrlTimerLine::model() const
{
    return m_plane->model();
}

const std::map<int, PlaneItem *> &CtrlTimerLine::rowMap() const
{
    return model()->rowMap();
}

void CtrlTimerLine::onEvent(AniEvent code, AniAction *action)
{
    model()->onEvent(code, action);
}

void CtrlTimerLine::clearAll()
{
    m_scale->setIndicator(0);
    model()->clearAll();
}

int CtrlTimerLine::currentKeyFrameTime() const
{
    return model()->currentKeyFrameTime();
}

void CtrlTimerLine::selectActionRow(unsigned id, bool selected)
{
    model()->selectActionRow(id, selected);
}

QList<PlaneItem *> CtrlTimerLine::selectedItems() const
{
    return model()->selectedItems();
}

QList<PlaneItem *> CtrlTimerLine::selectedItemsInTreeOrder() const
{
    return model()->selectedItemsInTreeOrder();
}

void CtrlTimerLine::setMsPerTick(float ms)
{
    // Both need the same scale, or the markers would no longer stand under their ruler times.
    m_plane->setMsPerTick(ms);
    m_scale->setMsPerTick(ms);
}

// --- layout -------------------------------------------------------------------

void CtrlTimerLine::scheduleLayout()
{
    // However many rows change before the event loop runs, one queued call is enough.
    // layoutContent clears the flag, so a direct layout in between lets another call be queued,
    // which only repeats the work.
    if (m_layoutPending)
        return;
    m_layoutPending = true;
    QMetaObject::invokeMethod(this, &CtrlTimerLine::layoutContent, Qt::QueuedConnection);
}

void CtrlTimerLine::layoutContent()
{
    m_layoutPending = false;
    // The content stays at least one step wider than the widget, which leaves something to scroll:
    // a 600 px widget gets at least 620. The width never shrinks here when the widget does.
    if (m_contentWidth < width() + m_widthStep)
        m_contentWidth = width() + m_widthStep;
    // Kept lower than the widget, so vertical movement comes from the row offset instead of this
    // area's own scrolling.
    const int h = height() - horizontalScrollBar()->height() - 2;
    const int ruler = m_scale->height();
    m_content->resize(m_contentWidth, h);
    m_scale->setGeometry(0, 0, m_contentWidth, ruler);
    m_rowHolder->setGeometry(0, ruler, m_contentWidth, h - ruler);
    const int rows = model()->visibleRows().size();
    // The offset is zero or negative when scrolled down and slides the plane up inside the row
    // holder, which clips it below the ruler. With no rows the plane keeps a height of 1.
    m_plane->setGeometry(0, m_rowOffset * TimeLineModel::RowPitch, m_contentWidth,
                         qMax(1, rows * TimeLineModel::RowPitch));
}

void CtrlTimerLine::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    layoutContent();
}

void CtrlTimerLine::scrollContentsBy(int dx, int dy)
{
    QScrollArea::scrollContentsBy(dx, dy);
    QScrollBar *bar = horizontalScrollBar();
    // Scrolling to the right end extends the time line by one step.
    if (dx < 0 && bar->value() == bar->maximum()) {
        // A negative dx means the view moved right. The wider content raises the bar's maximum by
        // the step, so the value is no longer at the end and growth stops until the user scrolls
        // there again.
        m_contentWidth += m_widthStep;
        layoutContent();
    }
}

void CtrlTimerLine::scrollPlane(int dx, int dy)
{
    Q_UNUSED(dx);
    // dy counts rows, not pixels: 3 gives an offset of -3, and at a pitch of 18 the plane's top
    // lies at -54.
    m_rowOffset = -dy;
    layoutContent();
}

void CtrlTimerLine::wheelEvent(QWheelEvent *event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        // Only the direction counts, not the distance: a delta of 120 sends 1, and -120 sends -1.
        emit sigScalingChanged(event->angleDelta().y() < 1 ? -1 : 1);
        event->accept();
        return;
    }
    // Without Ctrl the wheel belongs to the target set from outside; with none set, the event is
    // left for the parent.
    if (m_wheelTarget)
        QCoreApplication::sendEvent(m_wheelTarget, event);
    else
        event->ignore();
}

// --- indicator and markers -----------------------------------------------------

void CtrlTimerLine::setIndicators(size_t time)
{
    m_plane->setIndicator(time);
    m_scale->setIndicator(time);
}

void CtrlTimerLine::onMousePressPlaneItem(PlaneItem *item)
{
    if (item)
        emit itemSelected(item);
}

void CtrlTimerLine::onIndicatorMoved(size_t time, int type)
{
    setIndicators(time);
    emit indicatorChanged(time, type);
}

void CtrlTimerLine::onIndicatorMoved(size_t time)
{
    setIndicators(time);
    emit indicatorChanged(time);
}

void CtrlTimerLine::onPlaneKeyFrameButtonChanged(KeyFrameButton *button)
{
    emit keyFrameButtonChanged(button);
}

void CtrlTimerLine::onPlaneKeyFrameButtonChanging(KeyFrameButton *button)
{
    // Scrolls sideways to keep the dragged marker at least 50 px from the edges where possible.
    ensureVisible(model()->timeToX(button->time), 0, 50, 50);
    emit keyFrameButtonChanging(button);
    setIndicators(button->time);
    emit indicatorChanged(button->time, 1);
}

void CtrlTimerLine::onKeyFrameButtonSelectedChanged(KeyFrameButton *button)
{
    // Null means nothing is selected: the indicator stays where it is, but the change is still
    // passed on. With a button, the indicator moves first, so listeners to the selection find the
    // new time already set.
    if (button) {
        const size_t time = button->time;
        setIndicators(time);
        emit indicatorChanged(time, 1);
    }
    emit keyFrameButtonSelectedChanged(button);
}

void CtrlTimerLine::onCollapsed(uint id, bool bCollapsed)
{
    model()->setCollapsed(id, bCollapsed);
}
