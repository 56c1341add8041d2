#include "AnimationDriver.h"

Q_GLOBAL_STATIC(AnimationDriver, s_driver)

AnimationDriver *AnimationDriver::instance()
{
    return s_driver();
}

AnimationDriver::AnimationDriver() : timer(new QTimer(this))
{
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(20);
    connect(timer, &QTimer::timeout, this, &AnimationDriver::onTimeout);
}

AnimationDriver::~AnimationDriver() = default;

void AnimationDriver::onTimeout()
{
    const float step = speed * 30.0f;
    position = int(reverse ? float(position) - step : float(position) + step);
    if (position <= 0) {
        stopped = true;
        timer->stop();
        emit sigEnd();
    }
    emit sigTick();
}
