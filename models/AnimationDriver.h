#pragma once
// The process-wide clock of the 3DS model preview: the playback clock on
// its fixed-step rule, speed 2 (60 ms of preview time a tick). The model
// library plays it while enabled.
#include "PlaybackClock.h"

class AnimationDriver : public PlaybackClock
{
    Q_OBJECT
public:
    // Created on first use (thread-safe), destroyed at exit.
    static AnimationDriver *instance();

    AnimationDriver();
    ~AnimationDriver() override;
};
