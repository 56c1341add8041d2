/*
 * Drives the subtitle edit panel against a live document and checks what its fields do to key
 * frames, colours, undo steps and signals. Speech comes from in-memory fakes that record calls, so
 * no sound is played and nothing is really synthesised. The fixture installs the fake narration,
 * puts one subtitle of 1000 to 6000 ms in the document as the current action, then builds the
 * panel and fills it. The tests edit through the panel's widgets or send the answers and events
 * themselves, then read the result back from the subtitle. Tables of cases run in order on one
 * subtitle, so a case either resets what it needs or builds on the one before.
 */
#include "PanelTestSupport.h"

#include "../app/ModalAnswer.h"

#include <AniActionSubtitle.h>
#include <LineEditEx.h>
#include <NumericLineEdits.h>
#include <AniCommandHost.h>
#include <SubtitleEdit.h>
#include <SubtitleNarration.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QToolButton>

#include <map>

namespace {

struct FakeAudition : SubtitleAudition {
    // The parent owns the action through Qt, so the fake never deletes it. It has to be checkable,
    // or setChecked would have no effect on it.
    explicit FakeAudition(QObject *parent) : act(new QAction(parent)) { act->setCheckable(true); }
    QAction *action() const override { return act; }
    bool play(const QString &path) override
    {
        // Recorded before the result is known, so an attempt that fails still counts as one.
        played.push_back(path);
        // An empty path succeeds even when playable is false: the panel sends one to end an
        // audition, not to start it.
        return path.isEmpty() || playable;
    }
    bool stop() override
    {
        ++stops;
        return true;
    }
    QString errorText() const override { return QStringLiteral("文件不存在！"); }
    void showStopped() override { act->setChecked(false); }
    QAction *act;
    std::vector<QString> played;
    bool playable = true;
    int stops = 0;
};

// Narration files by text; a text without a file is queued (background)
// or synthesised on the spot (audition) when `synthesisWorks`.
struct FakeNarration : SubtitleNarration {
    QString cachedSpeechFile(const QString &text, const TTSSetting &) override
    {
        auto it = files.find(text);
        return it == files.end() ? QString() : it->second;
    }
    QString requestSpeechFile(qint64 id, const QString &text, const TTSSetting &s) override
    {
        const QString path = cachedSpeechFile(text, s);
        // Only a miss is queued, and the caller gets an empty path for it. Nothing here works the
        // queue off; a test plays the background thread by calling onSubtitleSpeechFinished
        // itself.
        if (path.isEmpty())
            queued.push_back({id, text});
        return path;
    }
    QString speechFileForText(const QString &text, const TTSSetting &, QString &error) override
    {
        // Counts calls, failed ones included, and does not look in the files first. A count of 0
        // therefore shows that the panel found the cached file or gave up before synthesis.
        ++syntheses;
        if (!synthesisWorks) {
            error = QStringLiteral("合成失败");
            return QString();
        }
        // Stored under its text, so a later cachedSpeechFile for the same text is a hit.
        return files[text] = QStringLiteral("/speech/%1.mp3").arg(files.size());
    }
    int speechFileDurationMs(const QString &path) override
    {
        auto it = lengths.find(path);
        // A path without a set length counts as unreadable. This covers freshly synthesised files
        // too, until a test gives them a length.
        return it == lengths.end() ? -1000 : it->second;
    }
    std::unique_ptr<SubtitleAudition> createAudition(QObject *parent) override
    {
        auto a = std::make_unique<FakeAudition>(parent);
        // Borrowed: ownership goes to the caller with the return value, so this pointer is good
        // only while that owner keeps the audition. A second call would replace it.
        audition = a.get();
        return a;
    }
    std::map<QString, QString> files;
    std::map<QString, int> lengths;
    std::vector<std::pair<qint64, QString>> queued;
    int syntheses = 0;
    bool synthesisWorks = true;
    FakeAudition *audition = nullptr;
};

class SubtitlePanelTest : public PanelFixture
{
protected:
    void SetUp() override
    {
        PanelFixture::SetUp();
        // Must come before the panel is built and filled, so that the audition it asks for is the
        // fake one.
        SubtitleNarration::setInstance(&narration);
        subtitle = addCurrent(new AniActionSubtitle(1000, 6000));
        // Both speech flags off: the end time starts out free to edit, and tests that need speech
        // switch it on.
        subtitle->setSpeech(false, false);
        panel = new SubtitleEdit;
        panel->refreshFromCurrentAction();
    }
    void TearDown() override
    {
        // The panel has no parent, so it is deleted by hand, while the narration and the document
        // it works on still exist.
        delete panel;
        // The narration is a member of the fixture; the global pointer must not outlive it into
        // the next test.
        SubtitleNarration::setInstance(nullptr);
        PanelFixture::TearDown();
    }
    std::vector<uint32_t> keys() const
    {
        std::vector<uint32_t> times;
        subtitle->keyFrameTimes(times, false);
        return times;
    }

    FakeNarration narration;
    AniActionSubtitle *subtitle = nullptr;
    SubtitleEdit *panel = nullptr;
};

TEST_F(SubtitlePanelTest, TimeEditsFollowTheKeyFrameRulesAndTheSpeech)
{
    // Typed seconds become milliseconds, 2.3 giving 2300. An edit that would leave the start at or
    // after the end is dropped: 6 is 6000, not before the end, and 0.5 is 500, before the start at
    // 1000. When speech sets the length, a new start moves both keys: 3 shifts by 2000, giving
    // 3000 and 8000.
    struct Case {
        const char *what;
        bool followsSpeech;
        bool start;
        QString text;
        std::vector<uint32_t> keys;
    } cases[] = {
        {"start rounded", false, true, QStringLiteral("2.3"), {2300, 6000}},
        {"start at the end", false, true, QStringLiteral("6"), {1000, 6000}},
        {"end before the start", false, false, QStringLiteral("0.5"), {1000, 6000}},
        {"end moved", false, false, QStringLiteral("7.25"), {1000, 7250}},
        {"start shifts a speech-timed subtitle", true, true, QStringLiteral("3"), {3000, 8000}},
        {"start shift that is not there", true, true, QStringLiteral("1"), {1000, 6000}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        // Each case starts again from 1000 and 6000. The first key frame is copied, not built
        // empty like the last, so that it keeps its values; the content check at the end of the
        // loop relies on the text still being there.
        KeyFrame first = subtitle->firstKeyFrame();
        first.time = 1000;
        subtitle->setKeyFrames({{1000, first}, {6000, KeyFrame(6000, Json::Value())}});
        subtitle->setSpeech(k.followsSpeech, k.followsSpeech);
        panel->refreshFromCurrentAction();
        EXPECT_EQ(panel->endTimeEdit()->isEnabled(), !k.followsSpeech);
        replaceText(k.start ? static_cast<QLineEdit *>(panel->startTimeEdit()) : panel->endTimeEdit(), k.text);
        EXPECT_EQ(keys(), k.keys);
        EXPECT_EQ(subtitle->content(), QStringLiteral("字幕内容..."));
    }
}

// Speech lengths that can be used move the end; -1000 (unreadable) and
// stale or failed background answers leave the subtitle as it is.
TEST_F(SubtitlePanelTest, SpeechLengthRetimesOnlyWithAUsableLength)
{
    subtitle->setContent(QStringLiteral("你好"));
    narration.files[QStringLiteral("你好")] = QStringLiteral("/speech/hello.mp3");
    narration.lengths[QStringLiteral("/speech/hello.mp3")] = 2010;
    panel->refreshFromCurrentAction();
    panel->text2SpeechBox()->click();
    // Turning speech on does not by itself tie the end to it; that takes the second box.
    EXPECT_FALSE(panel->textEqSpeechTimeBox()->isChecked());
    panel->textEqSpeechTimeBox()->click();
    EXPECT_TRUE(subtitle->speechSetsDuration());
    // The start stays and the end becomes start plus speech: 1000 + 2010 = 3010.
    EXPECT_EQ(keys(), (std::vector<uint32_t>{1000, 3010}));

    // An unreadable length: the end stays.
    narration.lengths[QStringLiteral("/speech/hello.mp3")] = -1000;
    EXPECT_FALSE(SubtitleEdit::applySpeechLength(subtitle, -1000));
    panel->matchSpeechDuration();
    EXPECT_EQ(keys(), (std::vector<uint32_t>{1000, 3010}));

    // Not cached yet: queued, the answer re-times when the text still matches.
    panel->contextEdit()->setPlainText(QStringLiteral("新的文字"));
    EXPECT_EQ(subtitle->content(), QStringLiteral("新的文字"));
    panel->matchSpeechDuration();
    ASSERT_EQ(narration.queued.size(), 1u);
    // The request carries the action's id, the same id with which the answers below find their
    // subtitle.
    EXPECT_EQ(narration.queued[0].first, qint64(subtitle->id()));
    narration.lengths[QStringLiteral("/speech/new.mp3")] = 4500;
    struct Answer {
        const char *what;
        bool success;
        QString text;
        uint32_t end;
    } answers[] = {
        {"failed", false, QStringLiteral("新的文字"), 3010},
        {"stale text", true, QStringLiteral("你好"), 3010},
        {"matching", true, QStringLiteral("新的文字"), 5500},
    };
    for (const Answer &k : answers) {
        SCOPED_TRACE(k.what);
        onSubtitleSpeechFinished(qint64(subtitle->id()), k.success, k.text, QStringLiteral("/speech/new.mp3"));
        EXPECT_EQ(subtitle->endTime(), k.end);
    }
}

TEST_F(SubtitlePanelTest, TransparencySliderPreviewsWhileHeldAndStoresOnce)
{
    const int steps = doc->undoStepCount();
    QSlider *slider = panel->transparencySlider();
    // Held down, each value is only a preview: the number field follows, but the stored alpha
    // stays at 100 and no undo step is made. Letting go stores the last value, 40, as a single
    // step.
    slider->setSliderDown(true);
    slider->setValue(30);
    slider->setValue(40);
    EXPECT_EQ(doc->undoStepCount(), steps);
    EXPECT_EQ(subtitle->backgroundColor().a, 100);
    EXPECT_EQ(panel->transparencyEdit()->text(), QStringLiteral("40"));
    slider->setSliderDown(false);
    EXPECT_EQ(subtitle->backgroundColor().a, 40);
    EXPECT_EQ(doc->undoStepCount(), steps + 1);
    // A page step changes the value without the handle being held, so there is no release to wait
    // for: it is stored at once, as its own undo step.
    slider->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(subtitle->backgroundColor().a, 40 + slider->pageStep());
    EXPECT_EQ(doc->undoStepCount(), steps + 2);
    // Typed: the slider follows, the colour keeps its red, green and blue.
    replaceText(panel->transparencyEdit(), QStringLiteral("75"));
    EXPECT_EQ(slider->value(), 75);
    EXPECT_EQ(subtitle->backgroundColor(), vgx::CColor(255, 255, 255, 75));
}

TEST_F(SubtitlePanelTest, RefillWritesNothingAndUndoStateDoesNotRefill)
{
    subtitle->setEffectType(1);
    subtitle->setEffectTime(1500);
    subtitle->setFontSize(25); // not in the list
    const int steps = doc->undoStepCount();
    panel->sizeCombo()->setCurrentText(QStringLiteral("36"));
    ASSERT_EQ(doc->undoStepCount(), steps + 1);
    // Set on the subtitle directly, past the panel. As 25 is not in the list, the combo box keeps
    // showing 36 after the refill, and a change event must not write that 36 back as a new undo
    // step.
    subtitle->setFontSize(25);
    panel->refreshFromCurrentAction();
    const int afterRefill = doc->undoStepCount();
    panel->onEvent(AniActionManager::EventChanged, subtitle);
    EXPECT_EQ(doc->undoStepCount(), afterRefill);
    EXPECT_EQ(panel->sizeCombo()->currentText(), QStringLiteral("36"));
    EXPECT_EQ(panel->effectDuringEdit()->text(), QStringLiteral("1.5"));
    EXPECT_TRUE(panel->effectDuringEdit()->isEnabled());
    EXPECT_EQ(panel->startTimeEdit()->text(), QStringLiteral("1"));

    panel->nameEdit()->setText(QStringLiteral("shown"));
    panel->onEvent(AniActionManager::EventUndoState, subtitle);
    EXPECT_EQ(subtitle->name(), QStringLiteral("shown"));

    // "无" disables the duration; the duration cannot exceed the span (5 s).
    panel->effectCombo()->setCurrentIndex(0);
    EXPECT_EQ(subtitle->effectType(), 0);
    EXPECT_FALSE(panel->effectDuringEdit()->isEnabled());
    panel->refreshFromCurrentAction();
    // validate takes both arguments by reference to non-const, so they need to be variables. 5.01
    // lies just above the span of 6000 - 1000 ms.
    int pos = 0;
    QString tooLong = QStringLiteral("5.01");
    EXPECT_NE(panel->effectDuringEdit()->validator()->validate(tooLong, pos), QValidator::Acceptable);
}

TEST_F(SubtitlePanelTest, AuditionReportsEachFailureAndComesBackUsable)
{
    subtitle->setSpeech(true, false);
    panel->refreshFromCurrentAction();
    struct Case {
        const char *what;
        QString text;
        bool cached;
        bool synthesisWorks;
        bool playable;
        QString message;
        int syntheses;
    } cases[] = {
        {"white space only", QStringLiteral("  \n "), false, true, true, QStringLiteral("试听文字为空！"), 0},
        {"cached", QStringLiteral("甲"), true, true, true, QString(), 0},
        {"synthesised", QStringLiteral("乙"), false, true, true, QString(), 1},
        {"synthesis fails", QStringLiteral("丙"), false, false, true, QStringLiteral("合成失败"), 1},
        {"playing fails", QStringLiteral("丁"), true, true, false, QStringLiteral("文件不存在！"), 0},
    };
    // The loop dereferences this pointer, so the test stops here if the panel never asked for an
    // audition.
    ASSERT_NE(narration.audition, nullptr);
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        narration.syntheses = 0;
        narration.synthesisWorks = k.synthesisWorks;
        narration.audition->playable = k.playable;
        narration.audition->played.clear();
        if (k.cached)
            narration.files[k.text.simplified()] = QStringLiteral("/speech/cached.mp3");
        panel->contextEdit()->setPlainText(k.text);
        narration.audition->act->setChecked(false);
        // Has to be in place before the call below, because a message box would block there until
        // it is answered. With no box the text stays empty, which is what the successful cases
        // expect.
        auto answer = answerNextModal(QMessageBox::Ok);
        panel->slotAuditionBtnClicked(true);
        EXPECT_EQ(answer->text, k.message);
        EXPECT_EQ(narration.syntheses, k.syntheses);
        // Playback is reached on success and when playing itself fails; empty text and failed
        // synthesis end before it. The std::string makes this a comparison of contents, not of
        // pointers.
        const bool played = k.message.isEmpty() || k.what == std::string("playing fails");
        EXPECT_EQ(narration.audition->played.size(), played ? 1u : 0u);
        EXPECT_TRUE(panel->auditionButton()->isEnabled());
        EXPECT_NE(panel->auditionButton()->text(), QStringLiteral("转换中"));
    }
    // Unchecked: only stops.
    narration.audition->played.clear();
    // Stopping goes through play with an empty path, so it shows up as one recorded entry.
    panel->slotAuditionBtnClicked(false);
    ASSERT_EQ(narration.audition->played.size(), 1u);
    EXPECT_TRUE(narration.audition->played[0].isEmpty());
}

TEST_F(SubtitlePanelTest, PlacingJumpsIntoTheSpanFirst)
{
    QSignalSpy jumps(panel, &SubtitleEdit::sigJumpToTime);
    QSignalSpy commands(panel, &SubtitleEdit::sigExecuteCommand);
    // The command takes its user data as the host interface, which is not
    // the page's first base: the panel hands over that base, not the widget.
    struct Page : QWidget, AniCommandHost
    {
        ModelViewerWidget *viewerWidget() override { return nullptr; }
        QWidget *hostWidget() override { return this; }
        void blockViewSignals(bool) override {}
        void selectAniAction(uint32_t, int) override {}
        void updateAniActionUI() override {}
    } owner;
    panel->setOwner(&owner);
    panel->positionButton()->click();
    ASSERT_EQ(jumps.count(), 1);
    // The jump goes to the subtitle's end, 6000 ms.
    EXPECT_EQ(jumps[0][0].toUInt(), 6000u);
    ASSERT_EQ(commands.count(), 1);
    EXPECT_EQ(commands[0][0].toString(), QStringLiteral("SubtitleEditCmd"));
    // A void pointer carries no type, so the receiver can only cast back correctly if it gets the
    // address of the host base. With two bases that address differs from the widget's, which the
    // next check confirms.
    EXPECT_EQ(commands[0][1].value<void *>(), static_cast<void *>(static_cast<AniCommandHost *>(&owner)));
    EXPECT_NE(commands[0][1].value<void *>(), static_cast<void *>(static_cast<QWidget *>(&owner)));
    // An owner that is no host starts the command without one.
    QWidget plain;
    panel->setOwner(&plain);
    panel->positionButton()->click();
    ASSERT_EQ(commands.count(), 2);
    EXPECT_EQ(commands[1][1].value<void *>(), nullptr);
}

} // namespace
