// A scheme of two viewports recorded through the video maker and read back
// with ffprobe and ffmpeg, and a viewport's picture read by ImageMagick.
// Each viewport is drawn as a known colour, so the frames show where the
// scheme put it. Pictures under the test artifacts.
#include "OutputFakes.h"
#include <PictureMatch.h>
#include "SchemeFixture.h"

#include <DockAreaFrames.h>
#include <ExportVideoDlg.h>
#include <MediaProbe.h>
#include <Sim4DModuleQVTHandle.h>
#include <Sim4DSavePaths.h>
#include <SimModelViewer.h>
#include <SimScheme.h>
#include <SimScreenShot.h>
#include <SimVideoRecording.h>
#include <SimulateDriver.h>
#include <TempDir.h>
#include <TestPaths.h>

#include <vgx/CImage.h>

#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

using Handle = Sim4DModule::Sim4DModuleQVTHandle;

// The fake window, with the scheme playing along.
class SchemeWindow : public FakeRecordingWindow
{
public:
    // Not owned. It must be set before a recording starts, because begin and end both use it
    // without a null test; the fixture's SetUp does so.
    SimScheme *scheme = nullptr;
    void beginSimulation() override
    {
        // The base notes the call in its list first, so the order of calls can still be read from
        // this window while the real scheme follows.
        FakeRecordingWindow::beginSimulation();
        scheme->beginSimulation();
    }
    void endSimulation() override
    {
        FakeRecordingWindow::endSimulation();
        scheme->endSimulation();
    }
};

// Shows a real scheme with two viewports and gives each a flat colour through the frame source.
// The tests then find a viewport in a picture by the colour at its centre. The window starts and
// ends on the same midnight, which records one day.
class FilmRecordingTest : public SchemeFixture
{
protected:
    void SetUp() override
    {
        SchemeFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        const QVTRecord sim = simulation();
        Handle::instance()->CreateSimSchemeViewer(sim.id64(), QStringLiteral("视口2"));
        scheme = std::make_unique<SimScheme>(sim.id64());
        scheme->resize(800, 450);
        scheme->show();
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can rely on a
        // scheme that is on screen with two docks.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(scheme.get()));
        QTest::qWait(50);
        // The order is taken once and kept: ids and colours are joined by index from here on, in
        // the map below and in the tests' loops.
        ids = scheme->docks().keys();
        ASSERT_EQ(ids.size(), 2);
        colours = {qRgb(220, 30, 30), qRgb(30, 60, 220)};
        for (int i = 0; i < ids.size(); ++i)
            colourOf.insert(scheme->viewer(ids.at(i)), colours.at(i));
        // Called with the viewer to draw and the size wanted. The colour is looked up by the
        // viewer's pointer, so a picture put in the wrong dock shows the wrong colour.
        scheme->setFrameSource([this](SimModelViewer *viewer, int w, int h) {
            const QRgb c = colourOf.value(viewer);
            auto *image = new vgx::CImage(w, h);
            // Three bytes a pixel, red first, with no gap between rows: pixel p starts at byte p *
            // 3. The picture has one colour, so it looks the same whichever row comes first.
            for (int p = 0; p < w * h; ++p) {
                image->Data()[p * 3] = uchar(qRed(c));
                image->Data()[p * 3 + 1] = uchar(qGreen(c));
                image->Data()[p * 3 + 2] = uchar(qBlue(c));
            }
            return image;
        });
        window.scheme = scheme.get();
        window.start = QDateTime(QDate(2024, 3, 4), QTime(0, 0));
        window.end = window.start;
    }
    void TearDown() override
    {
        // The tests' providers refer to their own local variables, so the provider is cleared
        // before anything else is taken down.
        Sim4DSavePaths::setProvider(nullptr);
        // The scheme was built on the base fixture's simulation, so it goes before the base is
        // torn down.
        scheme.reset();
        SchemeFixture::TearDown();
    }

    // Where a viewport's centre lands in a frame of that size, top row
    // first.
    QPoint centreInFrame(quint64 id, const QSize &frame) const
    {
        QWidget *v = scheme->viewer(id);
        // Global positions are used because the viewer may sit several widgets below the scheme;
        // the difference is its place inside the scheme.
        const QPoint origin = scheme->mapToGlobal(QPoint(0, 0));
        const QPoint c = QRect(v->mapToGlobal(QPoint(0, 0)) - origin, v->size()).center();
        // Scales each axis from the scheme to the frame and cuts to whole pixels once, at the end.
        // With a scheme of 800 x 450 and a frame of 1280 x 720, a centre at (200, 225) lands at
        // (320, 360).
        return QPoint(int(c.x() * double(frame.width()) / scheme->width()),
                      int(c.y() * double(frame.height()) / scheme->height()));
    }

    testsupport::TempDir dir;
    std::unique_ptr<SimScheme> scheme;
    QList<quint64> ids;
    QVector<QRgb> colours;
    // The pointers serve as keys and are valid as long as the scheme lives.
    QHash<SimModelViewer *, QRgb> colourOf;
    SchemeWindow window;
    SimulateDriver driver;
};

// Compares channel by channel with the tolerance included, and leaves alpha out. With a tolerance
// of 24, (220, 30, 30) and (200, 40, 30) are near, as they differ by 20, 10 and 0.
bool near(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
           && std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

} // namespace

TEST_F(FilmRecordingTest, OneDayFilmHoldsEachViewportWhereItsDockShowedIt)
{
    // A name outside ASCII takes the path through the maker, the final move and the outside tools.
    const QString target = dir.file(QStringLiteral("一天.mp4"));
    Sim4DSavePaths::setProvider([&](QWidget *, const QString &, const QString &, const QString &) { return target; });
    DockAreaFrames frames(scheme.get(), [this] { return scheme.get(); });
    SimVideoRecording rec(&window, &frames, &driver);
    // Takes the place of showing the dialog. The path is chosen first because the dialog refuses
    // Ok without one, and index 0 keeps the scheme's own size.
    rec.setChooser([](ExportVideoDlg &dlg) {
        dlg.selectPathButton()->click();
        dlg.resolutionBox()->setCurrentIndex(0);
        return int(QDialog::Accepted);
    });
    QStringList messages;
    rec.setInform([&](const QString &text) { messages << text; });
    QVector<QImage> kept;
    rec.setFrameHook([&](const QImage &frame, int n) {
        // Keeps the first and the last of the 26 frames. They come with the bottom row first,
        // while centreInFrame counts from the top, so each is flipped; the flip also makes a copy
        // that outlives the call.
        if (n == 1 || n == 26)
            kept << frame.mirrored();
    });

    ASSERT_EQ(rec.run(), SimVideoRecording::Done) << messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(rec.resultPath(), QFileInfo(target).absoluteFilePath());
    EXPECT_EQ(messages, QStringList{QStringLiteral("视频录制成功,路径为'%1'").arg(rec.resultPath())});
    // The film alone is left in the folder, so the working file is gone too.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("一天.mp4")});
    const QSize size = rec.frameSize();
    // Both sides are even already, so the frame keeps the scheme's size without being stretched.
    EXPECT_EQ(size, QSize(800, 450));

    // The frames as handed over: the docks' colours at their places, each
    // channel within 2 units.
    ASSERT_EQ(kept.size(), 2);
    for (const QImage &frame : kept) {
        for (int i = 0; i < ids.size(); ++i) {
            const QPoint c = centreInFrame(ids.at(i), frame.size());
            EXPECT_TRUE(testsupport::colourNear(QColor(frame.pixel(c)), QColor(colours.at(i)), 2))
                << i << " at " << c.x() << "," << c.y();
        }
    }

    // The film as ffprobe reads it.
    const QString film = rec.resultPath();
    EXPECT_EQ(mediatest::streamEntry(film, QStringLiteral("v"), QStringLiteral("codec_name")), QStringLiteral("h264"));
    EXPECT_EQ(mediatest::streamEntry(film, QStringLiteral("v"), QStringLiteral("width")), QString::number(size.width()));
    EXPECT_EQ(mediatest::streamEntry(film, QStringLiteral("v"), QStringLiteral("height")),
              QString::number(size.height()));
    EXPECT_EQ(mediatest::streamEntry(film, QStringLiteral("v"), QStringLiteral("r_frame_rate")), QStringLiteral("25/1"));
    // One day has 25 ticks and the tick at the end is recorded too, which gives 26 frames. At 25
    // frames a second they last 26 / 25 = 1.04 seconds.
    EXPECT_EQ(mediatest::streamEntry(film, QStringLiteral("v"), QStringLiteral("nb_read_frames")), QStringLiteral("26"));
    EXPECT_NEAR(mediatest::duration(film), 1.04, 0.01);

    // Decoded, each viewport keeps its colour (within the encoder's loss).
    const QImage middle = mediatest::frameAt(film, 0.5, dir.file(QStringLiteral("middle.png")));
    ASSERT_FALSE(middle.isNull());
    for (int i = 0; i < ids.size(); ++i) {
        const QPoint c = centreInFrame(ids.at(i), middle.size());
        // The allowance is wide but still tells the viewports apart: their colours differ by 190
        // in both red and blue, so two that changed places would fail.
        EXPECT_TRUE(near(middle.pixel(c), colours.at(i), 24))
            << i << ": " << std::hex << middle.pixel(c) << " for " << colours.at(i);
    }

    // A contact sheet of every fifth frame, kept for review.
    const QString sheet = testsupport::artifactPath(QStringLiteral("sim4d-recording-sheet.png"));
    // Removed first, so that the check at the end cannot pass on a sheet from an earlier run.
    QFile::remove(sheet);
    // The filter picks frames 0, 5, 10, 15, 20 and 25, which fill the 3 x 2 tiles exactly. The
    // height of -2 keeps the aspect and an even number, and the comma inside mod is escaped
    // because a comma separates filters.
    EXPECT_FALSE(mediatest::run(QStringLiteral("ffmpeg"),
                                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                                 QStringLiteral("-i"), film, QStringLiteral("-vf"),
                                 QStringLiteral("select='not(mod(n\\,5))',scale=320:-2,tile=3x2"),
                                 QStringLiteral("-frames:v"), QStringLiteral("1"), sheet})
                     .isNull());
    EXPECT_FALSE(QImage(sheet).isNull());
}

TEST_F(FilmRecordingTest, TheViewportsPictureIsAJpegAndAFailureIsShown)
{
    SimModelViewer *viewer = scheme->viewer(ids.first());
    ASSERT_NE(viewer, nullptr);
    // The provider refers to this variable, so giving it a new value further down changes where
    // the next picture goes.
    QString answer = dir.file(QStringLiteral("截图.jpg"));
    Sim4DSavePaths::setProvider([&](QWidget *, const QString &, const QString &, const QString &) { return answer; });
    QStringList informed, warned;
    // Both handlers are set on the class and not on an object, and they refer to local lists. They
    // are therefore cleared at the end of the test.
    SimScreenShot::setInform([&](QWidget *, const QString &text) { informed << text; });
    SimScreenShot::setFailureBox([&](QWidget *, const QString &text) { warned << text; });

    SimScreenShot::Target target;
    target.window = scheme.get();
    target.simulationName = QStringLiteral("模拟");
    target.viewerName = QStringLiteral("视口1");
    target.save = [viewer](const QString &path) { return viewer->createScreenShot(path); };

    ASSERT_EQ(SimScreenShot::run(target), SimScreenShot::Saved);
    EXPECT_EQ(informed, QStringList{QStringLiteral("导出成功!")});
    // The file is measured in device pixels while width() and height() are not: at a ratio of 1.5,
    // a viewport 400 wide gives a picture 600 wide.
    const qreal ratio = viewer->devicePixelRatioF();
    EXPECT_EQ(mediatest::run(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%m %w %h"), answer}),
              QStringLiteral("JPEG %1 %2").arg(int(viewer->width() * ratio)).arg(int(viewer->height() * ratio)));
    QFile::copy(answer, testsupport::artifactPath(QStringLiteral("sim4d-viewport-picture.jpg")));

    // A folder that is not there: the warning, no file.
    answer = dir.file(QStringLiteral("没有/截图.jpg"));
    EXPECT_EQ(SimScreenShot::run(target), SimScreenShot::Failed);
    // The failure goes to the failure box alone with its own text; the provider still named a
    // path, so this is not taken for a cancelled choice.
    EXPECT_EQ(warned, QStringList{QStringLiteral("输出高清图失败，请重试！")});
    EXPECT_FALSE(QFileInfo::exists(answer));

    SimScreenShot::setInform(nullptr);
    SimScreenShot::setFailureBox(nullptr);
}
