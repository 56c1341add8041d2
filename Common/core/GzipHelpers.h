#pragma once
// gzip streams (RFC 1952) over zlib.
#include <QByteArray>

// The gzip stream of the bytes; an empty input gives a valid stream of
// nothing. Empty only when zlib fails (out of memory).
QByteArray gzipCompress(const QByteArray &bytes);

// Largest output gzipUncompress produces unless told otherwise.
constexpr qint64 kGzipDefaultMaxOutput = qint64(512) * 1024 * 1024;

// The bytes of a gzip or zlib stream; null when the stream is damaged,
// truncated, fails its check sum or length, has bytes after its end, or
// inflates to more than maxOutput bytes (never more than a QByteArray
// holds). A whole stream of nothing gives an empty array that is not null.
// A bomb or a hostile trailer makes it reserve no memory.
QByteArray gzipUncompress(const QByteArray &stream, qint64 maxOutput = kGzipDefaultMaxOutput);
