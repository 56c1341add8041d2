/*
 * Paints a flat scroll button and turns a held left mouse button into scrolling of the grid. A
 * press puts the grid into a scroll mode and makes one step; the step's repaint starts the grid's
 * timer, whose timeout makes the next step, until the release sets the mode back to idle and stops
 * the timer.
 */
#include "TimeLineButton.h"

#include "TimeLineGrid.h"

#include <QMouseEvent>
#include <QPainter>

TimeLineButton::TimeLineButton(Direction direction, TimeLineGrid *grid, QWidget *parent)
    : QPushButton(parent),
      m_direction(direction),
      m_grid(grid)
{
    setFixedWidth(m_width);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Minimum);
}

void TimeLineButton::setColors(const QColor *c)
{
    m_face = QBrush(c[0]);
    m_faceHover = QBrush(c[1]);
    m_text = QPen(c[2]);
    m_textHover = QPen(c[3]);
    m_frame = QPen(c[4]);
    m_frameHover = QPen(c[5]);
    update();
}

void TimeLineButton::colors(QColor *c) const
{
    c[0] = m_face.color();
    c[1] = m_faceHover.color();
    c[2] = m_text.color();
    c[3] = m_textHover.color();
    c[4] = m_frame.color();
    c[5] = m_frameHover.color();
}

void TimeLineButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Leaves the grid's vernier band free above and below, so the button lines up with the rows:
    // with height 80 and band 8 the frame runs from y 8 to y 71.
    const int b = m_grid->bandHeight();
    const QRect r(0, b, width() - 1, height() - 2 * b - 1);
    p.fillRect(r, m_under ? m_faceHover : m_face);
    p.setPen(m_under ? m_frameHover : m_frame);
    p.drawRect(r);
    p.setPen(m_under ? m_textHover : m_text);
    // The sign comes from the direction; text() is not painted.
    p.drawText(r, Qt::AlignCenter, m_direction == Left ? QStringLiteral("<") : QStringLiteral(">"));
}

void TimeLineButton::enterEvent(QEvent *event)
{
    m_under = true;
    update();
    QPushButton::enterEvent(event);
}

void TimeLineButton::leaveEvent(QEvent *event)
{
    m_under = false;
    update();
    QPushButton::leaveEvent(event);
}

void TimeLineButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_grid->setDragMode(m_direction == Left ? TimeLineGrid::DragScrollLeft : TimeLineGrid::DragScrollRight);
        // The first step at once, the next after the repeat pause.
        m_grid->autoRepeat();
    }
    // The base class still tracks the press, so clicked() keeps working.
    QPushButton::mousePressEvent(event);
}

void TimeLineButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_grid->setDragMode(TimeLineGrid::DragIdle);
    QPushButton::mouseReleaseEvent(event);
}
