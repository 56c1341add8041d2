/*
 * Provides the single preview clock, a PlaybackClock that advances by a fixed step.
 */
#include "AnimationDriver.h"

Q_GLOBAL_STATIC(AnimationDriver, s_driver)

AnimationDriver *AnimationDriver::instance()
{
    return s_driver();
}

AnimationDriver::AnimationDriver() : PlaybackClock(TickRule::FixedStepPerTick) {}

AnimationDriver::~AnimationDriver() = default;
