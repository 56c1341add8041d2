#pragma once
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>

// Clock of animation playback: while playing it fires every 20 ms on the
// GUI thread and moves the play position (ms) by the step for every 20 ms
// that really passed since the previous tick. The position therefore
// follows the elapsed time, not the number of ticks: late or missed ticks
// do not slow playback down. Backward play ends at 0.
class AniDriver : public QObject
{
    Q_OBJECT

public:
    // Milliseconds of a steady clock.
    using Clock = std::function<int64_t()>;

    static constexpr int kInterval = 20;

    AniDriver();
    ~AniDriver() override;

    static AniDriver &instance();

    void play();
    void pause();
    void stop();
    bool isPlaying() const { return m_timer.isActive(); }
    bool isStopped() const { return m_stopped; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool on) { m_enabled = on; }

    void setSpeed(double factor);
    void accelerate();
    void decelerate();
    int step() const { return m_step; }

    int position() const { return m_position; }
    void setPosition(int position);
    bool reverse() const { return m_reverse; }
    void setReverse(bool on) { m_reverse = on; }

    // The timer's timeout handler; public so that a test can drive the
    // driver with its own clock instead of the event loop.
    void tick();
    // Replaces the steady clock (tests); null restores it.
    void setClock(Clock clock);

signals:
    void sigBegin();
    void sigEnd();
    void sigTick();
    void sigPause();

private:
    int64_t now() const;

    QTimer m_timer;
    int m_position = 0;
    bool m_reverse = false;
    bool m_enabled = true;
    int m_step = 20;
    bool m_stopped = true;
    int m_minimumStep = 1;
    int m_defaultStep = 20;
    int m_maximumStep = 300;
    Clock m_clock;
    // Clock time of the last tick (or of play), and the part of a
    // millisecond of play position the last tick left over, in units of
    // 1 / kInterval ms, so that rounding never accumulates.
    int64_t m_lastTick = 0;
    int64_t m_remainder = 0;
};
