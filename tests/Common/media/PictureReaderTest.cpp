/*
 * Checks that readPictureWithin scales a picture down to a bound, leaves a smaller one alone, and
 * returns a null image for whatever it will not read. Its inputs are real PNG files, a forged
 * header, plain text, a pipe and a missing path, all made in a temporary directory.
 */
#include <PictureReader.h>

#include <TempDir.h>

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// A PNG whose header claims the size; the pixel data is not there.
QByteArray pngHeader(quint32 w, quint32 h)
{
    QByteArray b = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452");
    // The sizes go in with the highest byte first: 20000 is 0x4E20 and becomes 00 00 4E 20.
    for (quint32 v : {w, h})
        for (int s = 24; s >= 0; s -= 8)
            b.append(char((v >> s) & 0xFF));
    return b + QByteArray::fromHex("0806000000");
}

} // namespace

TEST(PictureReader, PicturesAreReadAtTheShownSizeAndHugeOnesRefused)
{
    testsupport::TempDir dir;
    auto picture = [&](const char *name, int w, int h) {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(qRgb(200, 10, 10));
        const QString path = dir.file(QLatin1String(name));
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    };
    auto raw = [&](const char *name, const QByteArray &bytes) {
        const QString path = dir.file(QLatin1String(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    };
    const QString fifo = dir.file(QStringLiteral("fifo.png"));
    // Opening a pipe that has no writer blocks a plain reader, so this case would hang if the path
    // were simply opened.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // An empty read size is invalid and stands for a null image. 3000 x 1000 in 300 x 200 scales
    // by the smaller of 0.1 and 0.2, giving 300 x 100.
    const struct { const char *name; QString path; QSize bound; QSize read; } cases[] = {
        {"smaller than shown", picture("small.png", 40, 20), {300, 200}, {40, 20}},
        {"larger than shown", picture("large.png", 3000, 1000), {300, 200}, {300, 100}},
        {"20000 x 20000 claimed", raw("huge.png", pngHeader(20000, 20000)), {300, 200}, {}},
        {"no picture", raw("text.png", "not a picture"), {300, 200}, {}},
        {"a pipe", fifo, {300, 200}, {}},
        {"missing", dir.file(QStringLiteral("none.png")), {300, 200}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = GlobalUtils::readPictureWithin(c.path, c.bound);
        if (c.read.isValid())
            EXPECT_EQ(image.size(), c.read);
        else
            EXPECT_TRUE(image.isNull());
    }
}
