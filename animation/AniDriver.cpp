/*
 * Creates the shared animation clock when instance() is first called.
 */
#include "AniDriver.h"

AniDriver::AniDriver() : PlaybackClock(TickRule::FollowElapsedTime) {}

AniDriver::~AniDriver() = default;

AniDriver &AniDriver::instance()
{
    static AniDriver driver;
    return driver;
}
