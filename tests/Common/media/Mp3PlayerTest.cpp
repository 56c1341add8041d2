/*
 * Checks how Mp3Player turns calls into device commands, states and signals. All but the last test
 * give the player a device that logs its commands and answers with a chosen code, so failures can
 * be staged and the exact commands compared. The last test uses the player's default device with a
 * generated file and waits in the event loop for playback to end. The state moves even when a
 * command fails, while the state signal follows only a success, so the two are checked apart.
 */
#include "AudioDevice.h"
#include "Mp3Player.h"

#include "MediaProbe.h"
#include "TempDir.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Records the commands and answers each with the code set for it.
class ScriptedDevice : public AudioDevice
{
public:
    int open(const QString &path) override { return answer(QStringLiteral("open ") + path); }
    int play() override { return answer(QStringLiteral("play")); }
    int pause() override { return answer(QStringLiteral("pause")); }
    int stop() override { return answer(QStringLiteral("stop")); }
    int close() override { return answer(QStringLiteral("close")); }
    int setSpeed(int speed) override { return answer(QStringLiteral("speed %1").arg(speed)); }

    // Replies are looked up by the first word, so "open /tmp/a b" uses the code set for "open". A
    // command with no entry gets 0, which the player takes as success.
    int answer(const QString &command)
    {
        commands << command;
        return codes.value(command.section(QLatin1Char(' '), 0, 0), 0);
    }

    QStringList commands;
    QHash<QString, int> codes;
};

struct Row
{
    const char *name;
    bool (Mp3Player::*call)();
    const char *command;
    Mp3Player::PlayState stateBefore;
    Mp3Player::PlayState stateAfter;
};

TEST(Mp3PlayerTest, CommandsSetTheStateAndSignalOnlyOnSuccess)
{
    const Row rows[] = {
        {"play", &Mp3Player::play, "play", Mp3Player::Closed, Mp3Player::Playing},
        {"pause", &Mp3Player::pause, "pause", Mp3Player::Playing, Mp3Player::Paused},
        {"stop", &Mp3Player::stop, "stop", Mp3Player::Playing, Mp3Player::Stopped},
        {"close", &Mp3Player::close, "close", Mp3Player::Stopped, Mp3Player::Closed},
    };
    for (const Row &row : rows) {
        for (int code : {0, int(AudioDevice::NotOpen)}) {
            auto *device = new ScriptedDevice;
            Mp3Player player(device);
            // bring the player into the state before
            if (row.stateBefore == Mp3Player::Playing) {
                ASSERT_TRUE(player.play());
            } else if (row.stateBefore == Mp3Player::Stopped) {
                player.play();
                player.stop();
            }
            // Reaching the start state has already sent commands. Clearing them, and setting the
            // code and the spy only now, leaves just the tested call in the log and the count.
            device->commands.clear();
            device->codes[QLatin1String(row.command)] = code;
            QSignalSpy spy(&player, &Mp3Player::sigPlayStateChanged);
            EXPECT_EQ((player.*row.call)(), code == 0) << row.name;
            EXPECT_EQ(device->commands, QStringList{QLatin1String(row.command)}) << row.name;
            EXPECT_EQ(player.state(), row.stateAfter) << row.name << " " << code;
            // A failed command must send no signal. ASSERT ends the test on a wrong count, because
            // the next check reads spy.at(0).
            ASSERT_EQ(spy.count(), code == 0 ? 1 : 0) << row.name;
            if (code == 0) {
                EXPECT_EQ(spy.at(0).at(0).value<Mp3Player::PlayState>(), row.stateAfter);
            }
            EXPECT_EQ(player.errorString(), AudioDevice::errorText(code));
        }
    }
}

// In both states stop succeeds without reaching the device. The log is cleared after play and
// stop, so only the repeated stop could fill it.
TEST(Mp3PlayerTest, StopSendsNothingWhenClosedOrStopped)
{
    auto *device = new ScriptedDevice;
    Mp3Player player(device);
    EXPECT_TRUE(player.stop());
    EXPECT_TRUE(device->commands.isEmpty());
    player.play();
    player.stop();
    device->commands.clear();
    EXPECT_TRUE(player.stop());
    EXPECT_TRUE(device->commands.isEmpty());
}

TEST(Mp3PlayerTest, OpenQuotesThePathAndKeepsTheState)
{
    auto *device = new ScriptedDevice;
    Mp3Player player(device);
    QSignalSpy spy(&player, &Mp3Player::sigPlayStateChanged);
    EXPECT_TRUE(player.open(QStringLiteral("/tmp/a b/声音.mp3")));
    EXPECT_EQ(device->commands, QStringList{QStringLiteral("open /tmp/a b/声音.mp3")});
    // The quotes belong to file() only; the device gets the bare path, blanks and non-ASCII
    // characters included.
    EXPECT_EQ(player.file(), QStringLiteral("\"/tmp/a b/声音.mp3\""));
    EXPECT_EQ(player.state(), Mp3Player::Closed);
    EXPECT_EQ(spy.count(), 0);
    player.setSpeed(1500);
    EXPECT_EQ(device->commands.last(), QStringLiteral("speed 1500"));
}

TEST(Mp3PlayerTest, NotificationClosesTheDevice)
{
    auto *device = new ScriptedDevice;
    Mp3Player player(device);
    player.play();
    QSignalSpy spy(&player, &Mp3Player::sigPlayStateChanged);
    // The test emits the device's own signal, so the player must reach Closed without any call on
    // it.
    emit device->notify();
    EXPECT_EQ(player.state(), Mp3Player::Closed);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).value<Mp3Player::PlayState>(), Mp3Player::Closed);
}

// Real playback through Qt Multimedia; the audio sink needs no sound card.
TEST(Mp3PlayerTest, PlaysAFileToItsEnd)
{
    testsupport::TempDir dir;
    const QString file = dir.path() + QStringLiteral("/tone 1.mp3");
    ASSERT_TRUE(mediatest::makeTone(file, 0.4));

    Mp3Player player;
    EXPECT_FALSE(player.play()) << "nothing open";
    EXPECT_EQ(player.state(), Mp3Player::Playing);
    EXPECT_FALSE(player.errorString().isEmpty());
    // The failed play still left the state at Playing and open does not reset it, so close is
    // needed before the file is tried.
    player.close();

    EXPECT_FALSE(player.open(dir.path() + QStringLiteral("/missing.mp3")));
    ASSERT_TRUE(player.open(file));
    QSignalSpy spy(&player, &Mp3Player::sigPlayStateChanged);
    ASSERT_TRUE(player.play());
    // play may send its signal before the wait starts. The count covers the case where a further
    // one came early too and the wait runs out.
    ASSERT_TRUE(spy.wait(10000) || spy.count() > 1);
    // Each wait runs the event loop until the next signal. The loop ends at Closed, or after 10
    // seconds without a signal, and then the checks below fail.
    while (player.state() != Mp3Player::Closed && spy.wait(10000)) {
    }
    EXPECT_EQ(player.state(), Mp3Player::Closed);
    EXPECT_EQ(spy.last().at(0).value<Mp3Player::PlayState>(), Mp3Player::Closed);

    // the device can be opened again after the end
    ASSERT_TRUE(player.open(file));
    ASSERT_TRUE(player.play());
    EXPECT_TRUE(player.stop());
    EXPECT_EQ(player.state(), Mp3Player::Stopped);
}

} // namespace
