#pragma once
#include <Mp3Player.h>

#include <QObject>
#include <QString>

class AudioDevice;
class QAction;

// Listening to a narration file: a player and a checkable action that
// reads "试听" and "停止" as the play goes.
class AuditionMP3 : public QObject
{
    Q_OBJECT
public:
    // The device plays the files (Qt Multimedia when none is given; taken over).
    explicit AuditionMP3(QObject *parent = nullptr, AudioDevice *device = nullptr);
    ~AuditionMP3() override;

    QAction *action() const { return m_action; }
    // An empty path only stops. Speed and volume are taken and deliberately
    // not applied: the narration file was synthesized with them already.
    bool play(const QString &path, int speed = 0, int volume = 0);
    bool stop();
    QString errorText() const { return m_errorText; }
    Mp3Player *player() const { return m_player; }

public slots:
    void ActionStateTextChanged(Mp3Player::PlayState state);

private:
    Mp3Player *m_player;
    QAction *m_action;
    QString m_errorText;
};
