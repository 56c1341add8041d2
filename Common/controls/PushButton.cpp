/*
 * Draws a button from a four-frame picture and handles the mouse itself: the events set m_state,
 * and paintEvent uses that state as the frame number. Once setButtonEnabled(false) has set
 * Disabled, the mouse, enter, leave and hover handlers leave the state alone until the button is
 * enabled again.
 */
#include "PushButton.h"

#include <QMouseEvent>
#include <QPainter>

PushButton::PushButton(QWidget *parent)
    : QPushButton(parent)
{
}

void PushButton::setPixmapFile(const QString &path)
{
    m_picture = QPixmap(path);
    m_frameWidth = m_picture.width() / 4;
    m_frameHeight = m_picture.height();
    setFixedSize(m_frameWidth, m_frameHeight);
}

void PushButton::setButtonEnabled(bool enabled)
{
    m_state = enabled ? Normal : Disabled;
    setEnabled(enabled);
    update();
}

void PushButton::updateHoverState()
{
    if (m_state != Disabled) {
        const QPoint p = mapFromGlobal(QCursor::pos());
        const bool inside = p.x() >= 0 && p.x() <= width() && p.y() >= 0 && p.y() <= height();
        m_state = inside ? Hover : Normal;
    }
    update();
}

void PushButton::mousePressEvent(QMouseEvent *e)
{
    if (m_state == Disabled || e->button() != Qt::LeftButton)
        return;
    m_pressedButton = e->button();
    m_state = Pressed;
    // The points are kept in the parent's coordinates, like geometry(), so the release can be
    // tested against the rectangle of the press.
    m_pressPoint = e->pos() + pos();
    m_pressGeometry = geometry();
    update();
}

void PushButton::mouseReleaseEvent(QMouseEvent *e)
{
    if (m_state == Disabled || m_pressedButton == Qt::NoButton)
        return;
    m_pressedButton = Qt::NoButton;
    m_state = Hover;
    m_releasePoint = e->pos() + pos();
    const QRect &g = m_pressGeometry;
    const int x = m_releasePoint.x(), y = m_releasePoint.y();
    // The base handlers are not called, so a mouse click is reported only here.
    if (x >= g.x() && x <= g.x() + g.width() && y >= g.y() && y <= g.y() + g.height())
        emit clicked(false);
    update();
}

void PushButton::enterEvent(QEvent *)
{
    if (m_state == Disabled)
        return;
    m_state = Hover;
    update();
}

void PushButton::leaveEvent(QEvent *)
{
    if (m_state == Disabled)
        return;
    m_state = Normal;
    update();
}

void PushButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // With frames 20 pixels wide, Pressed (2) copies from x = 40.
    painter.drawPixmap(rect(), m_picture,
                       QRect(m_frameWidth * m_state, 0, m_frameWidth, m_frameHeight));
}
