/*
 * Turns left-button presses and drags on the ruler into time reports, using the two-argument
 * signal while the button is held and the one-argument signal on release.
 */
#include "CtrlTimerLineScale.h"

#include <QMouseEvent>

CtrlTimerLineScale::CtrlTimerLineScale(QWidget *parent) : TimeRuler(9, parent), m_labelFont(QStringLiteral("SimSun"))
{
    // Labels fit their 10-pixel boxes whatever font stands in for SimSun.
    m_labelFont.setPixelSize(m_labelHeight);
}

void CtrlTimerLineScale::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int x = indicatorX();
    m_dragging = true;
    // A press on the handle must not make it jump: with the indicator at 100, x from 93 to 107
    // reports nothing.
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
