#pragma once
// What a 4D recording needs of the window that shows it: the time line's
// selection, the current simulation, the docks that follow the frames, and
// the dock area that is filmed.
#include <QDate>
#include <QDateTime>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>

class QWidget;

class SimRecordingWindow
{
public:
    virtual ~SimRecordingWindow();

    // The time line's selection; a null bound when there is none.
    virtual void selection(QDateTime &start, QDateTime &end) const = 0;
    // The current scheme's simulation row: false without a scheme or row.
    virtual bool currentSimulation(QString &name) const = 0;
    // Simulated days per second of play at speed 1.
    virtual double speedFactor() const = 0;
    // Parent of the dialogs and messages.
    virtual QWidget *window() const = 0;

    // The schedule panel and the two curves.
    virtual void setRecordingMode(bool on) = 0;
    // The docks at a frame's date: the curves' scope from the start and
    // the schedule panel's tasks at the date.
    virtual void showFrameDate(const QDate &start, const QDate &date) = 0;
    virtual void restoreTaskFilter() = 0;

    // The current scheme.
    virtual void beginSimulation() = 0;
    virtual void endSimulation() = 0;
    virtual void setViewersDirty() = 0;
    virtual void repaintWindow() = 0;
};

// The filmed dock area and the viewports drawn into each frame.
class SimRecordingFrames
{
public:
    virtual ~SimRecordingFrames();

    virtual QSize dockAreaSize() const = 0;
    // Screen position of the dock area's top-left corner.
    virtual QPoint dockAreaOrigin() const = 0;
    // The dock area as shown; a null picture on failure.
    virtual QImage grabDockArea() = 0;
    // Draws every shown viewport at the time into the frame (RGB888, rows
    // bottom to top), in frame space: origin and scales as given.
    virtual void composeFrame(double time, QImage *frame, const QPoint *origin, double scaleX, double scaleY) = 0;
};

// The modal progress of a recording (pause, stop, cancel).
class SimRecordingProgress
{
public:
    virtual ~SimRecordingProgress();

    virtual void setRange(int maximum) = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    // One frame further; pending events are processed.
    virtual void step() = 0;
    // Waits a little for the user while paused.
    virtual void waitWhilePaused() = 0;
    virtual bool isPaused() const = 0;
    virtual bool isStopped() const = 0;
    virtual bool isCancelled() const = 0;
};
