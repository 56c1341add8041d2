#pragma once
// The water mark of a report: a back image drawn under every page.
#include <QImage>
#include <QString>

class JKQWaterMark
{
public:
    // "<image class>;<name>=<graphic text>" (see jkq::graphicText); "" for none.
    QString backImage() const { return m_backImage; }
    void setBackImage(const QString &text);
    // 0 (invisible) to 100 (opaque).
    int backImageOpacity() const { return m_opacity; }
    void setBackImageOpacity(int percent);
    // 0 stretched over the printable area, 1 centred at its own size, 2 tiled.
    int backImagePictureStyle() const { return m_style; }
    void setBackImagePictureStyle(int style);
    // The decoded image; null when there is none or it does not decode.
    QImage image() const { return m_image; }

private:
    QString m_backImage;
    QImage m_image;
    int m_opacity = 50;
    int m_style = 0;
};

namespace jkq {
// The image class name the back-image text starts with.
QString imageClassName(const QString &fileName);
// The image as text: base64 of its PNG bytes; "" for a null image.
QString graphicText(const QImage &image);
}
