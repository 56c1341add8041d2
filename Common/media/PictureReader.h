#pragma once
// Pictures from files, read no larger than they are shown.
#include <QImage>
#include <QSize>
#include <QString>

namespace GlobalUtils {

// The picture of the file scaled to fit within bound (aspect kept; a
// smaller picture keeps its size), decoded at that size where the format
// allows. Null for what is no regular file, no picture, or a picture of
// more than 16384 pixels a side or 64 M pixels.
QImage readPictureWithin(const QString &path, const QSize &bound);

} // namespace GlobalUtils
