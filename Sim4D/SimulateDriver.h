#pragma once
#include <QObject>
#include <QThread>

#include <atomic>
#include <cstdint>

class QTimer;

// Clock of a 4D simulation play. Its QTimer runs on a thread of its own and
// every timeout emits sigTick, which the window takes over a blocking queued
// connection; the fields below are shared by the two threads and atomic.
// The driver object itself lives on the GUI thread: play, pause and stop are
// called there and reach the timer only through queued calls.
class SimulateDriver : public QObject
{
    Q_OBJECT
public:
    enum State { Idle = 0, Playing = 1, Paused = 2 };

    SimulateDriver();
    ~SimulateDriver() override;

    static SimulateDriver *instance();

    // The timer period for a pace: (int)(1000.0f / ticks per day).
    static int64_t intervalFor(int64_t ticksPerDay);

    // Starts or resumes a play. False when nothing was started: the tick
    // count is 0 after sigBegin, or the step (speed x factor) is not a
    // finite number above 0.
    bool play();
    void pause();
    void stop();
    void setInterval(int64_t ms) { m_interval = ms; }
    int64_t interval() const { return m_interval; }

    int64_t tickCount() const { return m_tickCount; }
    void setTickCount(int64_t count) { m_tickCount = count; }
    double position() const { return m_position; }
    void setPosition(double position) { m_position = position; }
    // position += step, atomically.
    void advance(double step);
    int64_t ticksPerDay() const { return m_ticksPerDay; }
    void setTicksPerDay(int64_t ticks) { m_ticksPerDay = ticks; }
    double factor() const { return m_factor; }
    void setFactor(double factor) { m_factor = factor; }
    int state() const { return m_state; }
    double speed() const { return m_speed; }
    void setSpeed(double speed) { m_speed = speed; }
    bool busy() const { return m_busy; }
    void setBusy(bool busy) { m_busy = busy; }

    // The step of one tick: speed x factor.
    double step() const { return m_speed * m_factor; }
    // Whether the timer's thread runs (it is started by the first play and
    // kept until the driver is destroyed).
    bool threadRunning() const { return m_thread.isRunning(); }

public slots:
    // The timer's handler, on the driver's thread.
    void onTimeout();

signals:
    void sigBegin();
    void sigEnd();
    void sigTick();
    void sigPause();

private:
    void stopTimer();
    void endPlay();

    std::atomic<int64_t> m_tickCount{INT64_MAX};
    std::atomic<double> m_position{0.0};
    std::atomic<int64_t> m_ticksPerDay{10};
    std::atomic<int64_t> m_interval{0};
    std::atomic<double> m_factor{1.0};
    std::atomic<int> m_state{Idle};
    std::atomic<double> m_speed{1.0};
    std::atomic<bool> m_busy{false};
    QThread m_thread;
    QTimer *m_timer = nullptr;
};
