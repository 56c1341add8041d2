#pragma once

#include "AudioDevice.h"

#include <QMediaPlayer>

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

    QMediaPlayer m_player;
    bool m_open = false;
    bool m_notifyPending = false;
};
