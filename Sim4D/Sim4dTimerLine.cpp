/*
 * Scrolls a wide strip that carries a time scale above a plane of rows, and keeps the two in step.
 * Signals from the scale and the plane come in here, move the indicator or adjust key frames, and
 * go out again as this widget's own signals. The scale converts between time and date while the
 * plane holds the key frames, so removing a frame changes both. m_contentWidth is the wanted width
 * of the strip; scrolling and setIndicator change it, and layoutContent applies it to the widgets.
 */
#include "Sim4dTimerLine.h"

#include "Sim4dKeyFrameButton.h"
#include "Sim4dPlaneItem.h"
#include "Sim4dTimerLinePlane.h"
#include "Sim4dTimerLineScale.h"

#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>
#include <map>

namespace {
// Ticks kept visible on either side of the indicator.
constexpr int kIndicatorTicks = 12;
} // namespace

Sim4dTimerLine::Sim4dTimerLine(QWidget *parent)
    : QScrollArea(parent)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The strip must keep the size layoutContent gives it; a resizable widget would be fitted to
    // the viewport instead.
    setWidgetResizable(false);
    m_content = new QWidget;
    m_scale = new Sim4dTimerLineScale(m_content);
    // The plane is a child of this widget, so rows that scrollPlane moves above its top edge are
    // cut off and do not cover the scale.
    m_clip = new QWidget(m_content);
    m_plane = new Sim4dTimerLinePlane(m_clip);
    setWidget(m_content);
    m_contentWidth = width() + m_growStep;

    connect(m_plane, &Sim4dTimerLinePlane::mousePressItem, this, &Sim4dTimerLine::onMousePressPlaneItem);
    connect(m_scale, &Sim4dTimerLineScale::IndicatorMoved, this, &Sim4dTimerLine::onIndicatorMoved);
    connect(m_scale, &Sim4dTimerLineScale::IndicatorUp, this, &Sim4dTimerLine::onMouseUp);
    connect(m_plane, &Sim4dTimerLinePlane::mouseWheel, this, &Sim4dTimerLine::wheelEvent);
    connect(m_plane, &Sim4dTimerLinePlane::keyFrameButtonChanged, this, &Sim4dTimerLine::onPlaneKeyFrameButtonChanged);
    connect(m_plane, &Sim4dTimerLinePlane::keyFrameButtonChanging, this, &Sim4dTimerLine::onPlaneKeyFrameButtonChanging);
    connect(m_plane, &Sim4dTimerLinePlane::keyFrameButtonSelectedChanged, this, &Sim4dTimerLine::onKeyFrameButtonSelectedChanged);
    connect(m_plane, &Sim4dTimerLinePlane::keyFrameButtonContext, this, &Sim4dTimerLine::onPlaneKeyFrameButtonContext);
    layoutContent();
}

void Sim4dTimerLine::layoutContent()
{
    const int w = width();
    const int h = height();
    const int bar = horizontalScrollBar()->height();
    // The strip stays at least one growth step wider than this widget, which leaves the bar
    // something to scroll.
    m_contentWidth = std::max(m_contentWidth, w + m_growStep);
    const int inner = std::max(0, h - bar - 2);
    // Resizing the strip can move the bar and so call scrollContentsBy. The flag keeps such a call
    // from narrowing the strip in the middle of the layout.
    m_layoutOn = false;
    m_content->resize(m_contentWidth, inner);
    m_layoutOn = true;
    m_scale->setGeometry(0, 0, m_contentWidth, 20);
    m_clip->setGeometry(0, 20, m_contentWidth, std::max(0, inner - 20));
    m_plane->setGeometry(0, m_rowOffset * Sim4dTimerLinePlane::kRowPitch, m_contentWidth,
                         Sim4dTimerLinePlane::kRowPitch * int(m_plane->visibleItems().size()));
}

void Sim4dTimerLine::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    layoutContent();
}

void Sim4dTimerLine::paintEvent(QPaintEvent *)
{
}

void Sim4dTimerLine::scrollContentsBy(int dx, int dy)
{
    QScrollArea::scrollContentsBy(dx, dy);
    QScrollBar *bar = horizontalScrollBar();
    // dx is negative when the bar moves right. Arriving at the end adds a step, so the strip keeps
    // growing as long as the user scrolls on.
    if (dx < 0 && bar->value() >= bar->maximum()) {
        m_contentWidth += m_growStep;
        layoutContent();
    } else if (dx >= 0 && m_layoutOn && bar->value() > bar->minimumWidth()) {
        // Moving back left gives up a step again. While setIndicator steps back, only the number
        // changes here and the layout follows after its loop.
        m_contentWidth -= m_growStep;
        if (m_stepsBack) // the floor layoutContent keeps, without the layout
            m_contentWidth = std::max(m_contentWidth, width() + m_growStep);
        else
            layoutContent();
    }
}

void Sim4dTimerLine::wheelEvent(QWheelEvent *event)
{
    QScrollBar *bar = horizontalScrollBar();
    const double notches = event->angleDelta().y() / 120.0;
    // One wheel notch is an angle delta of 120 and moves the bar by three wheel units, to the left
    // for a positive delta. The setValue call reaches scrollContentsBy, so the wheel can widen or
    // narrow the strip too.
    bar->setValue(int(std::trunc(bar->value() - m_wheelUnit * notches * 3)));
    event->accept();
}

void Sim4dTimerLine::scrollPlane(int, int dy)
{
    // dy counts rows, not pixels; layoutContent uses the same offset, so the position survives a
    // resize.
    m_rowOffset += dy;
    m_plane->move(0, m_rowOffset * Sim4dTimerLinePlane::kRowPitch);
}

void Sim4dTimerLine::setIndicator(size_t timeInMs)
{
    const int tick = m_scale->tickWidth();
    const int margin = kIndicatorTicks * tick;
    // With 100 ms per tick and ticks 8 pixels wide, 2500 ms lies at pixel 200.
    const int x = int(std::trunc(double(timeInMs) / m_scale->msPerTick() * tick));
    QScrollBar *bar = horizontalScrollBar();
    if (x > m_contentWidth - margin && bar->maximum() > 0 && m_content->width() == m_contentWidth) {
        // The steps below, followed on the numbers: the bar's range is the
        // strip's width less the viewport's, and each growth lays out a
        // strip one step wider. The strip is laid out once at the end.
        const int view = m_contentWidth - bar->maximum();
        int value = bar->value();
        // Reads m_contentWidth by reference, so the limit moves with each growth in the loop.
        auto maximum = [&] { return m_contentWidth - view; };
        while (x > m_contentWidth - margin) {
            if (value >= maximum())
                m_contentWidth += m_growStep;
            // Stands for one setValue and the growth that scrollContentsBy adds at the end. Take a
            // width of 1000, a view of 800, steps of 200, a margin of 96, the bar at 200 and x =
            // 1150: the width grows to 1200, the bar moves to 400, which is the end again, and the
            // width becomes 1400. The loop stops, as 1150 is not above 1304.
            const int next = std::min(value + m_growStep, maximum());
            if (next != value) {
                value = next;
                if (value >= maximum())
                    m_contentWidth += m_growStep;
            }
        }
        layoutContent();
        bar->setValue(bar->maximum());
    } else if (x > m_contentWidth - margin) {
        // Scroll to the end in growth steps until the strip ends a margin
        // after the indicator.
        while (x > m_contentWidth - margin) {
            // setValue below can widen the strip through scrollContentsBy, so the width is kept to
            // tell whether this pass made any progress.
            const int before = m_contentWidth;
            if (bar->value() >= bar->maximum()) {
                m_contentWidth += m_growStep;
                layoutContent();
            }
            bar->setValue(bar->value() + m_growStep);
            if (m_contentWidth == before && bar->value() >= bar->maximum() && bar->maximum() == 0) {
                // Not shown yet: the bar has no range to follow.
                m_contentWidth += m_growStep;
                layoutContent();
            }
        }
        bar->setValue(bar->maximum());
    } else {
        const int v = bar->value();
        if (x < v + margin) {
            // Only whole steps count: a gap of 596 with steps of 200 gives two moves, and a gap
            // below 200 gives none.
            const int n = (v + margin - x) / m_growStep;
            // A step back never reaches past the narrowed strip's end, so
            // the steps need not wait for its layout.
            const int before = m_contentWidth;
            // While this is set, scrollContentsBy leaves out its layout, so all the steps together
            // cost one layout.
            m_stepsBack = true;
            for (int i = 0; i < n; ++i)
                bar->setValue(bar->value() - m_growStep);
            m_stepsBack = false;
            if (m_contentWidth != before)
                layoutContent();
        }
    }
    m_plane->setCurrentTime(timeInMs);
    m_scale->setIndicator(timeInMs);
    // Emitted on every call, even for an unchanged time, so a slot that calls setIndicator in turn
    // must guard against recursion.
    emit indicatorChanged(timeInMs);
}

void Sim4dTimerLine::onMousePressPlaneItem(Sim4dPlaneItem *item)
{
    m_plane->selectItem(item, true);
    emit itemSelected(item);
}

void Sim4dTimerLine::onIndicatorMoved(size_t timeInMs)
{
    setIndicator(timeInMs);
}

void Sim4dTimerLine::onMouseUp(size_t timeInMs)
{
    emit indicatorMouseUp(timeInMs);
}

void Sim4dTimerLine::onPlaneKeyFrameButtonChanged(Sim4dKeyFrameButton *button)
{
    if (!button || !button->row)
        return;
    Sim4dPlaneItem *row = button->row;
    // In a row that is not ordered the time decides and the date is looked up from it. In an
    // ordered row the frame keeps its date, and the other rows are retimed to match.
    if (!row->ordered) {
        button->date = m_scale->timeToDate(button->time);
    } else {
        // The scale's range is set to the new end, with its two dates kept, before bracketDate
        // reads the scale.
        if (button->time == m_plane->endTime())
            m_scale->setRange(button->time, m_scale->startPoint().date, m_scale->endPoint().date);
        Sim4dTimerLineScale::Point e, p, n;
        m_scale->bracketDate(button->date, &e, p, n);
        Sim4dKeyFrameButton *a = m_plane->findKeyFrame(row, p.time, p.date);
        Sim4dKeyFrameButton *b = m_plane->findKeyFrame(row, n.time, n.date);
        m_plane->retimeOtherRows(row, button, a, b);
    }
    emit keyFrameButtonChanged(button);
}

void Sim4dTimerLine::onPlaneKeyFrameButtonChanging(Sim4dKeyFrameButton *button)
{
    if (!button)
        return;
    const int x = m_plane->xOf(button->time);
    // This scrolls with a margin of 50 pixels; the indicator call after it may scroll further or
    // widen the strip.
    ensureVisible(x, 0, 50, 50);
    onIndicatorMoved(button->time);
}

void Sim4dTimerLine::onKeyFrameButtonSelectedChanged(Sim4dKeyFrameButton *button)
{
    // A null button leaves the indicator where it is but is still passed on to the listeners.
    if (button)
        onIndicatorMoved(button->time);
    emit keyFrameButtonSelectedChanged(button);
}

void Sim4dTimerLine::onPlaneKeyFrameButtonContext(Sim4dKeyFrameButton *button)
{
    emit keyFrameButtonContext(button);
}

Sim4dKeyFrameButton *Sim4dTimerLine::addKeyFrameAtDate(Sim4dPlaneItem *row, const QDate &date)
{
    uint64_t time = 0;
    if (!m_scale->dateToTime(date, time))
        return nullptr;
    return m_plane->addKeyFrame(row, time, date);
}

Sim4dKeyFrameButton *Sim4dTimerLine::addKeyFrameAtTime(Sim4dPlaneItem *row, uint64_t time)
{
    const QDate date = m_scale->timeToDate(time);
    if (!date.isValid())
        return nullptr;
    return m_plane->addKeyFrame(row, time, date);
}

Sim4dKeyFrameButton *Sim4dTimerLine::addKeyFrame(Sim4dPlaneItem *row, uint64_t time, const QDate &date)
{
    // Unlike the two methods above, which only read the scale, this one adds a point to it first.
    // If the scale refuses the point, no key frame is made.
    if (!m_scale->addPoint(time, date))
        return nullptr;
    return m_plane->addKeyFrame(row, time, date);
}

void Sim4dTimerLine::clear()
{
    m_scale->clear();
    m_plane->clear();
}

QDate Sim4dTimerLine::timeToDate(uint64_t time) const
{
    return m_scale->timeToDate(time);
}

bool Sim4dTimerLine::dateToTime(const QDate &date, uint64_t &time) const
{
    return m_scale->dateToTime(date, time);
}

void Sim4dTimerLine::removeItem(Sim4dPlaneItem *row)
{
    for (const QDate &d : m_plane->removeItem(row))
        m_scale->removeDate(d);
}

void Sim4dTimerLine::removeKeyFrame(Sim4dKeyFrameButton *keyFrame)
{
    if (!keyFrame)
        return;
    // The date is copied first, because the frame may no longer exist once the plane has removed
    // it.
    const QDate date = keyFrame->date;
    m_plane->removeKeyFrame(keyFrame);
    m_scale->removeDate(date);
    m_scale->repaint();
    m_plane->repaint();
}

void Sim4dTimerLine::setKeyFrameDates(const std::vector<Sim4dKeyFrameButton *> &keyFrames, const std::vector<QDate> &dates)
{
    // The map sorts the dates and merges equal ones; dates the scale cannot convert are left out.
    std::map<QDate, uint64_t> accepted;
    for (const QDate &d : dates) {
        uint64_t t = 0;
        if (m_scale->dateToTime(d, t))
            accepted[d] = t;
    }
    // All or nothing: three key frames with the dates 1, 5 and 5 May leave two entries, and no
    // frame is changed.
    if (accepted.size() != keyFrames.size())
        return;
    size_t i = 0;
    // The earliest date goes to the first frame passed, whatever the order of dates was, so the
    // caller has to pass the frames in time order.
    for (const auto &entry : accepted) {
        keyFrames[i]->date = entry.first;
        keyFrames[i]->time = entry.second;
        ++i;
    }
}

std::vector<Sim4dKeyFrameButton *> Sim4dTimerLine::keyFrameButtons(const Sim4dPlaneItem *row) const
{
    return m_plane->keyFrameButtons(row);
}
