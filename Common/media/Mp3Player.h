#pragma once

#include <QString>
#include <QWidget>

#include <memory>

class AudioDevice;

// Plays one sound file at a time; a widget that is never shown. When a play
// ends (or is stopped) the device is closed on its own.
class Mp3Player : public QWidget
{
    Q_OBJECT
public:
    enum PlayState {
        Closed = 0,
        Playing = 1,
        Paused = 2,
        Stopped = 3,
    };
    Q_ENUM(PlayState)

    // Plays through Qt Multimedia unless another device is given (taken over).
    explicit Mp3Player(AudioDevice *device = nullptr);
    ~Mp3Player() override;

    bool open(const QString &path);
    bool play();
    bool pause();
    bool stop();
    bool close();
    void setSpeed(int speed);

    QString errorString() const;
    PlayState state() const { return m_state; }
    // The last opened path between double quotes.
    QString file() const { return m_file; }

signals:
    void sigPlayStateChanged(Mp3Player::PlayState ps);

private:
    bool finish(int code, PlayState state);

    AudioDevice *m_device;
    QString m_file;
    int m_lastError = 0;
    PlayState m_state = Closed;
};
