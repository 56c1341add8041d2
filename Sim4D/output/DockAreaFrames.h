#pragma once
// The frames of a recording from a window's dock area and its current
// scheme: the dock area grabbed as shown, the scheme's viewports drawn in.
#include "SimRecordingWindow.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class SimScheme;

class DockAreaFrames : public SimRecordingFrames
{
public:
    // scheme: the current scheme when a frame is drawn (may be null).
    DockAreaFrames(QWidget *dockArea, std::function<SimScheme *()> scheme);

    QSize dockAreaSize() const override;
    QPoint dockAreaOrigin() const override;
    QImage grabDockArea() override;
    void composeFrame(double time, QImage *frame, const QPoint *origin, double scaleX, double scaleY) override;

private:
    QPointer<QWidget> m_dockArea;
    std::function<SimScheme *()> m_scheme;
};
