#include "JKQWaterMark.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>

void JKQWaterMark::setBackImage(const QString &text)
{
    m_backImage = text;
    m_image = QImage();
    // "<class>;<name>=<base64 PNG>"
    const int semi = text.indexOf(QLatin1Char(';'));
    const int eq = text.indexOf(QLatin1Char('='), semi + 1);
    if (semi < 0 || eq < 0)
        return;
    const QByteArray bytes = QByteArray::fromBase64(text.mid(eq + 1).toLatin1());
    // Bounded: a water mark is one picture, not a poster.
    if (bytes.size() > 8 * 1024 * 1024)
        return;
    // The size from the picture's header, checked before anything is
    // decoded: a few compressed bytes can claim a picture of gigabytes.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "PNG");
    const QSize size = reader.size();
    if (!size.isValid() || qint64(size.width()) * size.height() > 16 * 1024 * 1024)
        return;
    const QImage image = reader.read();
    if (!image.isNull() && image.size() == size)
        m_image = image;
}

void JKQWaterMark::setBackImageOpacity(int percent)
{
    m_opacity = qBound(0, percent, 100);
}

void JKQWaterMark::setBackImagePictureStyle(int style)
{
    m_style = qBound(0, style, 2);
}

namespace jkq {

QString imageClassName(const QString &)
{
    return QStringLiteral("QImage");
}

QString graphicText(const QImage &image)
{
    if (image.isNull())
        return QString();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(png.toBase64());
}

} // namespace jkq
