// The title editor, the gif preview, the credits editor and the export
// dialog on the offscreen platform.
#include "MediaProbe.h"
#include "TempDir.h"

#include <DlgVideoTitleCredits.h>
#include <ExportAniVideoDlg.h>
#include <MessageBoxes.h>
#include <TemplateVideo.h>
#include <TextEdit.h>
#include <VideoLayoutTemplate1.h>
#include <VideoPlayLabel.h>

#include <Global.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// The file lives only as long as the folder passed in. The frame count is part of its name, so
// gifs of different lengths do not overwrite each other.
QString makeGif(const testsupport::TempDir &dir, int frames)
{
    const QString path = dir.file(QStringLiteral("preview-%1.gif").arg(frames));
    mediatest::run(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                                              QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                              QStringLiteral("testsrc=s=120x68:r=12"), QStringLiteral("-frames:v"),
                                              QString::number(frames), path});
    return path;
}

} // namespace

TEST(TextEditTest, FormatsHitTheWordAndTheToolBarFollowsTheCursor)
{
    TextEdit edit;
    // The spies must exist before the HTML is loaded, or the change signal from loading would be
    // missed.
    QSignalSpy formats(&edit, &TextEdit::sigFormatChanged);
    QSignalSpy texts(&edit, &TextEdit::sigTextChanged);
    edit.setHtml(QStringLiteral("<p>alpha beta</p><p align=\"center\">gamma</p>"));
    EXPECT_GE(texts.count(), 1) << "loading HTML is a text change";

    QTextCursor cursor(edit.editor()->document());
    cursor.setPosition(7); // inside "beta"
    edit.editor()->setTextCursor(cursor);
    edit.boldAction()->trigger();
    EXPECT_EQ(formats.count(), 1);
    // A cursor reports the format of the character before it. Position 8 therefore reads the "e"
    // of "beta", and position 3 the "p" of "alpha".
    QTextCursor probe(edit.editor()->document());
    probe.setPosition(8);
    EXPECT_EQ(probe.charFormat().fontWeight(), QFont::Bold) << "the whole word";
    probe.setPosition(3);
    EXPECT_NE(probe.charFormat().fontWeight(), QFont::Bold) << "only the word";
    // The cursor is still at 7, so the text becomes "bXeta" and position 8 now reads the typed
    // letter.
    QTest::keyClicks(edit.editor(), QStringLiteral("X"));
    QTextCursor typed(edit.editor()->document());
    typed.setPosition(8);
    EXPECT_EQ(typed.charFormat().fontWeight(), QFont::Bold) << "typing goes on in bold";

    const int before = formats.count();
    // Neither text gives a size above zero, so both must be ignored without a signal.
    edit.textSize(QStringLiteral("0"));
    edit.textSize(QStringLiteral("word"));
    EXPECT_EQ(formats.count(), before) << "no size, no change";
    edit.textSize(QStringLiteral("20"));
    EXPECT_EQ(formats.count(), before + 1);

    // An invalid colour is what a cancelled colour dialog returns. The replaced picker also keeps
    // a modal dialog from blocking the test.
    edit.setColorPicker([](const QColor &) { return QColor(); });
    const QString html = edit.toHtml();
    edit.textColor();
    EXPECT_EQ(edit.toHtml(), html) << "a cancelled colour dialog changes nothing";
    EXPECT_EQ(formats.count(), before + 1);

    // A cursor made from a block stands at its start, so this moves into the centred paragraph,
    // and the tool bar must follow without a click.
    QTextCursor inCentre(edit.editor()->document()->findBlockByNumber(1));
    edit.editor()->setTextCursor(inCentre);
    EXPECT_TRUE(edit.centerAction()->isChecked());
    edit.editor()->setTextCursor(QTextCursor(edit.editor()->document()->findBlockByNumber(0)));
    EXPECT_TRUE(edit.leftAction()->isChecked()) << "no explicit alignment reads as left";
}

TEST(TextEditTest, LoadedTextSetsTheToolBar)
{
    // The second case has a size that is not in the list, and the box must show it all the same. A
    // weight of 600 counts as bold.
    const struct {
        const char *html;
        const char *size;
        bool bold;
        bool centred;
    } cases[] = {
        {"<p align=\"center\"><span style=\" font-size:36pt; font-weight:600;\">标题</span></p>", "36", true, true},
        {"<p><span style=\" font-size:15pt;\">不在列表中的字号</span></p>", "15", false, false},
        {"<p align=\"center\"><span style=\" font-size:12pt;\">小</span></p>", "12", false, true},
    };
    // One editor serves all cases in turn, so a button left checked by the case before would be
    // noticed.
    TextEdit edit;
    for (const auto &c : cases) {
        edit.setHtml(QString::fromUtf8(c.html));
        EXPECT_EQ(edit.sizeList()->currentText(), QLatin1String(c.size)) << c.html;
        EXPECT_EQ(edit.boldAction()->isChecked(), c.bold) << c.html;
        EXPECT_EQ(edit.centerAction()->isChecked(), c.centred) << c.html;
    }
}

TEST(VideoPlayLabelTest, TimesSliderAndPlay)
{
    // Frames are turned into time at 12 a second and cut to hundredths: 44 / 12 = 3.666 gives
    // 03.66, and 725 / 12 = 60.416 gives 01:00.41. A negative count reads as zero.
    struct Case
    {
        int frames;
        const char *text;
    } cases[] = {{0, "00:00.00"}, {-3, "00:00.00"}, {44, "00:03.66"}, {12, "00:01.00"}, {725, "01:00.41"}};
    for (const Case &c : cases)
        EXPECT_EQ(VideoPlayLabel::formatFrameTime(c.frames), QString::fromUtf8(c.text)) << c.frames;

    testsupport::TempDir dir;
    VideoPlayLabel player;
    player.resize(332, 239);
    player.show();
    player.setVideo(dir.file(QStringLiteral("missing.gif")));
    // The last frame number is the count less one, so a movie without frames gives -1.
    EXPECT_EQ(player.timeline()->maximum(), -1);
    EXPECT_EQ(player.totalLabel()->text(), QStringLiteral("00:00.00"));

    player.setVideo(makeGif(dir, 45));
    EXPECT_EQ(player.timeline()->minimum(), 0);
    EXPECT_EQ(player.timeline()->maximum(), 44);
    EXPECT_EQ(player.totalLabel()->text(), QStringLiteral("00:03.66"));

    // Dragging a stopped movie shows the frame and leaves it stopped.
    player.timeline()->setSliderDown(true);
    // Moving the position while the slider is held down emits the signal of a user's drag, which a
    // plain setValue would not do.
    player.timeline()->setSliderPosition(10);
    player.timeline()->setSliderDown(false);
    EXPECT_EQ(player.movie()->state(), QMovie::NotRunning);
    EXPECT_EQ(player.elapsedLabel()->text(), VideoPlayLabel::formatFrameTime(10));

    // Starts with the wrong answer, so the check below passes only if the signal arrived and the
    // movie was still stopped at that moment. That pause lets an owner supply the file before
    // playing.
    QMovie::MovieState atSignal = QMovie::Running;
    QObject::connect(&player, &VideoPlayLabel::sigPlayVideo, [&] { atSignal = player.movie()->state(); });
    player.playButton()->click();
    EXPECT_EQ(atSignal, QMovie::NotRunning) << "the owner is asked before the movie starts";
    EXPECT_EQ(player.movie()->state(), QMovie::Running);
    // The same button stops a running movie, which must then go back to its first picture.
    player.playButton()->click();
    EXPECT_EQ(player.movie()->state(), QMovie::NotRunning);
    EXPECT_EQ(player.movie()->currentFrameNumber(), 0) << "a stopped movie shows its first frame";
}

// Every test starts with empty editor settings and a clip folder of its own, because the editor
// stores its layout and the clips are cached by key. The global switches are put back afterwards.
class CreditsEditorTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The editor's settings go to a folder of this run.
        static testsupport::TempDir config;
        // Has to be set before the first settings object is made, since QSettings looks up the
        // user's folder from it. The static folder outlives the suite and lasts until the program
        // ends.
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    }
    void SetUp() override
    {
        setMessageBoxesUnattended(true);
        setTemplateVideoFolder(dir.file(QStringLiteral("templatevideo")));
        DlgVideoTitleCredits::settings().clear();
    }
    void TearDown() override
    {
        setTemplateVideoFolder(QString());
        setMessageBoxesUnattended(false);
    }
    testsupport::TempDir dir;
};

TEST_F(CreditsEditorTest, SizeListTemplatesAndTheRecord)
{
    // The film size given here becomes the selected entry, written with a multiplication sign and
    // carrying the real size as its data. The list is disabled, so the user cannot pick another.
    DlgVideoTitleCredits editor(QSize(1600, 900));
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("片头片尾"));
    ASSERT_EQ(editor.sizeList()->count(), 6);
    EXPECT_EQ(editor.sizeList()->currentText(), QStringLiteral("1600×900"));
    EXPECT_EQ(editor.sizeList()->currentData().toSize(), QSize(1600, 900));
    EXPECT_FALSE(editor.sizeList()->isEnabled());

    // Starts at -1 so that a 0 written by the call can be told from no write at all.
    int duration = -1;
    VideoTemplateInfo info = editor.templateInfo(duration);
    EXPECT_EQ(duration, 0);
    // With no template selected the record has an empty name, the 480x270 base size and the
    // default title, not the film size.
    EXPECT_TRUE(info.name.isEmpty());
    EXPECT_EQ(info.size, QSize(480, 270));
    EXPECT_EQ(info.textTitle, VideoTemplateInfo::defaultTitle());

    ASSERT_EQ(editor.templateList()->model()->rowCount(), 2);
    editor.templateList()->setCurrentIndex(editor.templateList()->model()->index(0, 0));
    info = editor.templateInfo(duration);
    EXPECT_EQ(info.name, QStringLiteral("默认片头"));
    // The length that 44 frames at 12 a second have; the second template's 2750 is that of 33
    // frames.
    EXPECT_EQ(duration, 3666);
    EXPECT_EQ(info.size, QSize(1600, 900));
    EXPECT_EQ(info.gifBackground, QStringLiteral("VideoTitleCredits/video_head_1.gif"));
    // The title editor's size box says what its glyphs are.
    EXPECT_EQ(editor.titleEditor()->sizeList()->currentText(), QStringLiteral("36"));

    editor.templateList()->setCurrentIndex(editor.templateList()->model()->index(1, 0));
    info = editor.templateInfo(duration);
    EXPECT_EQ(info.name, QStringLiteral("默认片尾"));
    EXPECT_EQ(duration, 2750);
    // An empty title is a valid choice and must not be replaced by the default one, nor may the
    // first template's text stay in the editor.
    EXPECT_TRUE(info.textTitle.isEmpty()) << "the template keeps the item's empty title";
    EXPECT_TRUE(editor.titleEditor()->editor()->toPlainText().isEmpty());

    editor.logoPathEdit()->setText(dir.file(QStringLiteral("my-logo.png")));
    // Setting the text by code does not emit this signal, which normally follows Enter or a loss
    // of focus, so it is sent by hand.
    emit editor.logoPathEdit()->editingFinished();
    EXPECT_EQ(editor.templateInfo(duration).picLogo, dir.file(QStringLiteral("my-logo.png")));
}

// The head credit's two-line title at 36 points is seen whole in the title
// box of a newly opened editor, for every film size.
TEST_F(CreditsEditorTest, TheTitleBoxShowsTheWholeTitle)
{
    for (const QSize film : {QSize(1920, 1080), QSize(1280, 720)}) {
        SCOPED_TRACE(film.width());
        DlgVideoTitleCredits editor(film);
        editor.show();
        // Pending events must run before sizes are read, first for the newly shown window and
        // again after the title is loaded.
        QApplication::processEvents();
        editor.templateList()->setCurrentIndex(editor.templateList()->model()->index(0, 0));
        QApplication::processEvents();
        QTextEdit *text = editor.titleEditor()->editor();
        const QSizeF doc = text->document()->size();
        // The viewport must be at least as high as the laid-out document. Hidden scroll bars
        // confirm it, also for the width.
        EXPECT_GE(text->viewport()->height(), int(doc.height()));
        EXPECT_FALSE(text->verticalScrollBar()->isVisible());
        EXPECT_FALSE(text->horizontalScrollBar()->isVisible());
    }
}

TEST_F(CreditsEditorTest, PreviewIsMadeOnceAndTheLayoutIsRemembered)
{
    {
        DlgVideoTitleCredits editor(QSize(720, 480));
        editor.show();
        QCoreApplication::processEvents();
        // A new editor gives its left part one third of 792, which is 264.
        EXPECT_EQ(editor.horizontalSplitter()->sizes().value(0), 792 / 3);
        editor.templateList()->setCurrentIndex(editor.templateList()->model()->index(0, 0));
        // This one click must render the clip, turn it into a gif and load that into the player.
        editor.preview()->playButton()->click();
        int duration = 0;
        const QString clip = templateVideoPath(editor.templateInfo(duration));
        const QString gif = previewGifPath(clip);
        ASSERT_TRUE(QFileInfo::exists(clip));
        ASSERT_TRUE(QFileInfo::exists(gif));
        EXPECT_EQ(editor.preview()->fileName(), gif);
        // Kept to show that playing again does not write the file a second time.
        const QDateTime made = QFileInfo(gif).lastModified();
        editor.preview()->playButton()->click(); // stop
        editor.preview()->playButton()->click();
        EXPECT_EQ(QFileInfo(gif).lastModified(), made) << "the cached preview is reused";
        // Exactly the clip and its gif; a second key or a leftover work file would raise the
        // count.
        EXPECT_EQ(QDir(templateVideoFolder()).entryList(QDir::Files).size(), 2);
        // The editor is destroyed at the end of this block without being accepted, and its size
        // and splitter position must still come back in the next one.
        editor.horizontalSplitter()->setSizes({300, 480});
        editor.resize(820, 560);
    }
    DlgVideoTitleCredits again(QSize(720, 480));
    again.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(again.size(), QSize(820, 560));
    EXPECT_EQ(again.horizontalSplitter()->sizes().value(0), 300);
}

// The project folder and the narration switch are global to the process. TearDown resets them, so
// no test depends on the choices of the one before.
class ExportDialogTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The dialog keeps its choices in the video settings, in a folder of
        // this run.
        static testsupport::TempDir config;
        // Another suite in the same run may have set the folder already; it is then kept, so
        // settings do not move halfway through.
        if (qEnvironmentVariableIsEmpty("XDG_CONFIG_HOME"))
            qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    }
    void SetUp() override
    {
        setMessageBoxesUnattended(true);
        // Exported files go here by default, which keeps the existing-file check away from real
        // files.
        Singleton<Global>::instance()->projectDir = dir.path() + QLatin1Char('/');
    }
    void TearDown() override
    {
        setMessageBoxesUnattended(false);
        Singleton<Global>::instance()->projectDir.clear();
        exportNarrationEnabled = true;
    }
    testsupport::TempDir dir;
};

TEST_F(ExportDialogTest, ResolutionsRangeAndTheChecksAtOk)
{
    // Each known ratio fills the list with five entries and preselects one. The unknown ratio 7
    // must leave it empty, with no text selected.
    struct Case
    {
        int ratio;
        const char *selected;
        int count;
    } cases[] = {{0, "2560*1440(2K)", 5}, {1, "2560*1600", 5}, {2, "1280*1024", 5}, {3, "2560*1600", 5}, {7, "", 0}};
    for (const Case &c : cases) {
        ExportAniVideoDlg dlg(QStringLiteral("动画视频"));
        dlg.setViewportRatio(c.ratio);
        EXPECT_EQ(dlg.resolutionList()->count(), c.count) << c.ratio;
        EXPECT_EQ(dlg.resolutionText(), QString::fromUtf8(c.selected)) << c.ratio;
    }

    ExportAniVideoDlg dlg(QStringLiteral("动画视频"));
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("视频导出"));
    EXPECT_EQ(dlg.outputPath(), dir.file(QStringLiteral("动画视频.mp4")));
    EXPECT_TRUE(dlg.uploadBox()->isHidden());
    dlg.setViewportRatio(0);
    // The end is rounded up to whole seconds, so 12345 ms gives 13. Both end seconds count, which
    // makes the length 13 - 0 + 1 = 14, and a range of 0 to 0 one second long.
    dlg.setTimeRange(0, 12345);
    EXPECT_EQ(dlg.startEdit()->text(), QStringLiteral("0"));
    EXPECT_EQ(dlg.endEdit()->text(), QStringLiteral("13"));
    EXPECT_EQ(dlg.durationEdit()->text(), QStringLiteral("14"));
    dlg.setTimeRange(0, 0);
    EXPECT_EQ(dlg.durationEdit()->text(), QStringLiteral("1"));

    // 5 - 6 + 1 = 0, the nearest range that OK must refuse.
    dlg.startEdit()->setText(QStringLiteral("6"));
    dlg.endEdit()->setText(QStringLiteral("5"));
    EXPECT_EQ(dlg.durationEdit()->text(), QStringLiteral("0"));
    dlg.slotOk();
    // Rejected is also the result of a dialog that was never finished, so this shows only that OK
    // did not accept.
    EXPECT_EQ(dlg.result(), QDialog::Rejected) << "时长应大于0!";
    dlg.startEdit()->setText(QStringLiteral("5"));
    EXPECT_EQ(dlg.durationEdit()->text(), QStringLiteral("1"));

    // The default path names an existing file: asked (and refused here).
    QFile existing(dlg.outputPath());
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    dlg.slotOk();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    // With the file gone there is nothing to ask, and the same dialog can now be accepted.
    QFile::remove(dlg.outputPath());
    dlg.slotOk();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.startSecond(), 5u);
    EXPECT_EQ(dlg.endSecond(), 5u);
}

TEST_F(ExportDialogTest, CreditsFollowTheResolutionAndNarrationIsRemembered)
{
    // The fixture does not set the clip folder, so the test does it, since the head clip is
    // rendered for real.
    setTemplateVideoFolder(dir.file(QStringLiteral("templatevideo")));
    {
        ExportAniVideoDlg dlg(QStringLiteral("动画视频"));
        dlg.setViewportRatio(0);
        // An unlikely value, to show whether the call writes to it.
        int ms = -7;
        EXPECT_TRUE(dlg.headClip(ms).isEmpty());
        EXPECT_EQ(ms, -7) << "no credits leave the duration alone";

        VideoTemplateInfo info;
        info.name = QStringLiteral("默认片头");
        info.size = QSize(2560, 1440);
        info.gifBackground = dir.file(QStringLiteral("none.gif"));
        dlg.headButton()->setText(info.name);
        // The button itself carries the chosen credit: the record and its length are dynamic
        // properties, set here as if the credits editor had been used.
        dlg.headButton()->setProperty("videotemplateinfo", QVariant::fromValue(info));
        dlg.headButton()->setProperty("videotemplatetime", 3666);
        dlg.clearHeadButton()->setEnabled(true);
        // The fifth entry for this ratio is 1280*720. Changing it must rewrite the size in the
        // record on the button, or the credit would not match the film.
        dlg.resolutionList()->setCurrentIndex(4);
        const VideoTemplateInfo moved =
            VideoTemplateInfo::fromVariant(dlg.headButton()->property("videotemplateinfo"));
        EXPECT_EQ(moved.size, QSize(1280, 720));
        EXPECT_EQ(dlg.headButton()->text(), QStringLiteral("默认片头"));
        const QString clip = dlg.headClip(ms);
        // The length comes from the property on the button; the missing gif alone would have given
        // 0.
        EXPECT_EQ(ms, 3666);
        ASSERT_FALSE(clip.isEmpty());
        EXPECT_EQ(clip, templateVideoPath(moved));
        // Read from the file, so the clip really has the new width and not just a new name.
        EXPECT_EQ(mediatest::streamEntry(clip, QStringLiteral("v"), QStringLiteral("width")), QStringLiteral("1280"));

        // Clearing must drop the stored record too, not only the caption, so that no clip is
        // returned afterwards.
        dlg.clearHeadButton()->click();
        EXPECT_EQ(dlg.headButton()->text(), QStringLiteral("设置"));
        EXPECT_FALSE(dlg.clearHeadButton()->isEnabled());
        EXPECT_TRUE(dlg.headClip(ms).isEmpty());

        EXPECT_TRUE(dlg.narrationBox()->isChecked());
        // The box starts checked, so this click switches narration off for dialogs opened later.
        dlg.narrationBox()->click();
    }
    ExportAniVideoDlg next(QStringLiteral("动画视频"));
    EXPECT_FALSE(next.narrationBox()->isChecked()) << "remembered within the program run";
    setTemplateVideoFolder(QString());
}

TEST_F(ExportDialogTest, ResolutionAndCreditsComeBackForTheSameAnimationOnly)
{
    VideoTemplateInfo head;
    head.name = QStringLiteral("默认片头");
    head.size = QSize(2560, 1440);
    {
        ExportAniVideoDlg dlg(QStringLiteral("动画视频"));
        dlg.setViewportRatio(0);
        // Throughout this test the ratio is set before the key, so the resolution list is already
        // filled when a remembered choice is restored.
        dlg.setMemoryKey(41);
        dlg.resolutionList()->setCurrentIndex(4);
        dlg.headButton()->setText(head.name);
        // The record still says 2560x1440 although the list stands at 1280*720, so the two differ
        // when OK is pressed.
        dlg.headButton()->setProperty("videotemplateinfo", QVariant::fromValue(head));
        dlg.headButton()->setProperty("videotemplatetime", 3666);
        dlg.slotOk();
        ASSERT_EQ(dlg.result(), QDialog::Accepted);
    }
    {
        // Cancelled choices are not kept.
        ExportAniVideoDlg dlg(QStringLiteral("动画视频"));
        dlg.setViewportRatio(0);
        dlg.setMemoryKey(41);
        // A third choice, different from both the saved one and the default, so that a wrongly
        // kept value would show up below.
        dlg.resolutionList()->setCurrentIndex(2);
        dlg.slotCancel();
    }
    // Key 41 brings back what OK stored, key 42 has nothing stored, and 0 must give the defaults
    // as well.
    const struct
    {
        quint64 key;
        const char *resolution;
        const char *headText;
        bool clearable;
    } cases[] = {{41, "1280*720(720P)", "默认片头", true}, {42, "2560*1440(2K)", "设置", false},
                 {0, "2560*1440(2K)", "设置", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        ExportAniVideoDlg dlg(QStringLiteral("动画视频"));
        dlg.setViewportRatio(0);
        dlg.setMemoryKey(c.key);
        EXPECT_EQ(dlg.resolutionText(), QString::fromUtf8(c.resolution));
        EXPECT_EQ(dlg.headButton()->text(), QString::fromUtf8(c.headText));
        EXPECT_EQ(dlg.clearHeadButton()->isEnabled(), c.clearable);
        if (c.clearable) {
            const VideoTemplateInfo kept =
                VideoTemplateInfo::fromVariant(dlg.headButton()->property("videotemplateinfo"));
            // Stored from a record of 2560x1440, so the size must have been adapted to the
            // restored resolution.
            EXPECT_EQ(kept.size, QSize(1280, 720)) << "the credit follows the restored frame size";
            EXPECT_EQ(kept.name, head.name);
            EXPECT_EQ(dlg.headButton()->property("videotemplatetime").toInt(), 3666);
        }
    }

    // The choices are in the settings file, where the next run of the
    // program finds them.
    QSettings nextRun(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Korvan Company"),
                      QStringLiteral("ZYV Mirelon"));
    // The settings folder is shared by the whole suite, so exactly one entry also shows that
    // dialogs accepted without a key, or cancelled, stored no resolution.
    QStringList resolutions;
    for (const QString &key : nextRun.allKeys())
        if (key.endsWith(QStringLiteral("/resolution")))
            resolutions << nextRun.value(key).toString();
    EXPECT_EQ(resolutions, QStringList{QStringLiteral("1280*720(720P)")});

    // The same animation id in another project starts from the defaults.
    testsupport::TempDir other;
    // Only the project folder changes while the key stays 41, so the stored choice must depend on
    // both.
    Singleton<Global>::instance()->projectDir = other.path() + QLatin1Char('/');
    ExportAniVideoDlg elsewhere(QStringLiteral("动画视频"));
    elsewhere.setViewportRatio(0);
    elsewhere.setMemoryKey(41);
    EXPECT_EQ(elsewhere.resolutionText(), QStringLiteral("2560*1440(2K)"));
    EXPECT_EQ(elsewhere.headButton()->text(), QStringLiteral("设置"));
}
