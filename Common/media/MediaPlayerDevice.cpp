/*
 * Drives one QMediaPlayer and turns its end, error or stop into a single notify per play. play
 * sets m_notifyPending, and finishPlay clears it before queuing the signal, so a failure seen both
 * as a media status and as an error is told once. The commands return NotOpen until open has
 * succeeded, which also ensures that m_player exists when they use it.
 */
#include "MediaPlayerDevice.h"

#include <QFileInfo>
#include <QUrl>

MediaPlayerDevice::MediaPlayerDevice(QObject *parent) : AudioDevice(parent) {}

QMediaPlayer &MediaPlayerDevice::player()
{
    if (m_player)
        return *m_player;
    m_player = std::make_unique<QMediaPlayer>();
    connect(m_player.get(), &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus s) {
        if (s == QMediaPlayer::EndOfMedia || s == QMediaPlayer::InvalidMedia)
            finishPlay();
    });
    connect(m_player.get(), QOverload<QMediaPlayer::Error>::of(&QMediaPlayer::error), this,
            [this](QMediaPlayer::Error e) {
                if (e != QMediaPlayer::NoError)
                    finishPlay();
            });
    return *m_player;
}

void MediaPlayerDevice::finishPlay()
{
    if (!m_notifyPending)
        return;
    m_notifyPending = false;
    // Reported from the event loop, as a device notification is.
    QMetaObject::invokeMethod(this, &AudioDevice::notify, Qt::QueuedConnection);
}

int MediaPlayerDevice::open(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable())
        return FileNotFound;
    if (m_open)
        close();
    player().setMedia(QUrl::fromLocalFile(info.absoluteFilePath()));
    m_open = true;
    return NoError;
}

int MediaPlayerDevice::play()
{
    if (!m_open)
        return NotOpen;
    // Loading goes on after open returns, so a file that cannot be decoded may show up only here,
    // or later through the player's signals.
    if (m_player->mediaStatus() == QMediaPlayer::InvalidMedia || m_player->error() != QMediaPlayer::NoError)
        return CannotPlay;
    m_notifyPending = true;
    m_player->play();
    return NoError;
}

int MediaPlayerDevice::pause()
{
    if (!m_open)
        return NotOpen;
    m_player->pause();
    return NoError;
}

int MediaPlayerDevice::stop()
{
    if (!m_open)
        return NotOpen;
    m_player->stop();
    // Stopping the player does not bring EndOfMedia, so the end is reported here.
    finishPlay();
    return NoError;
}

int MediaPlayerDevice::close()
{
    if (!m_open)
        return NotOpen;
    // Cleared before the player is touched, so that closing sends no notify of its own.
    m_notifyPending = false;
    m_open = false;
    m_player->stop();
    m_player->setMedia(QMediaContent());
    return NoError;
}

int MediaPlayerDevice::setSpeed(int speed)
{
    if (!m_open)
        return NotOpen;
    // The speed is given in thousandths of the normal rate.
    m_player->setPlaybackRate(speed / 1000.0);
    return NoError;
}
