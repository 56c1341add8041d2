/*
 * Converts between QImage and a packed RGB buffer whose first row is the bottom of the picture.
 */
#include "vgx/CImage.h"

#include "vgx/CTexture.h"

#include <cstring>

namespace vgx {

CImage *CImage::FromQImage(const QImage &image)
{
    if (image.isNull()) return nullptr;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    auto *out = new CImage(rgb.width(), rgb.height());
    const size_t row = size_t(rgb.width()) * 3;
    // Copied row by row to flip the order and because QImage pads its lines to 4 bytes: width 5
    // has 15 bytes of pixels in a 16-byte line.
    for (int y = 0; y < rgb.height(); ++y)
        std::memcpy(out->m_data.data() + size_t(rgb.height() - 1 - y) * row, rgb.constScanLine(y), row);
    return out;
}

CImage *CImage::CreateImageByFile(const QString &path)
{
    return FromQImage(CTexture::ReadImage(path));
}

QImage CImage::ToQImage() const
{
    QImage img(m_w, m_h, QImage::Format_RGB888);
    const size_t row = size_t(m_w) * 3;
    for (int y = 0; y < m_h; ++y) std::memcpy(img.scanLine(y), m_data.data() + size_t(m_h - 1 - y) * row, row);
    return img;
}

} // namespace vgx
