#include "QuietHandles.h"

#include <QApplication>
#include <QHoverEvent>
#include <QImage>
#include <QSplitter>

namespace {

// The handle as it paints itself with the pointer over it or not.
QImage drawnHandle(QSplitterHandle *handle, bool hovered)
{
    QHoverEvent event(hovered ? QEvent::HoverEnter : QEvent::HoverLeave, QPointF(0, 0), QPointF(-1, -1));
    QApplication::sendEvent(handle, &event);
    return handle->grab().toImage();
}

} // namespace

int quietPlainSplitterHandles(QWidget *root)
{
    // Splitters make some of their handles when polished.
    root->ensurePolished();
    int stopped = 0;
    for (QSplitterHandle *handle : root->findChildren<QSplitterHandle *>()) {
        if (!handle->testAttribute(Qt::WA_Hover) || handle->underMouse())
            continue;
        const QImage plain = drawnHandle(handle, false);
        const QImage hovered = drawnHandle(handle, true);
        drawnHandle(handle, false);
        if (hovered != plain)
            continue;
        handle->setAttribute(Qt::WA_Hover, false);
        ++stopped;
    }
    return stopped;
}
