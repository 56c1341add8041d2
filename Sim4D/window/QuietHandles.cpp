#include "QuietHandles.h"

#include <QApplication>
#include <QHoverEvent>
#include <QImage>
#include <QSplitter>

namespace {

void hover(QSplitterHandle *handle, bool on)
{
    QHoverEvent event(on ? QEvent::HoverEnter : QEvent::HoverLeave, QPointF(0, 0), QPointF(-1, -1));
    QApplication::sendEvent(handle, &event);
}

// The handle as it paints itself with the pointer over it or not.
QImage drawnHandle(QSplitterHandle *handle, bool hovered)
{
    hover(handle, hovered);
    return handle->grab().toImage();
}

} // namespace

int quietPlainSplitterHandles(QWidget *root)
{
    // Splitters make some of their handles when polished.
    root->ensurePolished();
    int stopped = 0;
    for (QSplitterHandle *handle : root->findChildren<QSplitterHandle *>()) {
        // A hidden handle (the first of a splitter, or beside a hidden
        // widget) is left as it is.
        if (handle->isHidden() || !handle->testAttribute(Qt::WA_Hover) || handle->underMouse())
            continue;
        const QImage plain = drawnHandle(handle, false);
        const QImage hovered = drawnHandle(handle, true);
        hover(handle, false);
        if (hovered != plain)
            continue;
        handle->setAttribute(Qt::WA_Hover, false);
        ++stopped;
    }
    return stopped;
}
