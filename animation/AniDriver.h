#pragma once
#include <PlaybackClock.h>

// The process-wide clock of animation playback: the playback clock on its
// elapsed-time rule (see PlaybackClock.h).
class AniDriver : public PlaybackClock
{
    Q_OBJECT

public:
    AniDriver();
    ~AniDriver() override;

    static AniDriver &instance();
};
