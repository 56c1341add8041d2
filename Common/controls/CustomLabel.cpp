/*
 * Turns a left-button release into clicked(); releases are not passed on to QLabel.
 */
#include "CustomLabel.h"

#include <QMouseEvent>

CustomLabel::CustomLabel(QWidget *parent)
    : QLabel(parent, Qt::WindowFlags())
{
}

CustomLabel::~CustomLabel() = default;

void CustomLabel::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton)
        emit clicked();
}
