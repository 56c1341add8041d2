/*
 * Keeps a player and a checkable action in step. The player's state signal drives the action's
 * check mark and text, while play() and stop() act on the player alone. A failed play() leaves its
 * reason for errorText(), which the next play() clears.
 */
#include "AuditionMP3.h"

#include <QAction>
#include <QFileInfo>

AuditionMP3::AuditionMP3(QObject *parent, AudioDevice *device)
    : QObject(parent), m_player(new Mp3Player(device)), m_action(new QAction(QStringLiteral("试听"), this))
{
    m_action->setCheckable(true);
    connect(m_player, &Mp3Player::sigPlayStateChanged, this, &AuditionMP3::ActionStateTextChanged);
}

AuditionMP3::~AuditionMP3()
{
    m_action->setChecked(false);
    m_action->setText(QStringLiteral("试听"));
    // Cut off before stop() and close(), so their state changes no longer reach the slot. The
    // player has no parent and is deleted by hand.
    disconnect(m_player, nullptr, this, nullptr);
    m_player->stop();
    m_player->close();
    delete m_player;
}

void AuditionMP3::ActionStateTextChanged(Mp3Player::PlayState state)
{
    // Other states leave the check mark as it is, and the text follows the mark.
    if (state == Mp3Player::Closed || state == Mp3Player::Stopped)
        m_action->setChecked(false);
    else if (state == Mp3Player::Playing)
        m_action->setChecked(true);
    m_action->setText(m_action->isChecked() ? QStringLiteral("停止") : QStringLiteral("试听"));
}

bool AuditionMP3::play(const QString &path, int, int)
{
    m_errorText.clear();
    if (m_player->state() != Mp3Player::Stopped)
        m_player->stop();
    if (path.isEmpty())
        return true;
    if (!QFileInfo::exists(path)) {
        m_errorText = QStringLiteral("文件不存在！");
        return false;
    }
    if (m_player->open(path) && m_player->play())
        return true;
    m_errorText = m_player->errorString();
    return false;
}

bool AuditionMP3::stop()
{
    return m_player->stop();
}
