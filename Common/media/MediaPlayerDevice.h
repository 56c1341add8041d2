#pragma once

#include "AudioDevice.h"

#include <QMediaPlayer>

#include <memory>

// AudioDevice on Qt Multimedia's player.
class MediaPlayerDevice : public AudioDevice
{
    Q_OBJECT
public:
    explicit MediaPlayerDevice(QObject *parent = nullptr);

    int open(const QString &path) override;
    int play() override;
    int pause() override;
    int stop() override;
    int close() override;
    int setSpeed(int speed) override;

private:
    void finishPlay();
    QMediaPlayer &player();

    // Made on the first open: the player loads the media back-end.
    std::unique_ptr<QMediaPlayer> m_player;
    bool m_open = false;
    bool m_notifyPending = false;
};
