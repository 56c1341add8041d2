/*
 * Passes each resize on as sigSizeChanged, sent after the base handler.
 */
#include "ModelViewerContainer.h"

ModelViewerContainer::ModelViewerContainer(QWidget *parent) : QWidget(parent) {}

void ModelViewerContainer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    emit sigSizeChanged();
}
