/*
 * Checks that H264FileWriter turns raw RGB pictures into a readable H.264 file by looking at the
 * result with other tools: mediatest for the stream's properties, ffmpeg for the pixels. The tests
 * follow the writer's call order, which is size and file name, open, one writeFrame per picture,
 * then close, and probe the file only after close. The failure cases stop at open.
 */
#include "H264FileWriter.h"

#include "MediaProbe.h"
#include "TempDir.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Width and height differ, so a swap of the two would show in the stream's width.
constexpr int kWidth = 64;
constexpr int kHeight = 48;

// Bottom-up RGB24: the upper half of the picture red, the lower half blue.
std::vector<unsigned char> picture()
{
    // Rows follow each other without padding. A row takes 64 * 3 = 192 bytes, already a multiple
    // of four, so rows aligned to four bytes would look the same.
    std::vector<unsigned char> rgb(kWidth * kHeight * 3);
    for (int row = 0; row < kHeight; ++row) { // row 0 is the bottom row
        const bool upper = row >= kHeight / 2;
        for (int x = 0; x < kWidth; ++x) {
            unsigned char *p = &rgb[(row * kWidth + x) * 3];
            p[0] = upper ? 255 : 0;
            p[1] = 0;
            p[2] = upper ? 0 : 255;
        }
    }
    return rgb;
}

// Decodes the first frame to raw RGB24 on ffmpeg's standard output, top row first, the reverse of
// the order in picture(). If ffmpeg fails the result is empty or short, which the caller's size
// check catches.
QByteArray firstDecodedFrame(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"),
                                       QStringLiteral("-i"), file, QStringLiteral("-frames:v"),
                                       QStringLiteral("1"), QStringLiteral("-f"),
                                       QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"),
                                       QStringLiteral("rgb24"), QStringLiteral("-")});
    p.waitForFinished(30000);
    return p.readAllStandardOutput();
}

TEST(H264FileWriterTest, WritesEveryFrameUprightIntoTheContainer)
{
    testsupport::TempDir dir;
    for (const char *ext : {"mp4", "mkv"}) {
        const QString file = dir.path() + QStringLiteral("/out.") + QLatin1String(ext);
        H264FileWriter writer;
        writer.setSize(kWidth, kHeight);
        writer.setFileName(file);
        ASSERT_TRUE(writer.open()) << ext;
        const std::vector<unsigned char> rgb = picture();
        for (int i = 0; i < 30; ++i)
            ASSERT_TRUE(writer.writeFrame(rgb.data()));
        writer.close();

        EXPECT_EQ(mediatest::streamEntry(file, QStringLiteral("v"), QStringLiteral("codec_name")),
                  QStringLiteral("h264"));
        EXPECT_EQ(mediatest::streamEntry(file, QStringLiteral("v"), QStringLiteral("width")),
                  QStringLiteral("64"));
        // nb_read_frames counts the frames found by reading the stream, so a wrong figure in the
        // header cannot hide a lost frame.
        EXPECT_EQ(
            mediatest::streamEntry(file, QStringLiteral("v"), QStringLiteral("nb_read_frames")),
            QStringLiteral("30"))
            << ext;
        // The writer is given no frame rate; 30 frames in 1.2 s means 25 per second.
        EXPECT_NEAR(mediatest::duration(file), 1.2, 0.05) << ext;

        const QByteArray frame = firstDecodedFrame(file);
        // Stops the test here, since the lookups below would read past the end of a short frame.
        ASSERT_EQ(frame.size(), kWidth * kHeight * 3);
        // Colour component c (0 red, 2 blue) of a pixel, with y counted from the top. QByteArray
        // holds char, which may be signed, and the cast keeps 255 from reading as -1.
        const auto at = [&](int x, int y, int c) {
            return static_cast<unsigned char>(frame[(y * kWidth + x) * 3 + c]);
        };
        // Limits instead of exact values, because colour conversion and lossy coding shift them a
        // little. Both points lie far from the border between the halves at row 24.
        EXPECT_GT(at(2, 2, 0), 200) << "top left is red";
        EXPECT_LT(at(2, 2, 2), 60);
        EXPECT_GT(at(2, kHeight - 3, 2), 200) << "bottom left is blue";
        EXPECT_LT(at(2, kHeight - 3, 0), 60);
    }
}

TEST(H264FileWriterTest, RefusesToOpenWithoutSizeOrKnownContainer)
{
    testsupport::TempDir dir;
    {
        H264FileWriter writer;
        writer.setFileName(dir.path() + QStringLiteral("/nosize.mp4"));
        // Without a size, open fails and leaves no file behind, and writeFrame on the unopened
        // writer reports failure as well.
        EXPECT_FALSE(writer.open());
        EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/nosize.mp4")));
        const std::vector<unsigned char> rgb = picture();
        EXPECT_FALSE(writer.writeFrame(rgb.data()));
    }
    {
        H264FileWriter writer;
        writer.setSize(kWidth, kHeight);
        writer.setFileName(dir.path() + QStringLiteral("/out.nosuchformat"));
        EXPECT_FALSE(writer.open());
        EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/out.nosuchformat")));
    }
    {
        H264FileWriter writer;
        writer.setSize(kWidth, kHeight);
        writer.setFileName(dir.path() + QStringLiteral("/missing/folder/out.mp4"));
        EXPECT_FALSE(writer.open());
    }
}

TEST(H264FileWriterTest, CanBeReopenedForASecondFile)
{
    testsupport::TempDir dir;
    H264FileWriter writer;
    writer.setSize(kWidth, kHeight);
    const std::vector<unsigned char> rgb = picture();
    // The size is set once and must survive close. Different counts show whether anything carries
    // over: the second file must hold 5 frames, not 8.
    for (int n : {3, 5}) {
        const QString file = dir.path() + QStringLiteral("/f%1.mp4").arg(n);
        writer.setFileName(file);
        ASSERT_TRUE(writer.open());
        for (int i = 0; i < n; ++i)
            ASSERT_TRUE(writer.writeFrame(rgb.data()));
        writer.close();
        EXPECT_EQ(
            mediatest::streamEntry(file, QStringLiteral("v"), QStringLiteral("nb_read_frames")),
            QString::number(n));
    }
}

} // namespace
