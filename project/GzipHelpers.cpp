/*
 * Packs bytes into a gzip stream and unpacks them again with zlib, each call using a z_stream of
 * its own. Compression sizes its buffer ahead, while decompression grows the output piece by piece
 * up to the caller's limit and then compares it with the trailer. Both return an empty array on
 * failure.
 */
#include "GzipHelpers.h"

#include <QtDebug>
#include <QtEndian>

#include <zlib.h>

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
            // The resize may move the buffer, so the output pointer is set anew, behind the bytes
            // already written.
            const int written = int(zs.total_out);
            out.resize(out.size() + kChunk);
            zs.next_out = reinterpret_cast<Bytef *>(out.data()) + written;
            zs.avail_out = uInt(out.size() - written);
        }
        // Z_OK here means the output room ran out before the stream was finished, so the loop adds
        // a chunk and goes on.
        rc = deflate(&zs, Z_FINISH);
    }
    const int written = int(zs.total_out);
    deflateEnd(&zs);
    if (rc != Z_STREAM_END)
        return QByteArray();
    out.resize(written);
    return out;
}

QByteArray gzipUncompress(const QByteArray &stream, qint64 maxOutput)
{
    if (stream.size() <= 8)
        return QByteArray();
    // The gzip trailer: the CRC-32 of the content, then its length, both little-endian.
    const auto *tail = reinterpret_cast<const uchar *>(stream.constData() + stream.size() - 8);
    const quint32 expectedCrc = qFromLittleEndian<quint32>(tail);
    const quint32 expectedSize = qFromLittleEndian<quint32>(tail + 4);

    z_stream zs{};
    if (inflateInit2(&zs, kAutoWindowBits) != Z_OK)
        return QByteArray();
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(stream.constData()));
    zs.avail_in = uInt(stream.size());

    QByteArray out;
    int rc = Z_OK;
    while (rc == Z_OK) {
        if (qint64(out.size()) >= maxOutput) {
            // Set by hand so that the check after the loop refuses the output.
            rc = Z_BUF_ERROR;
            break;
        }
        const int before = out.size();
        // The last chunk is cut to the limit: with maxOutput 100000 the rooms are 65536 and then
        // 34464.
        const int room = int(qMin<qint64>(kChunk, maxOutput - before));
        out.resize(before + room);
        zs.next_out = reinterpret_cast<Bytef *>(out.data()) + before;
        zs.avail_out = uInt(room);
        rc = inflate(&zs, Z_NO_FLUSH);
        // Trimmed to what inflate wrote, as the next round takes out.size() for its write
        // position.
        out.resize(before + room - int(zs.avail_out));
        if (rc == Z_BUF_ERROR && zs.avail_in == 0)
            break; // input used up before the stream ended
    }
    inflateEnd(&zs);
    if (rc != Z_STREAM_END) {
        qWarning("gzipUncompress error: %d", rc == Z_OK ? -1 : rc);
        return QByteArray();
    }
    const quint32 crc = quint32(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(out.constData()), uInt(out.size())));
    if (crc != expectedCrc || quint32(out.size()) != expectedSize) {
        qWarning("gzipUncompress crc check sum fail");
        return QByteArray();
    }
    return out;
}
