/*
 * Drives one audio device and keeps the player's state beside it. Play, pause, stop and close pass
 * the device's code to finish(), which emits the state signal on code 0, while open() and
 * setSpeed() only store the code for errorString(). The device's notify signal leads to close().
 */
#include "Mp3Player.h"

#include "MediaPlayerDevice.h"

Mp3Player::Mp3Player(AudioDevice *device)
    : QWidget(nullptr), m_device(device ? device : new MediaPlayerDevice)
{
    qRegisterMetaType<Mp3Player::PlayState>("Mp3Player::PlayState");
    m_device->setParent(this);
    connect(m_device, &AudioDevice::notify, this, [this] { close(); });
}

Mp3Player::~Mp3Player()
{
    // Must run before close(): once the state is Closed, stop() returns without reaching the
    // device.
    stop();
    close();
}

bool Mp3Player::finish(int code, PlayState state)
{
    m_lastError = code;
    m_state = state;
    if (code != 0)
        return false;
    emit sigPlayStateChanged(state);
    return true;
}

bool Mp3Player::open(const QString &path)
{
    m_file = QLatin1Char('"') + path + QLatin1Char('"');
    m_lastError = m_device->open(path);
    return m_lastError == 0;
}

bool Mp3Player::play()
{
    return finish(m_device->play(), Playing);
}

bool Mp3Player::pause()
{
    return finish(m_device->pause(), Paused);
}

bool Mp3Player::stop()
{
    if (m_state == Stopped || m_state == Closed)
        return true;
    return finish(m_device->stop(), Stopped);
}

bool Mp3Player::close()
{
    return finish(m_device->close(), Closed);
}

void Mp3Player::setSpeed(int speed)
{
    m_lastError = m_device->setSpeed(speed);
}

QString Mp3Player::errorString() const
{
    return AudioDevice::errorText(m_lastError);
}
