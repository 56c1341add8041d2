/*
 * A left press notes where the pointer holds the window, moves keep that point under the pointer,
 * and a release ends the drag. Mouse events that the drag does not use go on to QDialog.
 */
#include "DialogBase.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>

DialogBase::DialogBase(QWidget *parent) : QDialog(parent) {}

void DialogBase::setMoveEanable(bool enable)
{
    m_moveEnabled = enable;
    // The move handler checks only m_dragging, so a drag under way must be dropped here.
    if (!enable)
        m_dragging = false;
}

void DialogBase::mousePressEvent(QMouseEvent *event)
{
    if (m_moveEnabled && event->button() == Qt::LeftButton) {
        m_dragging = true;
        // Measured from the frame because move() places the frame: grabbed at (130, 120) with the
        // frame at (100, 100), the offset is (30, 20).
        m_grabOffset = event->globalPos() - frameGeometry().topLeft();
        event->accept();
        return;
    }
    QDialog::mousePressEvent(event);
}

void DialogBase::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPos() - m_grabOffset);
        event->accept();
        return;
    }
    QDialog::mouseMoveEvent(event);
}

void DialogBase::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_dragging && event->button() == Qt::LeftButton) {
        m_dragging = false;
        event->accept();
        return;
    }
    QDialog::mouseReleaseEvent(event);
}

void DialogBase::leaveEvent(QEvent *event)
{
    // A release outside the window is not always delivered; stop dragging.
    if (!(QGuiApplication::mouseButtons() & Qt::LeftButton))
        m_dragging = false;
    QDialog::leaveEvent(event);
}

void DialogBase::keyPressEvent(QKeyEvent *event)
{
    // A key ends a drag that the mouse can no longer finish.
    m_dragging = false;
    QDialog::keyPressEvent(event);
}
