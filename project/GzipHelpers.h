#pragma once
// gzip streams (RFC 1952) over zlib.
#include <QByteArray>

// The gzip stream of the bytes; an empty input gives a valid stream of
// nothing. Empty only when zlib fails (out of memory).
QByteArray gzipCompress(const QByteArray &bytes);

// Largest output gzipUncompress produces unless told otherwise.
constexpr qint64 kGzipDefaultMaxOutput = qint64(512) * 1024 * 1024;

// The bytes of a gzip (or zlib) stream; empty when the stream is damaged,
// truncated, fails its CRC-32 or length check, or inflates to more than
// maxOutput bytes. Inflates in bounded chunks: a hostile trailer cannot
// make it reserve memory.
QByteArray gzipUncompress(const QByteArray &stream, qint64 maxOutput = kGzipDefaultMaxOutput);
