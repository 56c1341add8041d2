/*
 * Supplies a recording's pictures from a live widget and the current scheme. The widget is watched
 * through a QPointer, so after its destruction the getters return an invalid size, a zero point or
 * a null image instead of touching it.
 */
#include "DockAreaFrames.h"

#include <SimScheme.h>

#include <QPixmap>

DockAreaFrames::DockAreaFrames(QWidget *dockArea, std::function<SimScheme *()> scheme)
    : m_dockArea(dockArea), m_scheme(std::move(scheme))
{
}

QSize DockAreaFrames::dockAreaSize() const
{
    return m_dockArea ? m_dockArea->size() : QSize();
}

QPoint DockAreaFrames::dockAreaOrigin() const
{
    return m_dockArea ? m_dockArea->mapToGlobal(QPoint(0, 0)) : QPoint();
}

QImage DockAreaFrames::grabDockArea()
{
    if (!m_dockArea)
        return QImage();
    return m_dockArea->grab().toImage();
}

void DockAreaFrames::composeFrame(double time, QImage *frame, const QPoint *origin, double scaleX, double scaleY)
{
    // The scheme is fetched anew for each frame; without one the grabbed picture stays as it is.
    if (SimScheme *scheme = m_scheme ? m_scheme() : nullptr)
        scheme->composeFrame(time, frame, origin, scaleX, scaleY);
}
