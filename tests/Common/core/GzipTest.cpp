/*
 * Checks gzipCompress and gzipUncompress against independent tools: the system's gzip program
 * reads the compressed output, and streams made directly with zlib are fed to the reader. Damaged,
 * cut or oversized streams must give an empty result, while an intact stream of nothing gives an
 * empty but not null array. zeroStream makes streams that stand for gigabytes without holding the
 * data, which lets the output cap be tested beyond what a QByteArray can store.
 */
#include <GzipHelpers.h>

#include <QProcess>
#include <QRandomGenerator>
#include <QtEndian>
#include <gtest/gtest.h>
#include <zlib.h>

namespace {

// The fixed seed gives the same bytes on each run; random data hardly compresses, which exercises
// the opposite of the long runs of one letter.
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
    // Failures come back as short texts that match none of the inputs, so the comparison in the
    // caller fails and shows the reason.
    if (!p.waitForStarted())
        return "no gzip";
    p.write(stream);
    // gzip reads to the end of its input, so without this it would wait for more and not exit.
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
        // A gzip stream has at least a 10-byte header and an 8-byte trailer.
        ASSERT_GE(stream.size(), 18);
        EXPECT_EQ(uchar(stream[0]), 0x1f);
        EXPECT_EQ(uchar(stream[1]), 0x8b);
        EXPECT_EQ(systemGunzip(stream), in);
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
    // The trailer is a 4-byte CRC followed by a 4-byte length, both little-endian. The fifth byte
    // from the end is thus the CRC's highest byte, and the last byte is the length's highest.
    badCrc[badCrc.size() - 5] = char(badCrc[badCrc.size() - 5] ^ 0x55);
    QByteArray badLength = good;
    badLength[badLength.size() - 1] = char(0x7f); // claims about 2 GiB
    QByteArray badBody = good;
    // Index 12 lies past the fixed 10-byte header, so the damage hits the data and not the
    // signature.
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
        // Tests for null and not merely empty, since an empty array is the answer for a valid
        // stream of nothing.
        EXPECT_TRUE(gzipUncompress(c.second).isNull());
    }
}

// A whole stream of nothing is no error: it gives an empty array, not the
// null one of a damaged stream.
TEST(Gzip, WholeEmptyStreamsAreNoError)
{
    const QList<QPair<const char *, QByteArray>> cases{
        {"gzip of nothing", gzipCompress(QByteArray())},
        {"zlib of nothing", QByteArray::fromHex("789c030000000001")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.first);
        const QByteArray out = gzipUncompress(c.second);
        EXPECT_FALSE(out.isNull());
        EXPECT_TRUE(out.isEmpty());
    }
}

TEST(Gzip, OutputIsCappedAgainstBombs)
{
    const QByteArray zeros(8 << 20, '\0');
    const QByteArray stream = gzipCompress(zeros);
    EXPECT_LT(stream.size(), 100000);
    // The output would be 8 MiB against a cap of 1 MiB. Nothing is returned, not even the part
    // that fits.
    EXPECT_TRUE(gzipUncompress(stream, 1 << 20).isEmpty());
    // A cap equal to the output size is still enough.
    EXPECT_EQ(gzipUncompress(stream, 8 << 20), zeros);
}

TEST(Gzip, ReadsStreamsOfOtherWriters)
{
    // A stream written by zlib's own gzip writer settings at level 9.
    const QByteArray in = QByteArray("quillon ").repeated(1000);
    z_stream zs{};
    // Window bits of 31 are 15 for the largest window plus 16, which makes zlib write a gzip
    // header and trailer.
    ASSERT_EQ(deflateInit2(&zs, 9, Z_DEFLATED, 31, 9, Z_FILTERED), Z_OK);
    // deflateBound gives room for the worst case, so one call with Z_FINISH must reach
    // Z_STREAM_END.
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

namespace {

// A gzip or zlib stream of count MiB of zeros, made without holding them:
// after a full flush deflate's output for one MiB of zeros no longer
// depends on what came before, so that segment is repeated and the check
// values of the trailer are combined for the whole length.
QByteArray zeroStream(int windowBits, int mebibytes, bool withTrailer)
{
    const QByteArray mib(1 << 20, '\0');
    z_stream zs{};
    if (deflateInit2(&zs, 9, Z_DEFLATED, windowBits, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return QByteArray();
    QByteArray out;
    // Compresses one input with the given flush mode, appends the output to out and returns just
    // the part it added.
    auto run = [&](int flush, const QByteArray &in) {
        const int before = int(out.size());
        zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
        zs.avail_in = uInt(in.size());
        int rc;
        do {
            char buf[65536];
            zs.next_out = reinterpret_cast<Bytef *>(buf);
            zs.avail_out = sizeof buf;
            rc = deflate(&zs, flush);
            out.append(buf, int(sizeof buf - zs.avail_out));
        } while (zs.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
        // A full buffer means deflate may hold more output. When finishing, the loop also goes on
        // until the end of the stream is reported.
        return out.mid(before);
    };
    // The first MiB also carries the stream header, so only the second one gives a segment that
    // can be repeated. With two already written, the loop starts at 2, and mebibytes must be at
    // least 2.
    run(Z_FULL_FLUSH, mib);
    const QByteArray segment = run(Z_FULL_FLUSH, mib);
    for (int i = 2; i < mebibytes; ++i)
        out.append(segment);
    run(Z_FINISH, QByteArray());
    deflateEnd(&zs);
    const bool gzip = windowBits > 15;
    // The trailer zlib wrote covers only the two MiB it has seen, so it is cut off: 8 bytes for
    // gzip, 4 for zlib.
    out.chop(gzip ? 8 : 4);
    if (!withTrailer)
        return out;
    const auto *zeros = reinterpret_cast<const Bytef *>(mib.constData());
    const uLong crcMib = crc32(0, zeros, uInt(mib.size()));
    const uLong adlerMib = adler32(1, zeros, uInt(mib.size()));
    // These are the check values of empty data, 0 for CRC-32 and 1 for Adler-32, from which the
    // combining starts.
    uLong crc = 0, adler = 1;
    for (int i = 0; i < mebibytes; ++i) {
        crc = crc32_combine(crc, crcMib, mib.size());
        adler = adler32_combine(adler, adlerMib, mib.size());
    }
    char trailer[8];
    if (gzip) {
        qToLittleEndian(quint32(crc), trailer);
        // The gzip length field holds the size modulo 2^32; 2304 MiB is 2415919104 and still fits.
        qToLittleEndian(quint32(quint64(mebibytes) << 20), trailer + 4);
        out.append(trailer, 8);
    } else {
        // zlib stores its Adler-32 with the highest byte first, unlike the gzip trailer.
        qToBigEndian(quint32(adler), trailer);
        out.append(trailer, 4);
    }
    return out;
}

} // namespace

TEST(Gzip, CapsAboveTheLargestArrayAreSafe)
{
    // 2.25 GiB of zeros: more than a QByteArray holds, whatever cap is asked
    const QByteArray bomb = zeroStream(31, 2304, true);
    ASSERT_LT(bomb.size(), 8 << 20);
    // Neither a cap of 3 GiB, above the stream's 2.25 GiB, nor a negative one may lift the limit
    // set by the array size.
    for (qint64 cap : {qint64(3) << 30, qint64(-1)}) {
        SCOPED_TRACE(cap);
        EXPECT_TRUE(gzipUncompress(bomb, cap).isEmpty());
    }
    // a stream within a cap above 2 GiB still comes out whole
    const QByteArray small = zeroStream(31, 3, true);
    EXPECT_EQ(gzipUncompress(small, qint64(3) << 30), QByteArray(3 << 20, '\0'));
}

TEST(Gzip, ZlibStreamsAreReadAndChecked)
{
    const QByteArray text = QByteArray("zlib wrapped ").repeated(500);
    const QByteArray stream = [&] {
        // compressBound gives the room needed; compress2 then replaces size with the length really
        // used, to which the array is shortened.
        uLongf size = compressBound(uLong(text.size()));
        QByteArray out(int(size), '\0');
        compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(text.constData()), uLong(text.size()), 6);
        out.resize(int(size));
        return out;
    }();
    ASSERT_EQ(uchar(stream[0]), 0x78);
    EXPECT_EQ(gzipUncompress(stream), text);
    EXPECT_EQ(gzipUncompress(zeroStream(15, 4, true), 4 << 20), QByteArray(4 << 20, '\0'));

    QByteArray badAdler = stream;
    // The last byte belongs to the Adler-32, so the data itself stays intact and only the check
    // can notice the change.
    badAdler[badAdler.size() - 1] = char(badAdler[badAdler.size() - 1] ^ 1);
    const struct {
        const char *name;
        QByteArray stream;
        // The last case sets this to one byte less than the 4 MiB output, while the check before
        // the table passes with exactly 4 MiB.
        qint64 cap;
    } cases[] = {
        {"check sum changed", badAdler, kGzipDefaultMaxOutput},
        {"check sum missing", zeroStream(15, 4, false), kGzipDefaultMaxOutput},
        {"cut", stream.left(stream.size() - 6), kGzipDefaultMaxOutput},
        {"trailing bytes", stream + QByteArray("12345678"), kGzipDefaultMaxOutput},
        {"over the cap", zeroStream(15, 4, true), (4 << 20) - 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(gzipUncompress(c.stream, c.cap).isEmpty());
    }
}
