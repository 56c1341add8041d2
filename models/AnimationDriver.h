#pragma once
// The one 20 ms clock of the 3DS model preview. Its users read and write
// its members directly; the model library drives the timer while enabled.
#include <vgx/CStopwatch.h>

#include <QObject>
#include <QTimer>

class AnimationDriver : public QObject
{
    Q_OBJECT
public:
    // Created on first use (thread-safe), destroyed at exit.
    static AnimationDriver *instance();

    AnimationDriver();
    ~AnimationDriver() override;

    vgx::CStopwatch stopwatch;
    QTimer *timer; // precise, 20 ms
    int position = 0; // milliseconds of preview time
    bool reverse = false;
    bool enabled = true;
    float speed = 2.0f;
    bool stopped = true;

    // One tick: the position moves by speed x 30 (back with reverse),
    // truncated toward zero; at 0 or below the driver stops and says so.
    void onTimeout();

signals:
    void sigBegin();
    void sigEnd();
    void sigTick();
    void sigPause();
};
