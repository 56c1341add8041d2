// Recording 30 days of a two-viewport simulation at 1920x1080 (751 frames)
// against its floor: the same frames drawn off screen (the dock area
// grabbed, the viewports drawn in) plus the ffmpeg program encoding them,
// as raw frames, with the film's settings (libx264 medium, crf 23, 25 fps).
// Run under an X display (Xvfb with llvmpipe), on two cores:
//   taskset -c 0,1 bench_sim4d_recording [rounds]
#include "SimBenchProject.h"

#include <BenchProject.h>
#include <CurrentSchedulePlan.h>
#include <DockAreaFrames.h>
#include <ExportVideoDlg.h>
#include <Sim4DModuleQVTHandle.h>
#include <Sim4DSavePaths.h>
#include <Sim4DViewerServices.h>
#include <SimRecordingWindow.h>
#include <SimScheme.h>
#include <SimVideoRecording.h>
#include <SimulateDriver.h>

#include <vgx/VideoEncoderSettings.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// Both the size of the dock area and that of the film, so a grabbed picture needs no scaling.
const QSize kFrame(1920, 1080);
const QDate kFirst(2020, 6, 1);
const int kDays = 30;

// The window as a recording sees it: the scheme plays along, the docks
// that would follow the frames are not there.
class BenchWindow : public SimRecordingWindow
{
public:
    // Keeps a plain pointer and doesn't own the scheme, which has to outlive this window.
    explicit BenchWindow(SimScheme *scheme) : m_scheme(scheme) {}
    // Both ends are midnights and the last day is included by its own: 30 days from June 1 end at
    // June 30, 0:00, not July 1. The floor asks this same method, so both sides cover the same
    // span.
    void selection(QDateTime &start, QDateTime &end) const override
    {
        start = QDateTime(kFirst, QTime(0, 0));
        end = QDateTime(kFirst.addDays(kDays - 1), QTime(0, 0));
    }
    bool currentSimulation(QString &name) const override
    {
        name = QStringLiteral("bench");
        return true;
    }
    double speedFactor() const override { return 1.0; }
    QWidget *window() const override { return m_scheme; }
    void setRecordingMode(bool) override {}
    void showFrameDate(const QDate &, const QDate &) override {}
    void restoreTaskFilter() override {}
    // Passed on to the scheme, which floorRun begins and ends directly, so the viewports go
    // through the same calls on both sides.
    void beginSimulation() override { m_scheme->beginSimulation(); }
    void endSimulation() override { m_scheme->endSimulation(); }
    void setViewersDirty() override { m_scheme->setViewersDirty(); }
    void repaintWindow() override { m_scheme->repaint(); }

private:
    SimScheme *m_scheme;
};

// The recording of the 751 frames into a film; seconds, or -1.
double record(SimScheme &scheme, const QString &film, int &frames)
{
    BenchWindow window(&scheme);
    DockAreaFrames source(&scheme, [&scheme] { return &scheme; });
    SimVideoRecording rec(&window, &source);
    // The provider is static and outlives this call, so it captures the path by value. It is set
    // before run(), during which the chooser clicks the path button.
    Sim4DSavePaths::setProvider([film](QWidget *, const QString &, const QString &, const QString &) { return film; });
    // Answers the export dialog in code, so that no one has to sit at the bench: path, resolution,
    // accepted.
    rec.setChooser([](ExportVideoDlg &dlg) {
        dlg.selectPathButton()->click();
        dlg.resolutionBox()->setCurrentIndex(2);
        return int(QDialog::Accepted);
    });
    rec.setInform([](const QString &) {});
    QElapsedTimer t;
    t.start();
    // The clock covers the whole run, the set-up and the finishing of the film as well as the
    // frames.
    const bool done = rec.run() == SimVideoRecording::Done;
    const double seconds = double(t.nsecsElapsed()) / 1e9;
    // Set on failure too, so main can print how far the recording came.
    frames = rec.appendedFrames();
    QFile::remove(film);
    return done ? seconds : -1;
}

// The floor: the same frames drawn the same way into a raw file (the
// writing not counted), then the ffmpeg program encoding that file.
struct Floor
{
    // Seconds summed over the frames, without the time for writing them to disk.
    double render = 0;
    // Seconds for the whole ffmpeg process, or -1 when it ends with an error code.
    double encode = 0;
    int frames = 0;
};
Floor floorRun(SimScheme &scheme, const QString &folder)
{
    Floor f;
    // Large: a frame takes 1920 x 1080 x 3 = 6,220,800 bytes, so 751 of them need about 4.7 GB in
    // the work folder.
    const QString raw = folder + QStringLiteral("/frames.rgb");
    {
        // Lives in a block of its own so that the file is flushed and closed before ffmpeg reads
        // it.
        QFile out(raw);
        if (!out.open(QIODevice::WriteOnly))
            return f;
        QDateTime start, end;
        BenchWindow(&scheme).selection(start, end);
        const int64_t ticks = SimVideoRecording::tickCount(start, end);
        const qint64 range = SimVideoRecording::rangeMs(start, end);
        // Taken once for all frames, so the window must stay where it is during the loop.
        const QPoint origin = scheme.mapToGlobal(QPoint(0, 0));
        scheme.beginSimulation();
        QElapsedTimer t;
        // Ticks are the steps between frames, so the loop includes the last one: 750 steps make
        // 751 frames. With < the count would miss the recording's and main would reject the round.
        for (int64_t i = 0; i <= ticks; ++i) {
            // Started anew for each frame and read before the rows are written, which keeps the
            // disk out of the render time.
            t.start();
            const qint64 time = SimVideoRecording::frameTime(start.toMSecsSinceEpoch(), double(i), ticks, range);
            // mirrored() flips top to bottom, so from here on the first row of the image is the
            // bottom of the picture. The viewports are then drawn into this flipped image, and the
            // vflip filter below turns the whole upright.
            QImage frame = SimVideoRecording::scaleToFrame(scheme.grab().toImage(), kFrame)
                               .convertToFormat(QImage::Format_RGB888)
                               .mirrored();
            scheme.composeFrame(double(time), &frame, &origin, double(frame.width()) / scheme.width(),
                                double(frame.height()) / scheme.height());
            QCoreApplication::processEvents();
            f.render += double(t.nsecsElapsed()) / 1e9;
            // Written row by row because QImage pads rows to four bytes and rawvideo expects none.
            // At 1920 wide a row is 5,760 bytes and has no padding, but at 1366 it would be 4,098
            // stored as 4,100.
            for (int y = 0; y < frame.height(); ++y)
                out.write(reinterpret_cast<const char *>(frame.constScanLine(y)), frame.width() * 3);
            ++f.frames;
        }
        scheme.endSimulation();
    }
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Position matters to ffmpeg: what stands before -i describes the raw input, which has no
    // header to tell its format, size or rate; what follows applies to the film. -y overwrites the
    // floor.mp4 of an earlier round instead of asking.
    const QStringList args = {
        QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("rawvideo"),
        QStringLiteral("-pix_fmt"), QStringLiteral("rgb24"), QStringLiteral("-s"),
        QStringLiteral("%1x%2").arg(kFrame.width()).arg(kFrame.height()), QStringLiteral("-r"), QStringLiteral("25"),
        QStringLiteral("-i"), raw,
        // The rows were written bottom-up, as the maker takes them.
        QStringLiteral("-vf"), QStringLiteral("vflip"), QStringLiteral("-sws_flags"),
        QString::fromLatin1(vgx::VideoEncoderSettings::scaleFlagsName), QStringLiteral("-c:v"),
        QString::fromLatin1(vgx::VideoEncoderSettings::encoder), QStringLiteral("-preset"),
        QString::fromLatin1(vgx::VideoEncoderSettings::filmPreset), QStringLiteral("-crf"),
        QString::number(vgx::VideoEncoderSettings::filmCrf), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
        QStringLiteral("-y"), folder + QStringLiteral("/floor.mp4")};
    QElapsedTimer t;
    t.start();
    ffmpeg.start(QStringLiteral("ffmpeg"), args);
    // Without the -1 the wait would give up after 30 seconds, in the middle of a longer encode.
    ffmpeg.waitForFinished(-1);
    f.encode = double(t.nsecsElapsed()) / 1e9;
    if (ffmpeg.exitCode() != 0)
        f.encode = -1;
    // Removed after a failed encode too, to free the space before the next round writes its own.
    QFile::remove(raw);
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    // Checked before QApplication is made, which would abort the program without a display to
    // connect to.
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "bench_sim4d_recording draws: run it under an X display (Xvfb)\n");
        return 1;
    }
    // Text that isn't a number reads as 0, so "abc", 0 and -3 all give one round.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
    QApplication app(argc, argv);
    BenchProject project(QStringLiteral("recording"));
    if (!project.isOpen())
        return 1;
    Sim4DViewerServices::ensureInstalled();
    CurrentSchedulePlan::instance()->setKind(0);
    // 3,000 elements over three floors, 300 tasks starting over the month.
    simbench::buildProject(300, 10, 3, kFirst, kDays);
    auto *handle = Sim4DModule::Sim4DModuleQVTHandle::instance();
    const QVTRecord sim = handle->CreateSimScheme(QStringLiteral("bench"), kDays, kFirst, kFirst.addDays(kDays - 1));
    // The scheme comes with a first viewport; this adds the second, before SimScheme is built from
    // the rows.
    handle->CreateSimSchemeViewer(sim.id64(), QStringLiteral("v2"));

    SimScheme scheme(sim.id64());
    scheme.resize(kFrame);
    scheme.show();
    if (!QTest::qWaitForWindowExposed(&scheme))
        return 1;
    QTest::qWait(100);
    // A window manager may give the window another size. The grabs would then be scaled, and the
    // figures would no longer be for 1920x1080 drawn one to one.
    if (scheme.size() != kFrame) {
        std::fprintf(stderr, "the dock area is %dx%d, not %dx%d\n", scheme.width(), scheme.height(), kFrame.width(),
                     kFrame.height());
        return 1;
    }
    QTemporaryDir work;
    // Larger than any real time, so the first good round replaces both.
    double bestRecord = 1e300, bestFloor = 1e300;
    Floor shown;
    int frames = 0;
    for (int r = 0; r < rounds; ++r) {
        const double recorded = record(scheme, work.path() + QStringLiteral("/film.mp4"), frames);
        const Floor f = floorRun(scheme, work.path());
        // Equal frame counts are required since the ratio means nothing if the two sides did
        // different amounts of work.
        if (recorded < 0 || f.encode < 0 || f.frames != frames) {
            std::fprintf(stderr, "recording %.1f s of %d frames, floor of %d frames (encode %.1f s): failed\n",
                         recorded, frames, f.frames, f.encode);
            return 1;
        }
        // The two bests are kept apart and may come from different rounds: 62 s against 50 s, then
        // 60 s against 52 s, gives 60 / 50 = 1.20.
        bestRecord = std::min(bestRecord, recorded);
        if (f.render + f.encode < bestFloor) {
            bestFloor = f.render + f.encode;
            // Keeps the parts of the best floor together, so the printed render and encode times
            // add up to the printed floor.
            shown = f;
        }
    }
    std::printf("size: %d days, %d frames at %dx%d, 2 viewports, 3000 elements, best of %d\n", kDays, frames,
                kFrame.width(), kFrame.height(), rounds);
    std::printf("recording %.1f s; floor %.1f s (render %.1f s + ffmpeg encode of raw frames %.1f s); "
                "ratio %.2f (goal <= 1.30)\n",
                bestRecord, bestFloor, shown.render, shown.encode, bestRecord / bestFloor);
    return 0;
}
