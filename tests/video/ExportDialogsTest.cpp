// The recording progress dialog and the speech settings dialog with its
// audition, on the offscreen platform.
#include "ScriptedMscBackend.h"
#include "TempDir.h"

#include <AniActionManager.h>
#include <AudioDevice.h>
#include <AuditionMP3.h>
#include <DlgTextToSpeechSetting.h>
#include <ExportVideoProcessDlg.h>
#include <IFlySpeechSynthesizer.h>
#include <MessageBoxes.h>
#include <SpeechFiles.h>

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Plays nothing; records the commands and ends a play when told.
class SilentDevice : public AudioDevice
{
public:
    // The path is recorded with the command, so a test can tell which file reached the device. The
    // 0 returned here and by the other commands counts as success: the audition test finds the
    // action checked after it.
    int open(const QString &path) override
    {
        commands << QStringLiteral("open ") + path;
        return 0;
    }
    int play() override
    {
        commands << QStringLiteral("play");
        return 0;
    }
    // Pausing, closing and changing the speed leave no entry, so the list holds just open, play
    // and stop.
    int pause() override { return 0; }
    int stop() override
    {
        commands << QStringLiteral("stop");
        return 0;
    }
    int close() override { return 0; }
    int setSpeed(int) override { return 0; }
    QStringList commands;
};

// Answers the next message box with a button and keeps its text.
class BoxAnswerer
{
public:
    // A message box blocks its caller in a nested event loop, and this timer goes on firing inside
    // that loop. The answerer must therefore exist before the click or close that brings up the
    // box.
    explicit BoxAnswerer(QMessageBox::StandardButton button) : m_button(button)
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<QMessageBox *>(w);
                // A box that was answered but not yet deleted is still a top-level widget. The
                // visibility check keeps its text from being recorded a second time.
                if (!box || !box->isVisible())
                    continue;
                texts << box->text();
                titles << box->windowTitle();
                // A box without the wanted button gives a null pointer here. Rejecting it still
                // ends its event loop, so the test fails on an expectation instead of hanging.
                if (QAbstractButton *b = box->button(m_button))
                    b->click();
                else
                    box->reject();
            }
        });
        m_timer.start();
    }
    QStringList texts;
    QStringList titles;

private:
    QMessageBox::StandardButton m_button;
    QTimer m_timer;
};

// The document is a singleton shared by the whole process, so the speech settings are reset before
// and after each test. Without that, a voice stored by one test would show up in the next.
class SpeechDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Boxes have to be really shown here, since BoxAnswerer finds them among the visible
        // widgets.
        setMessageBoxesUnattended(false);
        // The speech files go to a folder of this test's own, so a file left by another test
        // cannot stand in for a synthesis that is being counted.
        setSpeechRootFolder(dir.file(QStringLiteral("ProcessTextSpeech")));
        doc()->textToSpeechSettings() = TTSSetting();
    }
    void TearDown() override
    {
        // This runs before the member dir is destroyed, so the speech root no longer points into
        // it by then.
        setSpeechRootFolder(QString());
        doc()->textToSpeechSettings() = TTSSetting();
    }
    static AniActionManager *doc() { return AniActionManager::instance(); }
    // Picks the row whose item data holds the voice code, the way a user would change the current
    // row. A code that matches no item leaves the selection as it was.
    static void selectVoice(DlgTextToSpeechSetting &dlg, const QString &code)
    {
        for (int i = 0; i < dlg.voiceList()->count(); ++i)
            if (dlg.voiceList()->item(i)->data(Qt::UserRole + 1).toString() == code)
                dlg.voiceList()->setCurrentRow(i);
    }

    testsupport::TempDir dir;
};

} // namespace

TEST(ExportVideoProcessDlgTest, FlagsButtonsAndTheClampedStep)
{
    ExportVideoProcessDlg dlg;
    dlg.setMaximum(3);
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("录制进度"));
    EXPECT_EQ(dlg.size(), QSize(300, 100));
    // Five steps against a maximum of 3: the last two must change neither value() nor the bar.
    for (int i = 0; i < 5; ++i)
        dlg.step();
    EXPECT_EQ(dlg.value(), 3) << "steps beyond the maximum keep the bar there";
    EXPECT_EQ(dlg.findChild<QProgressBar *>()->value(), 3);

    QTest::mouseClick(dlg.pauseButton(), Qt::LeftButton);
    EXPECT_TRUE(dlg.isPaused());
    // The button names what the next click does, so it reads "开始" while paused and "暂停" while
    // running.
    EXPECT_EQ(dlg.pauseButton()->text(), QStringLiteral("开始"));
    QTest::mouseClick(dlg.pauseButton(), Qt::LeftButton);
    EXPECT_FALSE(dlg.isPaused());
    EXPECT_EQ(dlg.pauseButton()->text(), QStringLiteral("暂停"));

    // QDialog by default rejects on Esc, which would hide the progress while the recording goes
    // on.
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_TRUE(dlg.isVisible()) << "Esc neither closes";
    EXPECT_FALSE(dlg.isCancelled()) << "nor cancels";

    // Stopping does not lift the pause. Code that waits for isPaused() to end must also look at
    // isStopped(), or it would wait on.
    QTest::mouseClick(dlg.pauseButton(), Qt::LeftButton);
    QTest::mouseClick(dlg.stopButton(), Qt::LeftButton);
    EXPECT_TRUE(dlg.isStopped());
    EXPECT_TRUE(dlg.isPaused());
    EXPECT_TRUE(dlg.stopButton()->isEnabled());
    dlg.close();
    EXPECT_FALSE(dlg.isVisible()) << "the title bar only hides it";
    EXPECT_FALSE(dlg.isCancelled());
    // The cancel flag can still be set after the dialog was hidden.
    QTest::mouseClick(dlg.cancelButton(), Qt::LeftButton);
    EXPECT_TRUE(dlg.isCancelled());
}

TEST_F(SpeechDialogTest, ShowsTheDocumentsVoiceAndStoresOnlyAChange)
{
    // The voice is stored before the dialog is built, because the row and check mark expected
    // below come from the constructor.
    doc()->textToSpeechSettings().voice = QStringLiteral("aisbabyxu");
    {
        DlgTextToSpeechSetting dlg(QString(), nullptr, new SilentDevice);
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("文字转语音"));
        ASSERT_EQ(dlg.voiceList()->count(), 5);
        EXPECT_EQ(dlg.voiceList()->currentRow(), 3);
        EXPECT_EQ(dlg.voiceList()->item(3)->checkState(), Qt::Checked);
        EXPECT_EQ(dlg.speedSlider()->value(), 5);
        EXPECT_EQ(dlg.volumeSlider()->value(), 5);
        EXPECT_FALSE(dlg.speedSlider()->isEnabled());
        EXPECT_EQ(dlg.sampleText()->toPlainText(), QStringLiteral("大家好，欢迎使用Quillon功能！"));
        selectVoice(dlg, QStringLiteral("aisjiuxu"));
        EXPECT_EQ(dlg.voiceList()->item(1)->checkState(), Qt::Checked);
        // The old row's check state must be gone, not set to Qt::Unchecked: Qt draws an empty box
        // for every valid check state.
        EXPECT_FALSE(dlg.voiceList()->item(3)->data(Qt::CheckStateRole).isValid());
        EXPECT_EQ(doc()->textToSpeechSettings().voice, QStringLiteral("aisbabyxu")) << "nothing before OK";
        dlg.accept();
    }
    EXPECT_EQ(doc()->textToSpeechSettings().voice, QStringLiteral("aisjiuxu"));
    // The stored speed is 1000 while the slider stood at 5, so slider positions are not the stored
    // unit.
    EXPECT_EQ(doc()->textToSpeechSettings().speed, 1000);

    // A stored voice that is none of the five: no row, OK changes nothing.
    doc()->textToSpeechSettings().voice = QStringLiteral("custom_voice");
    {
        DlgTextToSpeechSetting dlg(QStringLiteral("样例"), nullptr, new SilentDevice);
        EXPECT_EQ(dlg.voiceList()->currentItem(), nullptr);
        EXPECT_EQ(dlg.sampleText()->toPlainText(), QStringLiteral("样例"));
        EXPECT_EQ(dlg.editedSetting().voice, QStringLiteral("custom_voice"));
        dlg.accept();
    }
    // The whole setting is compared, so a speed or volume changed by OK would be noticed along
    // with the voice.
    EXPECT_EQ(doc()->textToSpeechSettings(), [] {
        TTSSetting s;
        s.voice = QStringLiteral("custom_voice");
        return s;
    }());
}

TEST_F(SpeechDialogTest, ClosingWithChangesAsksYesNoOrCancel)
{
    // Cancel keeps the dialog open and the document as it was, No closes and drops the change, Yes
    // closes and stores it.
    struct Case
    {
        QMessageBox::StandardButton answer;
        bool closed;
        const char *voiceAfter;
    } cases[] = {{QMessageBox::Cancel, false, "xiaoyan"},
                 {QMessageBox::No, true, "xiaoyan"},
                 {QMessageBox::Yes, true, "aisjinger"}};
    for (const Case &c : cases) {
        // Every case starts from the default voice, xiaoyan; otherwise the voice stored by one
        // case would be the starting point of another.
        doc()->textToSpeechSettings() = TTSSetting();
        DlgTextToSpeechSetting dlg(QString(), nullptr, new SilentDevice);
        dlg.show();
        selectVoice(dlg, QStringLiteral("aisjinger"));
        BoxAnswerer answerer(c.answer);
        dlg.close();
        // Comparing with a list of one text also proves that the question came up exactly once.
        ASSERT_EQ(answerer.texts, QStringList{QStringLiteral("文字转语音设置有变动，是否保存？")});
        EXPECT_EQ(answerer.titles.value(0), QStringLiteral("文字转语音"));
        EXPECT_EQ(!dlg.isVisible(), c.closed) << c.answer;
        EXPECT_EQ(doc()->textToSpeechSettings().voice, QString::fromUtf8(c.voiceAfter)) << c.answer;
    }
    // Without a change no question.
    doc()->textToSpeechSettings() = TTSSetting();
    DlgTextToSpeechSetting dlg(QString(), nullptr, new SilentDevice);
    dlg.show();
    // Cancel is the telling answer here: a question asked by mistake would keep the dialog open
    // and fail both expectations below.
    BoxAnswerer answerer(QMessageBox::Cancel);
    dlg.close();
    EXPECT_TRUE(answerer.texts.isEmpty());
    EXPECT_FALSE(dlg.isVisible());
}

TEST_F(SpeechDialogTest, AuditionSynthesisesOnceAndPlaysTheFile)
{
    auto *device = new SilentDevice;
    DlgTextToSpeechSetting dlg(QStringLiteral("   "), nullptr, device);
    dlg.show();
    {
        // A text of blanks is refused.
        dlg.sampleText()->setPlainText(QStringLiteral("  \n  "));
        BoxAnswerer answerer(QMessageBox::Ok);
        QTest::mouseClick(dlg.auditionButton(), Qt::LeftButton);
        EXPECT_EQ(answerer.texts, QStringList{QStringLiteral("试听文字为空！")});
        EXPECT_TRUE(dlg.auditionButton()->isEnabled());
        EXPECT_TRUE(device->commands.isEmpty());
    }
    dlg.sampleText()->setPlainText(QStringLiteral("  试听  这一句 "));
    // The counter covers the whole process, so the test works with the difference from this point.
    const int before = IFlySpeechSynthesizer::synthesisCount();
    QTest::mouseClick(dlg.auditionButton(), Qt::LeftButton);
    // The file belongs to the tidied text: outer blanks are dropped and the two inner ones become
    // one. The path built from the raw text would not be found.
    const QString mp3 = speechMp3Path(QStringLiteral("试听 这一句"), TTSSetting());
    EXPECT_EQ(IFlySpeechSynthesizer::synthesisCount() - before, 1);
    ASSERT_TRUE(QFileInfo::exists(mp3));
    EXPECT_EQ(device->commands.filter(QStringLiteral("open")).value(0), QStringLiteral("open ") + mp3);
    EXPECT_TRUE(dlg.audition()->action()->isChecked());
    EXPECT_EQ(dlg.auditionButton()->text(), QStringLiteral("停止"));

    // Clicking while playing stops.
    QTest::mouseClick(dlg.auditionButton(), Qt::LeftButton);
    EXPECT_FALSE(dlg.audition()->action()->isChecked());
    EXPECT_EQ(dlg.auditionButton()->text(), QStringLiteral("试听"));

    // The cached file plays at once.
    QTest::mouseClick(dlg.auditionButton(), Qt::LeftButton);
    EXPECT_EQ(IFlySpeechSynthesizer::synthesisCount() - before, 1);
    // The second play opens the file again, though nothing was synthesised for it.
    EXPECT_EQ(device->commands.filter(QStringLiteral("open")).size(), 2);

    // A missing file is reported.
    AuditionMP3 audition(nullptr, new SilentDevice);
    EXPECT_FALSE(audition.play(dir.file(QStringLiteral("none.mp3"))));
    EXPECT_EQ(audition.errorText(), QStringLiteral("文件不存在！"));
    EXPECT_TRUE(audition.play(QString()));
}

TEST_F(SpeechDialogTest, AFailedSynthesisIsShownAndTheButtonComesBack)
{
    auto refusing = std::make_shared<testsupport::ScriptedMscBackend>();
    // The scripted login result makes loading the engine fail, which is the error the box has to
    // report.
    refusing->loginResult = 10407;
    msc::setBackend(refusing);
    DlgTextToSpeechSetting dlg(QStringLiteral("无法合成"), nullptr, new SilentDevice);
    dlg.show();
    BoxAnswerer answerer(QMessageBox::Ok);
    QTest::mouseClick(dlg.auditionButton(), Qt::LeftButton);
    // The backend is global. It is put back before the first ASSERT, which would leave the test
    // early and let the refusing backend reach later tests.
    msc::setBackend(nullptr);
    ASSERT_EQ(answerer.texts.size(), 1);
    EXPECT_TRUE(answerer.texts[0].startsWith(QStringLiteral("加载文字转语音引擎失败"))) << qPrintable(answerer.texts[0]);
    EXPECT_TRUE(dlg.auditionButton()->isEnabled());
    EXPECT_EQ(dlg.auditionButton()->text(), QStringLiteral("试听"));
    EXPECT_FALSE(dlg.audition()->action()->isChecked());
}
