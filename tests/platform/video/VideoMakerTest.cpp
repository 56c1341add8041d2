/*
 * Records short videos with the FFmpeg-based maker and reads the files back with the ffprobe and
 * ffmpeg programs, which must be found on the path. A recording sets file name, size and options
 * first, then goes through BeginMakeVideo, AppendFrameToVideo for each picture and EndMakeVideo;
 * the file is probed after that. Pictures go in bottom-up and come out of ffmpeg top-down, so
 * pixel checks have to account for the flip. Further tests cover refused settings and calls, reuse
 * of one maker, destruction in mid-recording, and the lossless and film options.
 */
#include "vgx/CVideoMakerFFmpegImpl.h"

#include "TempDir.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

struct Rgb
{
    unsigned char r, g, b;
};

// The two colours are each other's mirror in red and blue, so a flipped picture or a swapped
// channel order would each turn one into the other.
constexpr Rgb kTop{220, 30, 30};
constexpr Rgb kBottom{30, 30, 220};

// A bottom-up RGB24 picture: the upper half (as shown) red, the lower half
// blue, rows of bytesPerLine bytes (padding filled with a marker value that
// must not show up in the video).
std::vector<unsigned char> makeFrame(int width, int height, int bytesPerLine)
{
    // The cast comes before the multiplication, so the size is computed in size_t and not in int.
    std::vector<unsigned char> data(static_cast<size_t>(bytesPerLine) * height, 0x77);
    for (int row = 0; row < height; ++row) {
        // With a height of 48, rows 24 to 47 of the buffer are red, and they are the upper half
        // once shown.
        const bool shownInUpperHalf = row >= height / 2; // bottom row first
        const Rgb c = shownInUpperHalf ? kTop : kBottom;
        unsigned char *line = data.data() + static_cast<size_t>(row) * bytesPerLine;
        for (int x = 0; x < width; ++x) {
            line[3 * x] = c.r;
            line[3 * x + 1] = c.g;
            line[3 * x + 2] = c.b;
        }
    }
    return data;
}

// Gives empty output when the program can't be started, runs longer than 60 seconds or exits with
// an error. Callers can't tell these apart, and a command that prints nothing looks the same when
// it succeeds.
QByteArray run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return p.readAllStandardOutput();
}

QJsonObject probeStream(const QString &file)
{
    // -count_frames makes ffprobe read through the stream, so nb_read_frames is a real count and
    // not a figure taken from the header.
    const QByteArray out = run("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0",
                                           "-show_entries",
                                           "stream=codec_name,width,height,r_frame_rate,"
                                           "avg_frame_rate,nb_read_frames,pix_fmt:format=duration",
                                           "-of", "json", file});
    // If the probe failed, the empty output parses to an empty object and each lookup below falls
    // back to an empty value, so the callers' checks fail instead of crashing here.
    const QJsonObject root = QJsonDocument::fromJson(out).object();
    QJsonObject stream = root.value("streams").toArray().at(0).toObject();
    // The duration is asked of the container, not the stream; copying it in lets callers check or
    // compare a single object.
    stream.insert("duration", root.value("format").toObject().value("duration"));
    return stream;
}

std::vector<double> frameTimes(const QString &file)
{
    const QByteArray out = run("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                           "frame=pts_time", "-of", "json", file});
    // ffprobe writes pts_time as a JSON string, hence the detour through toString before the
    // number is read.
    std::vector<double> times;
    for (const QJsonValue &f : QJsonDocument::fromJson(out).object().value("frames").toArray())
        times.push_back(f.toObject().value("pts_time").toString().toDouble());
    return times;
}

// The first decoded frame as top-down RGB24.
QByteArray firstFrame(const QString &file)
{
    // Raw rgb24 output has no header and no row padding, so a full frame is exactly width * height
    // * 3 bytes.
    return run("ffmpeg", {"-v", "error", "-i", file, "-frames:v", "1", "-f", "rawvideo",
                          "-pix_fmt", "rgb24", "-"});
}

void expectNear(const QByteArray &rgb, int width, int x, int y, Rgb c)
{
    // Three bytes per pixel, rows from the top: at width 64, pixel (32, 6) starts at byte 3 * (6 *
    // 64 + 32) = 1248.
    const int i = 3 * (y * width + x);
    // Guards the reads below when decoding gave too little. It ends this helper, not the calling
    // test.
    ASSERT_LT(i + 2, rgb.size());
    // QByteArray holds plain char, which may be signed: without the cast 220 could read as -36.
    // The tolerance of 12 leaves room for lossy coding and colour conversion.
    EXPECT_NEAR(static_cast<unsigned char>(rgb[i]), c.r, 12) << "at " << x << "," << y;
    EXPECT_NEAR(static_cast<unsigned char>(rgb[i + 1]), c.g, 12) << "at " << x << "," << y;
    EXPECT_NEAR(static_cast<unsigned char>(rgb[i + 2]), c.b, 12) << "at " << x << "," << y;
}

// One recording to make. bytesPerLine is the length of a row in memory; when it exceeds 3 * width,
// the rest of the row is padding.
struct RoundTrip
{
    const char *name;
    int width, height, fps, frames, bytesPerLine;
};

class VideoRoundTrip : public testing::TestWithParam<RoundTrip>
{
};

TEST_P(VideoRoundTrip, FileHoldsEveryFrameAtExactTimes)
{
    const RoundTrip c = GetParam();
    testsupport::TempDir dir;
    // The name mixes Chinese characters with a space, so the path has to survive as UTF-8 all the
    // way to the file system.
    const QString path = dir.file(QString::fromUtf8("影片 %1.mp4").arg(c.fps));

    vgx::CVideoMakerFFmpegImpl maker;
    maker.SetOutPutFileName(path.toUtf8().toStdString());
    maker.SetResolution(c.width, c.height);
    maker.SetVideoFrameRate(c.fps);
    ASSERT_TRUE(maker.BeginMakeVideo()) << maker.LastError();
    const std::vector<unsigned char> frame = makeFrame(c.width, c.height, c.bytesPerLine);
    for (int i = 0; i < c.frames; ++i) {
        // Tightly packed rows go through the call without a row length, padded ones through the
        // call that takes it, so both forms are exercised.
        const bool appended = c.bytesPerLine == c.width * 3
                                  ? maker.AppendFrameToVideo(frame.data())
                                  : maker.AppendFrameToVideo(frame.data(), c.bytesPerLine);
        ASSERT_TRUE(appended) << "frame " << i;
    }
    // The file is complete once this returns, so all probing comes after it.
    ASSERT_TRUE(maker.EndMakeVideo()) << maker.LastError();
    EXPECT_FALSE(maker.IsMaking());

    const QJsonObject s = probeStream(path);
    EXPECT_EQ(s.value("codec_name").toString(), "h264");
    EXPECT_EQ(s.value("pix_fmt").toString(), "yuv420p");
    EXPECT_EQ(s.value("width").toInt(), c.width);
    EXPECT_EQ(s.value("height").toInt(), c.height);
    EXPECT_EQ(s.value("nb_read_frames").toString().toInt(), c.frames);
    // ffprobe reports rates as fractions, so 25 frames per second reads "25/1". Both the nominal
    // and the average rate must match exactly.
    EXPECT_EQ(s.value("r_frame_rate").toString(), QString("%1/1").arg(c.fps));
    EXPECT_EQ(s.value("avg_frame_rate").toString(), QString("%1/1").arg(c.fps));
    // The last frame has to count for its full length: 26 frames at 25 per second last 1.04 s, not
    // the 1.00 s at which the last one starts.
    EXPECT_NEAR(s.value("duration").toString().toDouble(), double(c.frames) / c.fps, 1e-3);

    const std::vector<double> times = frameTimes(path);
    ASSERT_EQ(times.size(), static_cast<size_t>(c.frames));
    // Times are worked out from the index, so rounding can't add up: at 12 per second, frame 5 is
    // due at 5 / 12 = 0.4167 s.
    for (int i = 0; i < c.frames; ++i)
        EXPECT_NEAR(times[i], double(i) / c.fps, 1e-4) << "frame " << i;

    // Orientation and channel order survive: red on top, blue below.
    const QByteArray rgb = firstFrame(path);
    ASSERT_EQ(rgb.size(), c.width * c.height * 3);
    // Samples lie an eighth of the height from the edges, well away from the blurred border
    // between the colours: rows 6 and 41 of 48, with the border at 24.
    expectNear(rgb, c.width, c.width / 2, c.height / 8, kTop);
    // The last column is where padding bytes or a wrong row length would show first.
    expectNear(rgb, c.width, c.width - 1, c.height / 8, kTop);
    expectNear(rgb, c.width, c.width / 2, c.height - 1 - c.height / 8, kBottom);
}

// PaddedRows uses 1366 * 3 = 4098 bytes of each 4100 byte row, which leaves 2 bytes of padding.
// Its width is no multiple of 16, the H.264 block size, yet the file must report 1366. The names
// become part of the test names, so they may hold letters and digits but no spaces.
INSTANTIATE_TEST_SUITE_P(
    SizesAndRates, VideoRoundTrip,
    testing::Values(RoundTrip{"Export26Frames", 64, 48, 25, 26, 64 * 3},
                    RoundTrip{"CreditClip12fps", 320, 240, 12, 7, 320 * 3},
                    RoundTrip{"PaddedRows", 1366, 32, 25, 3, 4100},
                    RoundTrip{"SingleFrame", 16, 16, 25, 1, 16 * 3}),
    [](const auto &info) { return std::string(info.param.name); });

// step is the stage at which BeginMakeVideo is expected to report its failure; validPath chooses
// between a writable place and a folder that does not exist.
struct BadSettings
{
    const char *name;
    int width, height, fps;
    bool validPath;
    vgx::VideoMakerStep step;
};

class VideoMakerRefuses : public testing::TestWithParam<BadSettings>
{
};

TEST_P(VideoMakerRefuses, BeginFailsAndNothingIsAppended)
{
    const BadSettings c = GetParam();
    testsupport::TempDir dir;
    const QString path = c.validPath ? dir.file("out.mp4") : dir.file("missing/folder/out.mp4");
    vgx::CVideoMakerFFmpegImpl maker;
    maker.SetOutPutFileName(path.toUtf8().toStdString());
    maker.SetResolution(c.width, c.height);
    maker.SetVideoFrameRate(c.fps);
    EXPECT_FALSE(maker.BeginMakeVideo());
    EXPECT_FALSE(maker.LastError().empty());
    EXPECT_EQ(maker.LastFailedStep(), c.step);
    EXPECT_FALSE(maker.IsMaking());
    // These 768 bytes are fewer than the 9216 of a 64 by 48 frame, so the call has to refuse
    // because nothing was begun, before it reads a picture.
    const std::vector<unsigned char> frame(16 * 16 * 3, 0);
    EXPECT_FALSE(maker.AppendFrameToVideo(frame.data()));
    EXPECT_FALSE(maker.EndMakeVideo());
    // Refused settings must not leave an empty file behind. In the missing folder there is no
    // place where one could appear.
    if (c.validPath) {
        EXPECT_FALSE(QFile::exists(path));
    }
}

// Odd sides are refused because 4:2:0 video stores colour at half size in both directions, which
// needs an even width and height.
INSTANTIATE_TEST_SUITE_P(Settings, VideoMakerRefuses,
                         testing::Values(BadSettings{"OddWidth", 1365, 768, 25, true, vgx::VideoMakerStep::Settings},
                                         BadSettings{"OddHeight", 64, 47, 25, true, vgx::VideoMakerStep::Settings},
                                         BadSettings{"NoSize", 0, 0, 25, true, vgx::VideoMakerStep::Settings},
                                         BadSettings{"NoRate", 64, 48, 0, true, vgx::VideoMakerStep::Settings},
                                         BadSettings{"MissingFolder", 64, 48, 25, false, vgx::VideoMakerStep::File}),
                         [](const auto &info) { return std::string(info.param.name); });

// Other tests begin successfully with a name and a size and no frame rate set, so the missing name
// is what causes the refusal here.
TEST(VideoMaker, NoFileNameIsRefused)
{
    vgx::CVideoMakerFFmpegImpl maker;
    maker.SetResolution(64, 48);
    EXPECT_FALSE(maker.BeginMakeVideo());
}

TEST(VideoMaker, ShortRowsAreRefused)
{
    testsupport::TempDir dir;
    vgx::CVideoMakerFFmpegImpl maker;
    maker.SetOutPutFileName(dir.file("rows.mp4").toStdString());
    maker.SetResolution(64, 48);
    ASSERT_TRUE(maker.BeginMakeVideo());
    const std::vector<unsigned char> frame = makeFrame(64, 48, 64 * 3);
    // A row of 64 pixels needs 192 bytes; 191 is one short.
    EXPECT_FALSE(maker.AppendFrameToVideo(frame.data(), 64 * 3 - 1));
    EXPECT_FALSE(maker.AppendFrameToVideo(nullptr));
    // A refused frame must not end the recording: this one is still accepted, and it alone is
    // counted in the file.
    EXPECT_TRUE(maker.AppendFrameToVideo(frame.data()));
    EXPECT_TRUE(maker.EndMakeVideo());
    EXPECT_EQ(probeStream(dir.file("rows.mp4")).value("nb_read_frames").toString().toInt(), 1);
}

TEST(VideoMaker, SecondBeginWhileMakingIsRefusedAndFirstFileSurvives)
{
    testsupport::TempDir dir;
    vgx::CVideoMakerFFmpegImpl maker;
    maker.SetOutPutFileName(dir.file("a.mp4").toStdString());
    maker.SetResolution(32, 32);
    ASSERT_TRUE(maker.BeginMakeVideo());
    const std::vector<unsigned char> frame = makeFrame(32, 32, 32 * 3);
    ASSERT_TRUE(maker.AppendFrameToVideo(frame.data()));
    // The refusal must leave the running recording as it was. The final count of 2 is made up of
    // the frame before this call and the one after it.
    EXPECT_FALSE(maker.BeginMakeVideo());
    ASSERT_TRUE(maker.AppendFrameToVideo(frame.data()));
    EXPECT_TRUE(maker.EndMakeVideo());
    EXPECT_EQ(probeStream(dir.file("a.mp4")).value("nb_read_frames").toString().toInt(), 2);
}

TEST(VideoMaker, MakerReusedForASecondFile)
{
    testsupport::TempDir dir;
    vgx::CVideoMakerFFmpegImpl maker;
    // Set once, ahead of the loop: the size has to carry over from the first file to the second.
    maker.SetResolution(32, 32);
    const std::vector<unsigned char> frame = makeFrame(32, 32, 32 * 3);
    for (int n : {3, 5}) {
        const QString path = dir.file(QString("clip%1.mp4").arg(n));
        maker.SetOutPutFileName(path.toStdString());
        ASSERT_TRUE(maker.BeginMakeVideo()) << maker.LastError();
        for (int i = 0; i < n; ++i)
            ASSERT_TRUE(maker.AppendFrameToVideo(frame.data()));
        ASSERT_TRUE(maker.EndMakeVideo());
        // The count can still be read after the end and starts again with each file: the second
        // gives 5, not 3 + 5 = 8.
        EXPECT_EQ(maker.FrameCount(), n);
        EXPECT_EQ(probeStream(path).value("nb_read_frames").toString().toInt(), n);
    }
}

TEST(VideoMaker, OptionsChooseContainerAndRate)
{
    testsupport::TempDir dir;
    const std::vector<unsigned char> frame = makeFrame(32, 32, 32 * 3);
    vgx::VideoMakerOptions options;
    // With no container named, the file name decides: .mkv must give Matroska.
    options.container.clear(); // from the extension
    options.bitRate = 2000000;
    options.gopSize = 2;
    options.maxBFrames = 0;
    vgx::CVideoMakerFFmpegImpl maker;
    maker.SetOptions(options);
    maker.SetResolution(32, 32);
    maker.SetOutPutFileName(dir.file("clip.mkv").toStdString());
    ASSERT_TRUE(maker.BeginMakeVideo()) << maker.LastError();
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(maker.AppendFrameToVideo(frame.data()));
    ASSERT_TRUE(maker.EndMakeVideo());
    // The output options strip section wrappers and keys, so the bare format name is printed.
    // ffprobe lists several names for this format, which is why just the start is compared.
    const QByteArray format = run("ffprobe", {"-v", "error", "-show_entries", "format=format_name", "-of",
                                              "default=nw=1:nk=1", dir.file("clip.mkv")});
    EXPECT_TRUE(format.startsWith("matroska")) << format.constData();
    EXPECT_EQ(probeStream(dir.file("clip.mkv")).value("nb_read_frames").toString().toInt(), 6);

    // A name without a known extension has no container.
    maker.SetOutPutFileName(dir.file("clip.nosuchformat").toStdString());
    EXPECT_FALSE(maker.BeginMakeVideo());
    EXPECT_EQ(maker.LastFailedStep(), vgx::VideoMakerStep::Container);
    EXPECT_FALSE(QFile::exists(dir.file("clip.nosuchformat")));
}

// The maker goes out of scope without EndMakeVideo, so its destructor has to finish the file. An
// ordinary MP4 that was never closed lacks its index and can't be read, so finding all 4 frames
// proves the closing step ran. The probe must stay outside the inner block.
TEST(VideoMaker, DestroyedWhileMakingStillFinishesTheFile)
{
    testsupport::TempDir dir;
    const QString path = dir.file("dropped.mp4");
    {
        vgx::CVideoMakerFFmpegImpl maker;
        maker.SetOutPutFileName(path.toStdString());
        maker.SetResolution(32, 32);
        ASSERT_TRUE(maker.BeginMakeVideo());
        const std::vector<unsigned char> frame = makeFrame(32, 32, 32 * 3);
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(maker.AppendFrameToVideo(frame.data()));
    }
    EXPECT_EQ(probeStream(path).value("nb_read_frames").toString().toInt(), 4);
}

TEST(VideoMaker, LosslessWorkingFileKeepsNoiseIntact)
{
    // Grey noise: no chroma to lose in 4:2:0, and nothing a lossy encoder
    // could keep at this size.
    constexpr int kSide = 64;
    std::vector<unsigned char> frame(size_t(kSide) * kSide * 3);
    // A fixed seed gives the same noise on each run, so a failure can be repeated. Unsigned
    // arithmetic wraps around by definition, which the generator relies on.
    unsigned seed = 12345;
    for (size_t i = 0; i < frame.size(); i += 3) {
        seed = seed * 1103515245u + 12345u;
        // The remainder is 0 to 219, so values run from 16 to 235. Writing the same value to all
        // three channels makes each pixel grey.
        frame[i] = frame[i + 1] = frame[i + 2] = static_cast<unsigned char>(16 + (seed >> 16) % 220);
    }
    testsupport::TempDir dir;
    vgx::VideoMakerOptions options;
    options.lossless = true;
    vgx::CVideoMakerFFmpegImpl maker;
    maker.SetOptions(options);
    maker.SetResolution(kSide, kSide);
    maker.SetOutPutFileName(dir.file("work.mp4").toStdString());
    ASSERT_TRUE(maker.BeginMakeVideo()) << maker.LastError();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(maker.AppendFrameToVideo(frame.data()));
    ASSERT_TRUE(maker.EndMakeVideo()) << maker.LastError();
    EXPECT_EQ(probeStream(dir.file("work.mp4")).value("nb_read_frames").toString().toInt(), 3);

    const QByteArray rgb = firstFrame(dir.file("work.mp4"));
    ASSERT_EQ(rgb.size(), kSide * kSide * 3);
    int worst = 0;
    // Row y of the decoded picture is compared with buffer row 63 - y. One channel is enough to
    // compare, as the drawn pixels are grey.
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            // Decoded top-down, drawn bottom-up.
            const int drawn = frame[size_t(3 * ((kSide - 1 - y) * kSide + x))];
            worst = std::max(worst, std::abs(static_cast<unsigned char>(rgb[3 * (y * kSide + x)]) - drawn));
        }
    EXPECT_LE(worst, 2) << "only the RGB to YUV rounding may change a pixel";
}

TEST(VideoMaker, FilmIsWhatTheProgramsReencodeOfTheLosslessFileGives)
{
    // A moving, noisy picture, so that the encoder's choices show.
    constexpr int kW = 192, kH = 108, kFrames = 30;
    std::vector<std::vector<unsigned char>> frames;
    unsigned seed = 777;
    // The seed runs on from frame to frame, so the noise in the green channel differs between
    // pictures.
    for (int f = 0; f < kFrames; ++f) {
        std::vector<unsigned char> frame(size_t(kW) * kH * 3);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                seed = seed * 1103515245u + 12345u;
                unsigned char *p = frame.data() + 3 * (size_t(y) * kW + x);
                // A ramp that shifts with each frame. The divisor of 192 + 90 = 282 keeps it in
                // range: the largest value is (191 + 87) * 255 / 282 = 251.
                p[0] = static_cast<unsigned char>((x + 3 * f) * 255 / (kW + 3 * kFrames));
                // The top four bits of the seed add 0 to 15 to the ramp, so the most it reaches is
                // 107 * 2 + 15 = 229.
                p[1] = static_cast<unsigned char>(y * 2 + (seed >> 28));
                // A checkerboard of 16 pixel squares that switches between 30 and 210 on each
                // frame, which gives the encoder hard edges and large changes.
                p[2] = static_cast<unsigned char>(((x / 16 + y / 16 + f) % 2) * 180 + 30);
            }
        frames.push_back(std::move(frame));
    }
    testsupport::TempDir dir;
    // Records the same frames with either the lossless or the film option on, never both. It
    // returns false at the first call that fails.
    auto make = [&](const QString &path, bool lossless) {
        vgx::VideoMakerOptions options;
        options.lossless = lossless;
        options.film = !lossless;
        vgx::CVideoMakerFFmpegImpl maker;
        maker.SetOptions(options);
        maker.SetResolution(kW, kH);
        maker.SetVideoFrameRate(25);
        maker.SetOutPutFileName(path.toStdString());
        if (!maker.BeginMakeVideo())
            return false;
        for (const std::vector<unsigned char> &frame : frames)
            if (!maker.AppendFrameToVideo(frame.data()))
                return false;
        return maker.EndMakeVideo();
    };
    ASSERT_TRUE(make(dir.file("film.mp4"), false));
    ASSERT_TRUE(make(dir.file("work.mp4"), true));
    // Encodes the lossless file again with the ffmpeg program's own defaults for MP4. The result
    // of run says nothing here, since success prints no output either; the check for the file
    // below takes its place.
    run("ffmpeg", {"-v", "error", "-i", dir.file("work.mp4"), "-qscale", "0", "-r", "25", "-y",
                   dir.file("reencoded.mp4")});
    ASSERT_TRUE(QFile::exists(dir.file("reencoded.mp4")));

    const QJsonObject film = probeStream(dir.file("film.mp4"));
    const QJsonObject reencoded = probeStream(dir.file("reencoded.mp4"));
    // Must hold before the two objects are compared: two failed probes would both be empty and
    // therefore equal.
    EXPECT_EQ(film.value("nb_read_frames").toString().toInt(), kFrames);
    // Compares all probed fields at once: codec, size, pixel format, both rates, frame count and
    // duration.
    EXPECT_EQ(film, reencoded);
    // Joined to credit clips without encoding again: the same parameter sets.
    auto parameterSets = [&](const QString &file) {
        // The extradata of an H.264 stream in MP4 carries its parameter sets; clips joined without
        // encoding again need these to agree.
        return run("ffprobe", {"-v", "error", "-show_data", "-select_streams", "v:0", "-show_entries",
                               "stream=extradata", "-of", "json", file});
    };
    EXPECT_EQ(parameterSets(dir.file("film.mp4")), parameterSets(dir.file("reencoded.mp4")));
    auto decoded = [&](const QString &file) {
        // framemd5 prints a checksum and the timing for each decoded frame, so equal text means
        // equal pictures at equal times.
        return run("ffmpeg", {"-v", "error", "-i", file, "-f", "framemd5", "-"});
    };
    const QByteArray sums = decoded(dir.file("film.mp4"));
    // A failed decode gives empty output, and two empty results would pass the comparison below.
    ASSERT_FALSE(sums.isEmpty());
    EXPECT_EQ(sums, decoded(dir.file("reencoded.mp4"))) << "the same pictures, frame by frame";
}

} // namespace
