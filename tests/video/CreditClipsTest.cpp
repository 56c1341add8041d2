// Credit clips: layout for a frame size, the growing logo and title, frames
// rendered off screen, encoded bottom row first and cached under the key.
#include "MediaProbe.h"
#include "PictureMatch.h"
#include "TempDir.h"
#include "TestPaths.h"

#include <MessageBoxes.h>
#include <TemplateVideo.h>
#include <VideoLayoutTemplate1.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMovie>
#include <QPainter>
#include <QSequentialAnimationGroup>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Gives each test its own folder for gifs, logos and finished clips. The message box mode and the
// clip folder are global to the process, so TearDown puts both back; otherwise later tests would
// write into a folder that is already gone.
class CreditClipsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setMessageBoxesUnattended(true);
        setTemplateVideoFolder(dir.file(QStringLiteral("templatevideo")));
    }
    void TearDown() override
    {
        setTemplateVideoFolder(QString());
        setMessageBoxesUnattended(false);
    }

    // A test-pattern gif of n frames.
    QString gif(int frames, const QString &name = QStringLiteral("background.gif"))
    {
        const QString path = dir.file(name);
        // A null result from the tool counts as a failed run. The pattern is made at 12 pictures a
        // second, so a gif of 12 frames lasts one second.
        EXPECT_FALSE(mediatest::run(QStringLiteral("ffmpeg"),
                                    {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                                     QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                     QStringLiteral("testsrc=s=160x90:r=12"), QStringLiteral("-frames:v"),
                                     QString::number(frames), path})
                         .isNull());
        return path;
    }

    // Logo and title keep the defaults of the record; tests that need others set them afterwards.
    VideoTemplateInfo record(const QSize &size, const QString &background)
    {
        VideoTemplateInfo info;
        info.name = QStringLiteral("默认片头");
        info.size = size;
        info.gifBackground = background;
        return info;
    }

    testsupport::TempDir dir;
};

} // namespace

TEST_F(CreditClipsTest, SizesRoundUpToEvenAndThePlayWindowCoversThem)
{
    // The play window is never narrower than 16:9. For 2560x1600 the width becomes 1600 * 16 / 9 =
    // 2844, and for 720x480 it becomes 853, while a 16:9 size is its own window. Odd sides go up
    // by one, as 1279x719 does to 1280x720.
    struct Case
    {
        QSize asked, used, play;
    } cases[] = {{{1279, 719}, {1280, 720}, {1280, 720}},
                 {{1920, 1080}, {1920, 1080}, {1920, 1080}},
                 {{2560, 1600}, {2560, 1600}, {2844, 1600}},
                 {{720, 480}, {720, 480}, {853, 480}}};
    VideoLayoutTemplate1 layout;
    for (const Case &c : cases) {
        EXPECT_EQ(layout.setTemplateSize(c.asked), c.used) << c.asked.width();
        EXPECT_EQ(layout.templateInfo().size, c.used);
        EXPECT_EQ(layout.playWindow()->size(), c.play) << c.asked.width();
        // Label positions are laid out on a 480x270 base and scaled per axis, then cut to whole
        // pixels. With a window of 853x480, ex is about 1.777 and ey about 1.778, so the logo
        // starts at x 355, y 168 and is 142 by 142.
        const double ex = c.play.width() / 480.0;
        const double ey = c.play.height() / 270.0;
        EXPECT_EQ(layout.logoLabel()->geometry(),
                  QRect(int(200 * ex), int(95 * ey), int(80 * ex), int(80 * ey)));
        EXPECT_EQ(layout.titleLabel()->geometry(), QRect(0, int(200 * ey), int(480 * ex), int(70 * ey)));
    }
}

TEST_F(CreditClipsTest, LogoAndTitleGrowOverTheSecondHalfOfTheGif)
{
    VideoLayoutTemplate1 layout;
    // The widget gets a real layout and show event without a window appearing on screen.
    layout.setAttribute(Qt::WA_DontShowOnScreen);
    layout.show();
    layout.setTemplateInfo(record({480, 270}, gif(44)));
    ASSERT_EQ(layout.movie()->frameCount(), 44);
    // 44 frames at 12 a second last 44 * 1000 / 12 = 3666 ms, with the fraction dropped.
    EXPECT_EQ(layout.animation()->totalDuration(), 3666);
    const QRect fullLogo = layout.logoLabel()->geometry();
    const QRect fullTitle = layout.titleLabel()->geometry();
    layout.animation()->start();
    // Starting and pausing makes the animation current without letting its timer run, so the times
    // set below are exact.
    layout.animation()->pause();
    // 1833 is half of 3666. Up to and including that moment both labels are one pixel in size, and
    // the logo sits at the centre of its final box.
    for (int t : {0, 1000, 1833}) {
        layout.animation()->setCurrentTime(t);
        EXPECT_EQ(layout.logoLabel()->size(), QSize(1, 1)) << t;
        EXPECT_EQ(layout.logoLabel()->geometry().topLeft(), fullLogo.center()) << t;
        EXPECT_EQ(layout.titleLabel()->size(), QSize(1, 1)) << t;
    }
    // 2750 lies midway through the second half, where the logo must be between its two extremes.
    layout.animation()->setCurrentTime(2750);
    EXPECT_GT(layout.logoLabel()->width(), 1);
    EXPECT_LT(layout.logoLabel()->width(), fullLogo.width());
    layout.animation()->setCurrentTime(3666);
    EXPECT_EQ(layout.logoLabel()->geometry(), fullLogo);
    EXPECT_EQ(layout.titleLabel()->geometry(), fullTitle);
    layout.animation()->stop();

    const QList<QImage> frames = layout.renderFrames();
    // One picture more than the gif has: the extra one is the end state, with logo and title at
    // full size.
    ASSERT_EQ(frames.size(), 45);
    for (const QImage &f : frames) {
        EXPECT_EQ(f.size(), QSize(480, 270));
        EXPECT_EQ(f.format(), QImage::Format_RGB888);
    }
    // The logo shows only at the end; the last two frames share the gif's
    // last picture. Pictures match with each channel within 2 units, no
    // pixel further.
    const QRect logo = fullLogo;
    const auto same = [](const QImage &a, const QImage &b) { return testsupport::picturesMatch(a, b, 2, 0); };
    EXPECT_FALSE(same(frames[44].copy(logo), frames[0].copy(logo)));
    EXPECT_FALSE(same(frames[44].copy(logo), frames[43].copy(logo)));
    // This corner lies clear of the logo, which starts at x 200, y 95, so it compares the
    // background alone. The last two pictures must agree here although their logo areas differ.
    EXPECT_TRUE(same(frames[44].copy(0, 0, 100, 60), frames[43].copy(0, 0, 100, 60)));
    EXPECT_FALSE(same(frames[1].copy(0, 0, 100, 60), frames[0].copy(0, 0, 100, 60))) << "the background moves";
    frames[44].save(testsupport::artifactPath(QStringLiteral("credit_clip_end.png")));
}

namespace {

// Bounding box of the pixels close to a pure colour (anti-aliased edges,
// blended with the background, are left out).
QRect inkOf(const QImage &image, const QColor &colour)
{
    // Starts empty and grows by union with each matching pixel, so a colour that is not found
    // gives an empty rectangle. Callers must test for that before using its edges.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor p = image.pixelColor(x, y);
            if (std::abs(p.red() - colour.red()) < 50 && std::abs(p.green() - colour.green()) < 50
                && std::abs(p.blue() - colour.blue()) < 50)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

// Each line becomes a centred paragraph of its own, so the lines stack from top to bottom in list
// order. The text goes in unescaped, which lets callers pass the markup made by span.
QString titleLines(const QStringList &lines)
{
    QString html = QStringLiteral("<html><body>");
    for (const QString &line : lines)
        html += QStringLiteral("<p align=\"center\">") + line + QStringLiteral("</p>");
    return html + QStringLiteral("</body></html>");
}

// The text is filled in last, so a percent sign followed by a digit in it is not taken for a
// placeholder.
QString span(const QString &text, const char *colour, int points = 36)
{
    return QStringLiteral("<span style=\" font-size:%1pt; color:%2;\">%3</span>")
        .arg(points)
        .arg(QLatin1String(colour))
        .arg(text);
}

} // namespace

// A logo that does not fill its box (here one half as wide as high) is
// drawn on the frame's vertical centre line.
TEST_F(CreditClipsTest, TheLogoStandsOnTheFramesCentreLine)
{
    // At 40x80 the picture fills the height of the 80x80 box but only half of its width. Drawn
    // against the left edge of the box it would be centred 20 pixels off, far beyond the tolerance
    // below.
    QImage tall(40, 80, QImage::Format_ARGB32);
    tall.fill(Qt::red);
    const QString logo = dir.file(QStringLiteral("tall_logo.png"));
    ASSERT_TRUE(tall.save(logo));
    VideoLayoutTemplate1 layout;
    layout.setAttribute(Qt::WA_DontShowOnScreen);
    layout.show();
    // No background movie: one frame, the logo at its full size.
    VideoTemplateInfo info = record({480, 270}, dir.file(QStringLiteral("no-such.gif")));
    info.picLogo = logo;
    layout.setTemplateInfo(info);
    const QList<QImage> frames = layout.renderFrames();
    ASSERT_FALSE(frames.isEmpty());
    const QImage frame = frames.constLast().convertToFormat(QImage::Format_RGB32);
    // The red columns of the logo's rows.
    int left = frame.width(), right = -1;
    // The label's position is relative to the play window. At 480x270 window and frame are the
    // same size, so the row can be used in the frame unchanged.
    const int y = layout.logoLabel()->geometry().center().y();
    for (int x = 0; x < frame.width(); ++x) {
        const QRgb c = frame.pixel(x, y);
        // Loose limits accept a red that scaling has altered slightly, and still leave out the
        // background.
        if (qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60) {
            left = std::min(left, x);
            right = std::max(right, x);
        }
    }
    // With no red pixel, left stays at the frame width and right at -1, so this check fails before
    // a meaningless middle is computed.
    ASSERT_GE(right, left) << "no logo in the frame";
    // A logo over columns 220 to 259 has its middle at 239.5, against 240 for the frame.
    EXPECT_NEAR((left + right) / 2.0, frame.width() / 2.0, 3.0);
}

TEST_F(CreditClipsTest, TheTitleScalesWithTheFilmAndFitsItsBox)
{
    // Two lines as the default title has them: the same share of the film
    // at every size.
    const QString twoLines = titleLines({span(QStringLiteral("技术管理"), "#ff0000"),
                                         span(QStringLiteral("技术交底"), "#00ff00")});
    // Four such lines do not fit the box of a small film unscaled.
    const QString fourLines = titleLines({span(QStringLiteral("第一行"), "#ff0000"), span(QStringLiteral("第二行"), "#00ff00"),
                                          span(QStringLiteral("第三行"), "#0000ff"),
                                          span(QStringLiteral("第四行"), "#ff00ff")});
    // A line wider than a 4:3 frame: its ends stay in the frame.
    const QString wide = titleLines({span(QStringLiteral("首"), "#00ffff") + span(QString(30, QChar(0x5efa)), "#ff0000")
                                     + span(QStringLiteral("尾"), "#ff8000")});
    // Three of these sizes are taller than 16:9, so their play window is wider than the frame and
    // the sides are cut off. The first size also sets the reference for the glyph height.
    const QSize sizes[] = {{720, 480}, {800, 600}, {1280, 720}, {1920, 1080}, {2560, 1600}};
    double firstShare = 0;
    for (const QSize &size : sizes) {
        // An empty background path leaves the title on a plain ground, where the pure colours can
        // be found.
        VideoTemplateInfo info = record(size, QString());
        const QString tag = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        info.textTitle = twoLines;
        const QImage two = VideoLayoutTemplate1::renderStill(info).toImage();
        ASSERT_EQ(two.size(), size);
        two.save(testsupport::artifactPath(QStringLiteral("credit_title_%1.png").arg(tag)));
        // Each line has a colour of its own, so its place can be measured without reading any
        // text.
        const QRect red = inkOf(two, Qt::red);
        const QRect green = inkOf(two, Qt::green);
        ASSERT_FALSE(red.isEmpty()) << tag.toStdString();
        ASSERT_FALSE(green.isEmpty()) << tag.toStdString();
        EXPECT_LT(red.bottom(), green.top()) << tag.toStdString();
        // The title stays in the lower band of the frame.
        const int playHeight = std::max(size.height(), size.width() * 270 / 480);
        // The part of the play window cut off above the frame. For 800x600, playHeight is max(600,
        // 450) = 600 and nothing is cut.
        const int bandTop = (playHeight - size.height()) / 2;
        // The title box begins at 200 of 270 units. At 800x600 that is row 444, and one row is
        // allowed for rounding.
        EXPECT_GE(red.top(), 200 * playHeight / 270 - bandTop - 1) << tag.toStdString();
        // Measured against the play window height, the share is independent of the film size. A
        // fixed point size would make it shrink as the film grows.
        const double share = double(red.height()) / playHeight;
        if (firstShare == 0)
            firstShare = share;
        EXPECT_NEAR(share / firstShare, 1.0, 0.2) << tag.toStdString() << ": glyphs " << red.height() << " px";

        info.textTitle = fourLines;
        const QImage four = VideoLayoutTemplate1::renderStill(info).toImage();
        four.save(testsupport::artifactPath(QStringLiteral("credit_title_four_%1.png").arg(tag)));
        const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::magenta};
        // Below any real row, so the first line may start at the very top. Afterwards it holds the
        // last row of the line before, and each line must start beneath it.
        int above = -1;
        for (const QColor &c : colours) {
            const QRect line = inkOf(four, c);
            EXPECT_FALSE(line.isEmpty()) << tag.toStdString() << " " << c.name().toStdString();
            // An empty box has -1 as its bottom, which would reset the running limit and hide an
            // overlap in the next line.
            if (line.isEmpty())
                continue;
            EXPECT_GT(line.top(), above) << tag.toStdString();
            // Ink in the last row could mean that the glyphs go on below the frame, so one free
            // row is demanded.
            EXPECT_LT(line.bottom(), size.height() - 1) << tag.toStdString();
            above = line.bottom();
        }

        info.textTitle = wide;
        const QImage ends = VideoLayoutTemplate1::renderStill(info).toImage();
        ends.save(testsupport::artifactPath(QStringLiteral("credit_title_wide_%1.png").arg(tag)));
        // The first and last glyphs have these colours, with 30 red ones between them. They are
        // the first to vanish when a line is too wide for the frame.
        for (const QColor &c : {QColor(Qt::cyan), QColor(255, 128, 0)}) {
            const QRect end = inkOf(ends, c);
            EXPECT_FALSE(end.isEmpty()) << tag.toStdString() << " " << c.name().toStdString();
            if (end.isEmpty())
                continue;
            // As with the rows above, a free column on each side shows that the glyph is not cut.
            EXPECT_GT(end.left(), 0) << tag.toStdString();
            EXPECT_LT(end.right(), size.width() - 1) << tag.toStdString();
        }
    }
}

TEST_F(CreditClipsTest, FramesShowTheCentredPartOfAWiderPlayWindow)
{
    VideoLayoutTemplate1 layout;
    layout.setAttribute(Qt::WA_DontShowOnScreen);
    layout.show();
    // A height of 300 needs a window of 300 * 16 / 9 = 533 columns, of which the frame shows 480.
    // The cut starts at (533 - 480) / 2 = 26.
    layout.setTemplateInfo(record({480, 300}, gif(3)));
    ASSERT_EQ(layout.playWindow()->size(), QSize(533, 300));
    const QList<QImage> frames = layout.renderFrames();
    ASSERT_EQ(frames.size(), 4);
    // The whole play window, to compare with the cropped frame.
    layout.animation()->start();
    layout.animation()->pause();
    // The gif and the growth animation are positioned separately, so both must be set to their
    // start to match the first frame.
    layout.movie()->jumpToFrame(0);
    layout.animation()->setCurrentTime(0);
    QImage whole(layout.playWindow()->size(), QImage::Format_RGB888);
    layout.playWindow()->render(&whole);
    // Each channel within 2 units, no pixel further.
    EXPECT_TRUE(testsupport::picturesMatch(frames[0], whole.copy(26, 0, 480, 300), 2, 0));
}

// The key names the cached clip file. Whatever changes the picture must change it, or an old clip
// would be shown; a changed name must not, or the same clip would be made twice.
TEST_F(CreditClipsTest, KeyFollowsSizeTitleAndFilesButNotTheName)
{
    const QString logo = dir.file(QStringLiteral("logo.png"));
    QImage(20, 20, QImage::Format_RGB32).save(logo);
    VideoTemplateInfo a = record({640, 360}, gif(2));
    a.picLogo = logo;
    VideoTemplateInfo b = a;
    b.name = QStringLiteral("默认片尾");
    const QString key = templateInfoKey(a);
    EXPECT_EQ(key.size(), 32);
    EXPECT_EQ(templateInfoKey(b), key);
    EXPECT_EQ(templateVideoPath(a), dir.file(QStringLiteral("templatevideo/")) + key + QStringLiteral(".mp4"));
    VideoTemplateInfo c = a;
    c.size = QSize(640, 362);
    EXPECT_NE(templateInfoKey(c), key);
    c = a;
    // Even one trailing blank counts, since the title enters the key as it stands.
    c.textTitle += QStringLiteral(" ");
    EXPECT_NE(templateInfoKey(c), key);

    QFile touched(logo);
    ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
    // The file must be open for its time to be set. A full minute ahead makes the change visible
    // on file systems that keep coarse times.
    ASSERT_TRUE(touched.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    touched.close();
    EXPECT_NE(templateInfoKey(a), key) << "a touched logo makes a new clip";

    VideoTemplateInfo missing = a;
    missing.picLogo = dir.file(QStringLiteral("gone.png"));
    // A logo that does not exist must still give a repeatable key, or the clip could not be found
    // again.
    EXPECT_EQ(templateInfoKey(missing), templateInfoKey(missing));

    // Only the last suffix is replaced; the earlier dot belongs to the name.
    EXPECT_EQ(previewGifPath(QStringLiteral("/a/b/c.d.mp4")), QStringLiteral("/a/b/c.d.gif"));
}

TEST_F(CreditClipsTest, EncodedClipsAreUprightAt25FramesPerSecond)
{
    // An empty list is refused before a file is created, so no broken clip is left in the cache.
    EXPECT_FALSE(encodeFramesToVideo(dir.file(QStringLiteral("empty.mp4")), {}));
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("empty.mp4"))));

    // 90 pixels: rows of 270 bytes padded to 272.
    QImage frame(90, 50, QImage::Format_RGB888);
    {
        // The inner block ends the painter's life, and with it the painting, before the picture is
        // handed on.
        QPainter p(&frame);
        p.fillRect(0, 0, 90, 25, QColor(220, 30, 30));
        p.fillRect(0, 25, 90, 25, QColor(30, 30, 220));
    }
    const QString clip = dir.file(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(encodeFramesToVideo(clip, QList<QImage>() << frame << frame << frame << frame << frame << frame
                                                          << frame << frame << frame << frame << frame << frame));
    EXPECT_EQ(mediatest::streamEntry(clip, QStringLiteral("v"), QStringLiteral("r_frame_rate")), QStringLiteral("25/1"));
    // Twelve pictures last one second, so they are taken at 12 a second, while the stream itself
    // runs at 25. Frames are therefore repeated, and the film keeps the pace of the gif.
    EXPECT_NEAR(mediatest::duration(clip), 1.0, 0.05);
    const QString png = dir.file(QStringLiteral("first.png"));
    mediatest::run(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                                              QStringLiteral("-i"), clip, QStringLiteral("-frames:v"),
                                              QStringLiteral("1"), png});
    const QImage decoded(png);
    ASSERT_EQ(decoded.size(), QSize(90, 50));
    // Both samples lie 20 or more rows from the colour border at row 25. The limits are loose
    // because encoding shifts colours; a clip turned upside down would swap red and blue.
    EXPECT_GT(qRed(decoded.pixel(45, 5)), 180) << "top stays on top";
    EXPECT_GT(qBlue(decoded.pixel(45, 45)), 180);
    EXPECT_LT(qRed(decoded.pixel(45, 45)), 80);

    const QString preview = previewGifPath(clip);
    // An empty string means success; on failure the returned text is the message for the user.
    EXPECT_EQ(makePreviewGif(clip, preview), QString());
    EXPECT_GT(QFileInfo(preview).size(), 0);
    EXPECT_EQ(makePreviewGif(dir.file(QStringLiteral("none.mp4")), preview),
              QStringLiteral("\"%1\"文件不存在...").arg(dir.file(QStringLiteral("none.mp4"))));

    // Odd sizes cannot be encoded: no clip and no file.
    const QString odd = dir.file(QStringLiteral("odd.mp4"));
    // One odd side is enough: the width is 91, the height an even 50.
    EXPECT_FALSE(encodeFramesToVideo(odd, {QImage(91, 50, QImage::Format_RGB888)}));
    EXPECT_FALSE(QFileInfo::exists(odd));
}

TEST_F(CreditClipsTest, AnUnreadableGifGivesAOneFrameClip)
{
    VideoTemplateInfo info = record({320, 180}, dir.file(QStringLiteral("no-such.gif")));
    const QList<QImage> frames = renderTemplateFrames(info);
    // Without a readable movie only the end picture remains, and it must still make a playable
    // clip.
    EXPECT_EQ(frames.size(), 1);
    const QString clip = templateVideoPath(info);
    ASSERT_TRUE(makeTemplateVideo(clip, info));
    EXPECT_EQ(mediatest::streamEntry(clip, QStringLiteral("v"), QStringLiteral("width")), QStringLiteral("320"));
}

TEST_F(CreditClipsTest, TheLengthIsTheGifsFramesAtTwelveASecond)
{
    struct Case
    {
        const char *name;
        QString background;
        int ms;
    } cases[] = {{"22 frames", gif(22, QStringLiteral("a.gif")), 1833},
                 {"6 frames", gif(6, QStringLiteral("b.gif")), 500},
                 {"no such file", dir.file(QStringLiteral("no-such.gif")), 0}};
    for (const Case &c : cases) {
        VideoTemplateInfo info = record({320, 180}, c.background);
        EXPECT_EQ(templateDurationMs(info), c.ms) << c.name;
        info.name = QStringLiteral("my own credit");
        EXPECT_EQ(templateDurationMs(info), c.ms) << c.name << ": the name does not matter";
        // An empty name stands for no template chosen, and outweighs a background that is
        // perfectly readable.
        info.name.clear();
        EXPECT_EQ(templateDurationMs(info), 0) << c.name << ": no template, no clip";
    }
}
