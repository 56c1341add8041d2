#include "CtrlTimerLineScale.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

CtrlTimerLineScale::CtrlTimerLineScale(QWidget *parent)
    : QWidget(parent),
      m_labelFont(QStringLiteral("SimSun")),
      m_handleBrush(QColor(255, 64, 64)),
      m_handleDragBrush(Qt::white),
      m_handlePen(QColor(233, 0, 0))
{
    // Labels fit their 10-pixel boxes whatever font stands in for SimSun.
    m_labelFont.setPixelSize(m_labelHeight);
    const int height = m_labelHeight + m_tickAreaHeight;
    setMinimumHeight(height);
    setMaximumHeight(height);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
}

void CtrlTimerLineScale::setIndicator(size_t time)
{
    if (time == m_indicator)
        return;
    m_indicator = time;
    update();
}

void CtrlTimerLineScale::setMsPerTick(float ms)
{
    if (ms > 0 && ms != m_msPerTick) {
        m_msPerTick = ms;
        update();
    }
}

QString CtrlTimerLineScale::labelText(size_t ms)
{
    const size_t seconds = ms / 1000;
    QString text = QStringLiteral("%1:%2")
                       .arg(qulonglong(seconds / 60 % 60), 2, 10, QLatin1Char('0'))
                       .arg(qulonglong(seconds % 60), 2, 10, QLatin1Char('0'));
    if (ms >= 3600000)
        text.prepend(QStringLiteral("%1:").arg(qulonglong(seconds / 3600)));
    return text;
}

size_t CtrlTimerLineScale::timeAt(int x) const
{
    x = std::max(0, std::min(x, width()));
    return size_t(x / m_pxPerTick) * size_t(m_msPerTick);
}

int CtrlTimerLineScale::indicatorX() const
{
    return int(std::trunc(double(m_indicator) / m_msPerTick * m_pxPerTick));
}

void CtrlTimerLineScale::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    const QColor labelColor(128, 128, 128);
    const QPen tickPen(QColor(160, 160, 164));
    p.setFont(m_labelFont);
    const int bottom = m_labelHeight + m_tickAreaHeight;
    // Only the ticks of the exposed part (the ruler is as wide as the time line).
    const int from = std::max(0, (event->rect().left() - m_labelWidth) / m_pxPerTick * m_pxPerTick);
    const int to = std::min(width(), event->rect().right() + m_labelWidth);
    for (int x = from; x < to; x += m_pxPerTick) {
        const int a = x / m_pxPerTick;
        int length = 4;
        if (a % 10 == 0) {
            const size_t t = size_t(a) * size_t(m_msPerTick);
            p.setPen(labelColor);
            p.drawText(QRect(x - m_labelWidth / 2, 0, m_labelWidth, m_labelHeight), Qt::AlignCenter, labelText(t));
            length = 8;
        } else if (a % 5 == 0) {
            length = 6;
        }
        p.setPen(tickPen);
        p.drawLine(x, bottom - length, x, bottom - 2);
    }
    p.setPen(tickPen);
    p.drawLine(0, bottom - 1, width(), bottom - 1);

    const int x = indicatorX();
    p.fillRect(QRect(x - 3, height() - 9, m_handleWidth, 9), m_dragging ? m_handleDragBrush : m_handleBrush);
    p.setPen(m_handlePen);
    p.drawRect(QRect(x - 3, height() - 9, 6, 8));
}

void CtrlTimerLineScale::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int x = indicatorX();
    m_dragging = true;
    if (!QRect(x - 7, 0, 15, height() + 8).contains(event->pos()))
        emit IndicatorMoved(timeAt(event->pos().x()), 2);
    update();
}

void CtrlTimerLineScale::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging)
        emit IndicatorMoved(timeAt(event->pos().x()), 2);
}

void CtrlTimerLineScale::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_dragging)
        return;
    m_dragging = false;
    emit IndicatorMoved(timeAt(event->pos().x()));
    update();
}
