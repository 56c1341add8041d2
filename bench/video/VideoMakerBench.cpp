// Encodes 300 frames of 1920x1080 through the video maker and through the
// ffmpeg program with the same codec settings, and prints both times and
// their ratio. Each side is judged by the median of all its rounds, first
// rounds included. Usage: bench_video [frames] [rounds]
#include "vgx/CVideoMakerFFmpegImpl.h"
#include "vgx/VideoEncoderSettings.h"

#include <BenchTiming.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kFps = 25;
// Also the step of the frame count: main rounds the count to a multiple of this, so both encoders
// go through whole cycles of the same pictures.
constexpr int kDistinct = 30; // distinct pictures, cycled

// A moving colour field with some detail, rows bottom to top.
std::vector<unsigned char> makeFrames()
{
    // One picture takes 1920 * 1080 * 3 = 6,220,800 bytes, so the thirty of them hold about 187 MB
    // in memory.
    std::vector<unsigned char> all(size_t(kWidth) * kHeight * 3 * kDistinct);
    for (int f = 0; f < kDistinct; ++f) {
        unsigned char *p = all.data() + size_t(kWidth) * kHeight * 3 * f;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x, p += 3) {
                const double t = f * 0.2;
                // The sine swings the value between 0 and 254, so the cast to a byte never wraps.
                p[0] = static_cast<unsigned char>(127 + 127 * std::sin(x * 0.01 + t));
                p[1] = static_cast<unsigned char>(127 + 127 * std::sin(y * 0.013 - t));
                // A checkerboard of 40-pixel squares, 0 or 200, that flips with each picture, plus
                // a fine pattern of 0 to 30; the sum stays at 230 or less.
                p[2] = static_cast<unsigned char>(((x / 40 + y / 40 + f) % 2) * 200 + (x * y + f) % 31);
            }
    }
    return all;
}

// Seconds from before the maker is constructed until EndMakeVideo has returned, or -1 on failure,
// which main tells apart by the sign.
double encodeOurs(const std::vector<unsigned char> &frames, int count, const QString &out)
{
    QElapsedTimer timer;
    timer.start();
    vgx::CVideoMakerFFmpegImpl maker;
    maker.SetOutPutFileName(out.toStdString());
    maker.SetResolution(kWidth, kHeight);
    maker.SetVideoFrameRate(kFps);
    if (!maker.BeginMakeVideo())
        return -1;
    // The pictures repeat as the looped raw file does on the other side: frame 31 is picture 1
    // again.
    for (int i = 0; i < count; ++i)
        maker.AppendFrameToVideo(frames.data() + size_t(kWidth) * kHeight * 3 * (i % kDistinct));
    if (!maker.EndMakeVideo())
        return -1;
    return timer.nsecsElapsed() / 1e9;
}

// Seconds from launching the process to its exit, so program start and reading the raw file count
// too; -1 on failure.
double encodeFfmpeg(const QString &raw, int count, const QString &out)
{
    using S = vgx::VideoEncoderSettings;
    // The loop count gives the repeats after the first pass: for 300 frames it is 10, which offers
    // 330, and -frames:v cuts them to 300. The rows are stored bottom to top, hence vflip. -y lets
    // each round overwrite the output of the one before.
    const QStringList args = {
        "-v", "error", "-y", "-stream_loop", QString::number(count / kDistinct),
        "-f", "rawvideo", "-pix_fmt", "rgb24", "-s", QString("%1x%2").arg(kWidth).arg(kHeight),
        "-framerate", QString::number(kFps), "-i", raw, "-frames:v", QString::number(count),
        "-vf", "vflip", "-sws_flags", S::scaleFlagsName, "-c:v", S::encoder,
        "-preset", S::preset, "-crf", QString::number(S::crf), "-pix_fmt", "yuv420p", out};
    QElapsedTimer timer;
    timer.start();
    QProcess p;
    p.start("ffmpeg", args);
    // No time limit, as an encode may take long; the wait also returns false when the program
    // could not be started.
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        std::fprintf(stderr, "%s\n", p.readAllStandardError().constData());
        return -1;
    }
    return timer.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Rounded down to whole cycles and at least one: 100 becomes 90, while 10 or text that is no
    // number becomes 30.
    const int count = argc > 1 ? std::max(kDistinct, std::atoi(argv[1]) / kDistinct * kDistinct) : 300;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;

    QTemporaryDir dir;
    const std::vector<unsigned char> frames = makeFrames();
    const QString raw = dir.filePath("frames.rgb");
    QFile file(raw);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(reinterpret_cast<const char *>(frames.data()), qint64(frames.size()))
               != qint64(frames.size()))
        return 1;
    // Closing flushes the buffered bytes, so the ffmpeg process reads the complete file.
    file.close();

    std::vector<double> oursAll, theirsAll;
    for (int r = 0; r < rounds; ++r) {
        const double a = encodeOurs(frames, count, dir.filePath("ours.mp4"));
        const double b = encodeFfmpeg(raw, count, dir.filePath("ffmpeg.mp4"));
        if (a < 0 || b < 0) {
            std::fprintf(stderr, "encoding failed\n");
            return 1;
        }
        std::printf("round %d: video maker %.2f s, ffmpeg %.2f s, ratio %.2f\n", r + 1, a, b, a / b);
        oursAll.push_back(a);
        theirsAll.push_back(b);
    }
    // The final ratio divides the two medians; it is not the median of the ratios printed for the
    // rounds.
    const double ours = benchtiming::median(oursAll), theirs = benchtiming::median(theirsAll);
    std::printf("size: %d frames of %dx%d at %d fps, %d rounds (medians of all rounds)\n", count, kWidth, kHeight,
                kFps, rounds);
    std::printf("%d frames %dx%d: video maker %.2f s, ffmpeg %.2f s, ratio %.2f (goal <= 1.20: %s)\n",
                count, kWidth, kHeight, ours, theirs, ours / theirs, benchtiming::verdict(ours / theirs <= 1.2));
    // A missed goal shows only in the printed verdict; the exit code is 1 just for failed
    // preparation or encoding.
    return 0;
}
