/*
 * Decodes a picture file at no more than the wanted size, checking the dimensions the reader
 * reports before any pixels are decoded.
 */
#include "PictureReader.h"

#include <QFileInfo>
#include <QImageReader>

namespace GlobalUtils {

namespace {
constexpr int kMaxSide = 16384;
constexpr qint64 kMaxPixels = qint64(64) << 20;
} // namespace

QImage readPictureWithin(const QString &path, const QSize &bound)
{
    // A pipe or device would block the read or never end.
    if (path.isEmpty() || !QFileInfo(path).isFile() || bound.isEmpty())
        return QImage();
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxSide || size.height() > kMaxSide
        || qint64(size.width()) * size.height() > kMaxPixels)
        return QImage();
    // A 4000x1000 picture in a 200x200 bound becomes 200x50. At 10000x10 in 100x100 the height
    // rounds to 0, so expandedTo() makes it 100x1.
    if (size.width() > bound.width() || size.height() > bound.height())
        reader.setScaledSize(size.scaled(bound, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    return reader.read();
}

} // namespace GlobalUtils
