#include "GzipHelpers.h"

#include <QtDebug>

#include <zlib.h>

#include <limits>

namespace {

constexpr int kGzipWindowBits = 15 + 16; // gzip wrapper
constexpr int kAutoWindowBits = 15 + 32; // gzip or zlib header
constexpr int kChunk = 64 * 1024;

} // namespace

QByteArray gzipCompress(const QByteArray &bytes)
{
    z_stream zs{};
    if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return QByteArray();
    // deflateBound covers the gzip wrapper, so one Z_FINISH pass suffices.
    QByteArray out(int(deflateBound(&zs, uLong(bytes.size()))), '\0');
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
    zs.avail_in = uInt(bytes.size());
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = uInt(out.size());
    int rc = Z_OK;
    while (rc == Z_OK) {
        if (zs.avail_out == 0) {
            const int written = int(zs.total_out);
            out.resize(out.size() + kChunk);
            zs.next_out = reinterpret_cast<Bytef *>(out.data()) + written;
            zs.avail_out = uInt(out.size() - written);
        }
        rc = deflate(&zs, Z_FINISH);
    }
    const int written = int(zs.total_out);
    deflateEnd(&zs);
    if (rc != Z_STREAM_END)
        return QByteArray();
    out.resize(written);
    return out;
}

namespace {

// Runs one inflate pass over the whole stream. With out null the bytes go
// to a scratch buffer and are only counted; the pass stops once more than
// maxOutput bytes came out. The count, or -1 for a damaged, truncated or
// over-long stream.
qint64 inflatePass(const QByteArray &stream, qint64 maxOutput, char *out)
{
    z_stream zs{};
    if (inflateInit2(&zs, kAutoWindowBits) != Z_OK)
        return -1;
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(stream.constData()));
    zs.avail_in = uInt(stream.size());
    char scratch[kChunk];
    qint64 total = 0;
    int rc = Z_OK;
    while (rc == Z_OK) {
        const qint64 room = out ? qMin<qint64>(kChunk, maxOutput - total) : kChunk;
        zs.next_out = reinterpret_cast<Bytef *>(out ? out + total : scratch);
        zs.avail_out = uInt(room);
        rc = inflate(&zs, Z_NO_FLUSH);
        total += room - qint64(zs.avail_out);
        if (total > maxOutput || (rc == Z_BUF_ERROR && zs.avail_in == 0))
            break; // too much, or the input used up before the stream ended
    }
    const bool whole = rc == Z_STREAM_END && zs.avail_in == 0 && total <= maxOutput;
    inflateEnd(&zs);
    if (!whole)
        qWarning("gzipUncompress error: %d", rc == Z_STREAM_END ? -1 : rc);
    return whole ? total : -1;
}

} // namespace

QByteArray gzipUncompress(const QByteArray &stream, qint64 maxOutput)
{
    // the largest QByteArray, whatever the caller allows
    maxOutput = qBound<qint64>(0, maxOutput, std::numeric_limits<int>::max() - 1024);
    // The smallest whole stream (zlib, nothing in it) has 8 bytes.
    if (stream.size() < 8)
        return QByteArray();
    // Count first, without keeping anything: a bomb costs no memory, and the
    // result is allocated once at its exact size. inflate checks the
    // CRC-32 and length of gzip and the Adler-32 of zlib streams.
    const qint64 size = inflatePass(stream, maxOutput, nullptr);
    if (size < 0)
        return QByteArray();
    if (size == 0)
        return QByteArray("", 0); // a whole stream of nothing: empty, not null
    QByteArray out(int(size), Qt::Uninitialized);
    if (inflatePass(stream, size, out.data()) != size)
        return QByteArray();
    return out;
}
