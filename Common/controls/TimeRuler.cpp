/*
 * Draws a horizontal time scale with a fixed number of pixels to a tick and a variable number of
 * milliseconds. setMsPerTick and setIndicator store a value and ask for a repaint only if it
 * changes; paintEvent then draws the exposed ticks, the base line and last the handle, so the
 * handle lies on top. timeAt and indicatorX convert between pixels and time.
 */
#include "TimeRuler.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

TimeRuler::TimeRuler(int tickBandHeight, QWidget *parent) : QWidget(parent), m_tickBandHeight(tickBandHeight)
{
    const int height = m_labelHeight + m_tickBandHeight;
    setMinimumHeight(height);
    setMaximumHeight(height);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
}

void TimeRuler::setIndicator(uint64_t time)
{
    if (time == m_indicator)
        return;
    m_indicator = time;
    update();
}

void TimeRuler::setMsPerTick(float ms)
{
    if (ms > 0 && ms != m_msPerTick) {
        m_msPerTick = ms;
        update();
    }
}

// 3725000 ms is 3725 s: minutes 62 % 60 = 2, seconds 5, hours 1, giving "1:02:05".
QString TimeRuler::labelText(uint64_t ms)
{
    const uint64_t seconds = ms / 1000;
    QString text = QStringLiteral("%1:%2")
                       .arg(qulonglong(seconds / 60 % 60), 2, 10, QLatin1Char('0'))
                       .arg(qulonglong(seconds % 60), 2, 10, QLatin1Char('0'));
    if (ms >= 3600000)
        text.prepend(QStringLiteral("%1:").arg(qulonglong(seconds / 3600)));
    return text;
}

// At 5 pixels and 1000 ms a tick, x = 23 falls in tick 4 and gives 4000; a negative x counts as 0.
uint64_t TimeRuler::timeAt(int x) const
{
    x = std::max(0, std::min(x, width()));
    return uint64_t(x / m_pxPerTick) * uint64_t(m_msPerTick);
}

int TimeRuler::indicatorX() const
{
    // 2500 ms at 1000 ms a tick gives 12.5, cut to pixel 12.
    return int(std::trunc(double(m_indicator) / m_msPerTick * m_pxPerTick));
}

QFont TimeRuler::labelFont() const
{
    QFont f = font();
    f.setPixelSize(m_labelHeight);
    return f;
}

namespace {
const QColor kTickColor(160, 160, 164);
}

QPen TimeRuler::tickPen(uint64_t) const
{
    return QPen(kTickColor);
}

void TimeRuler::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    p.setFont(labelFont());
    const QColor labelColor(128, 128, 128);
    const int bottom = m_labelHeight + m_tickBandHeight;
    // Only the ticks of the exposed part; labels reach half their width
    // beyond a tick.
    const int from = std::max(0, (event->rect().left() - m_labelWidth) / m_pxPerTick * m_pxPerTick);
    const int to = std::min(width(), event->rect().right() + m_labelWidth + 1);
    QPen last(kTickColor);
    // from is a multiple of m_pxPerTick, so x / m_pxPerTick is the exact tick number: an exposed
    // left edge of 100 starts at (100 - 48) / 5 * 5 = 50, tick 10.
    for (int x = from; x < to; x += m_pxPerTick) {
        const int k = x / m_pxPerTick;
        const uint64_t t = uint64_t(k) * uint64_t(m_msPerTick);
        int length = m_tickBandHeight - 5;
        if (k % 10 == 0) {
            p.setPen(labelColor);
            p.drawText(QRect(x - m_labelWidth / 2, 0, m_labelWidth, m_labelHeight), Qt::AlignCenter, labelText(t));
            length = m_tickBandHeight - 1;
        } else if (k % 5 == 0) {
            length = m_tickBandHeight - 3;
        }
        last = tickPen(t);
        p.setPen(last);
        p.drawLine(x, bottom - length, x, bottom - 2);
    }
    p.setPen(last);
    p.drawLine(0, bottom - 1, width(), bottom - 1);

    const int x = indicatorX();
    const QRect handle(x - 3, height() - m_tickBandHeight, m_handleWidth, m_tickBandHeight);
    p.fillRect(handle, m_dragging ? m_handleDragBrush : m_handleBrush);
    p.setPen(m_handlePen);
    // A one-pixel outline reaches one pixel beyond the size given, hence the smaller rectangle.
    p.drawRect(handle.adjusted(0, 0, -1, -1));
}
