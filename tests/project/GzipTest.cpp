/*
 * Tests gzip compression and decompression in memory against two independent parties: the system's
 * gzip program reads what the code writes, and zlib called directly writes what the code reads.
 * Decompression reports failure by an empty result, so damaged, foreign and oversized streams are
 * all checked for emptiness.
 */
#include <GzipHelpers.h>

#include <QProcess>
#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <zlib.h>

namespace {

// The fixed seed gives the same bytes on each run, so a failure can be repeated.
QByteArray randomBytes(int n)
{
    QByteArray b(n, '\0');
    QRandomGenerator gen(7);
    for (char &c : b)
        c = char(gen.generate() & 0xff);
    return b;
}

// gzip(1) reads the stream back: the output is a standard gzip file.
QByteArray systemGunzip(const QByteArray &stream)
{
    QProcess p;
    p.start(QStringLiteral("gzip"), {QStringLiteral("-dc")});
    // Problems come back as texts in place of the output, so the failed comparison in the test
    // shows the cause.
    if (!p.waitForStarted())
        return "no gzip";
    p.write(stream);
    // gzip reads until its input ends; without closing the channel it would go on waiting for
    // more.
    p.closeWriteChannel();
    p.waitForFinished();
    return p.exitCode() == 0 ? p.readAllStandardOutput() : QByteArray("gzip failed");
}

} // namespace

TEST(Gzip, RoundTrips)
{
    const QList<QByteArray> inputs{QByteArray(), QByteArray("a"), QByteArray("12345"), QByteArray("{\"k\":\"值\"}"),
                                   randomBytes(100000), QByteArray(1 << 20, 'z'), randomBytes(3)};
    for (const QByteArray &in : inputs) {
        SCOPED_TRACE(in.size());
        const QByteArray stream = gzipCompress(in);
        // A gzip stream has at least a 10-byte header and an 8-byte trailer, and starts with the
        // bytes 1f 8b.
        ASSERT_GE(stream.size(), 18);
        EXPECT_EQ(uchar(stream[0]), 0x1f);
        EXPECT_EQ(uchar(stream[1]), 0x8b);
        EXPECT_EQ(systemGunzip(stream), in);
        // For empty input the right result and the failure result look the same, so only the
        // system's gzip checks that case.
        if (!in.isEmpty()) {
            EXPECT_EQ(gzipUncompress(stream), in);
        }
    }
}

TEST(Gzip, HostileStreamsGiveEmpty)
{
    const QByteArray text = QByteArray("animation document ").repeated(200);
    const QByteArray good = gzipCompress(text);
    QByteArray badCrc = good;
    // The last eight bytes are the CRC-32 and then the length, both low byte first. Offset size -
    // 5 is thus the top byte of the CRC, and size - 1 the top byte of the length.
    badCrc[badCrc.size() - 5] = char(badCrc[badCrc.size() - 5] ^ 0x55);
    QByteArray badLength = good;
    badLength[badLength.size() - 1] = char(0x7f); // claims about 2 GiB
    QByteArray badBody = good;
    badBody[12] = char(badBody[12] ^ 0xff);
    const QList<QPair<const char *, QByteArray>> cases{
        {"five bytes", QByteArray("abcde")},
        {"eight bytes", QByteArray(8, '\x1f')},
        {"truncated", good.left(good.size() / 2)},
        {"crc changed", badCrc},
        {"length changed", badLength},
        {"damaged body", badBody},
        {"not gzip", randomBytes(4096)},
        {"trailing garbage", good + QByteArray("xyzxyzxy")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.first);
        EXPECT_TRUE(gzipUncompress(c.second).isEmpty());
    }
}

TEST(Gzip, OutputIsCappedAgainstBombs)
{
    const QByteArray zeros(8 << 20, '\0');
    // The second argument limits the output size. Passing a limit of 1 MiB with 8 MiB of data
    // gives nothing at all, not the first part, while a limit equal to the data size is still
    // accepted.
    const QByteArray stream = gzipCompress(zeros);
    EXPECT_LT(stream.size(), 100000);
    EXPECT_TRUE(gzipUncompress(stream, 1 << 20).isEmpty());
    EXPECT_EQ(gzipUncompress(stream, 8 << 20), zeros);
}

TEST(Gzip, ReadsStreamsOfOtherWriters)
{
    // A stream written by zlib's own gzip writer settings at level 9.
    const QByteArray in = QByteArray("quillon ").repeated(1000);
    z_stream zs{};
    // Window bits 31 means 15, the largest window, plus 16, which asks zlib for a gzip wrapper.
    ASSERT_EQ(deflateInit2(&zs, 9, Z_DEFLATED, 31, 9, Z_FILTERED), Z_OK);
    // deflateBound gives room for the worst case, so one deflate call with Z_FINISH can end the
    // stream; the buffer is then cut to the bytes written.
    QByteArray out(int(deflateBound(&zs, uLong(in.size()))), '\0');
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
    zs.avail_in = uInt(in.size());
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = uInt(out.size());
    ASSERT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
    out.resize(int(zs.total_out));
    deflateEnd(&zs);
    EXPECT_EQ(gzipUncompress(out), in);
}
