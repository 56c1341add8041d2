#pragma once
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>

// The playback clock of the program: while playing it fires every 20 ms on
// the GUI thread and moves the play position (ms) by its tick rule.
//  - FollowElapsedTime (animation playback): the position moves by step()
//    for every 20 ms that really passed since the previous tick, so late or
//    missed ticks do not slow playback down; receivers of sigTick see the
//    position before the tick's step. Backward play ends at 0.
//  - FixedStepPerTick (model preview): every tick moves the position by
//    tickSpeed() x 30, truncated toward zero, whatever the time; receivers
//    see the position after the step. At 0 or below the clock stops.
// Qt Core only: documents and their tests run it without widgets.
class PlaybackClock : public QObject
{
    Q_OBJECT

public:
    enum class TickRule { FollowElapsedTime, FixedStepPerTick };
    // Milliseconds of a steady clock.
    using Clock = std::function<int64_t()>;

    static constexpr int kInterval = 20;

    explicit PlaybackClock(TickRule rule, QObject *parent = nullptr);
    ~PlaybackClock() override;

    TickRule tickRule() const { return m_rule; }

    void play();
    void pause();
    void stop();
    bool isPlaying() const { return m_timer.isActive(); }
    bool isStopped() const { return m_stopped; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool on) { m_enabled = on; }
    const QTimer &timer() const { return m_timer; }

    int position() const { return m_position; }
    void setPosition(int position);
    bool reverse() const { return m_reverse; }
    void setReverse(bool on) { m_reverse = on; }

    // The elapsed-time rule's step: play ms per 20 ms, 20 x factor, 1..300.
    void setSpeed(double factor);
    void accelerate();
    void decelerate();
    int step() const { return m_step; }

    // The fixed rule's speed: a tick moves by speed x 30 ms.
    void setTickSpeed(float speed) { m_tickSpeed = speed; }
    float tickSpeed() const { return m_tickSpeed; }

    // The timer's timeout handler; public so that a test can drive the
    // clock by hand instead of the event loop.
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
    void tickElapsed();
    void tickFixed();
    void end();

    const TickRule m_rule;
    QTimer m_timer;
    int m_position = 0;
    bool m_reverse = false;
    bool m_enabled = true;
    bool m_stopped = true;
    int m_step = 20;
    float m_tickSpeed = 2.0f;
    Clock m_clock;
    // Clock time of the last tick (or of play), and the part of a
    // millisecond of play position the last tick left over, in units of
    // 1 / kInterval ms, so that rounding never accumulates.
    int64_t m_lastTick = 0;
    int64_t m_remainder = 0;
};
