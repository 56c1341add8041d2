#pragma once
// A sign: an upright quad whose picture is red in its upper half and blue
// in its lower half, so a picture drawn upside down shows at once.
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

#include <algorithm>
#include <vector>

namespace testsupport {

inline QImage signImage()
{
    QImage image(8, 8, QImage::Format_RGB32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) image.setPixel(x, y, y < 4 ? qRgb(220, 30, 30) : qRgb(30, 30, 220));
    return image;
}

inline QByteArray signPicture(const char *format = "PNG")
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    signImage().save(&buffer, format);
    return bytes;
}

// The sign's picture as a TGA file (Qt writes none) of the first version,
// without the second's footer: rows from the bottom as the format has them
// by default, plain or run-length coded (one run per row).
inline QByteArray signTga(bool runLength = false)
{
    const QImage image = signImage();
    QByteArray tga(18, '\0');
    tga[2] = runLength ? 10 : 2; // true colour
    tga[12] = char(image.width());
    tga[14] = char(image.height());
    tga[16] = 24;
    for (int y = image.height() - 1; y >= 0; --y)
        for (int x = 0; x < image.width(); ++x) {
            if (runLength && x > 0) continue;
            if (runLength) tga += char(0x80 | (image.width() - 1));
            const QRgb c = image.pixel(x, y);
            tga += char(qBlue(c));
            tga += char(qGreen(c));
            tga += char(qRed(c));
        }
    return tga;
}

// Which half of the sign's picture a shown colour comes from, with room
// for what a lossy format or a filter does to it: "top", "bottom" or
// "neither".
inline const char *signHalf(const QColor &c)
{
    if (!c.isValid()) return "neither";
    if (c.red() > c.blue() + 100 && c.green() < 100) return "top";
    if (c.blue() > c.red() + 100 && c.green() < 100) return "bottom";
    return "neither";
}

// OBJ of the sign, 2 wide (X) and 1 high (Z), standing on the origin, with
// the usual texture coordinates (v = 0 at the picture's bottom) and the
// material "sign" of the library libraryName.
inline QByteArray objSign(const QByteArray &libraryName, const char *object = "sign")
{
    return "mtllib " + libraryName + "\no " + object +
           "\nv 0 0 0\nv 2 0 0\nv 2 0 1\nv 0 0 1\n"
           "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nusemtl sign\nf 1/1 2/2 3/3 4/4\n";
}

inline QByteArray mtlSign(const QByteArray &textureName)
{
    return "newmtl sign\nKd 1 1 1\nmap_Kd " + textureName + "\n";
}

// The colour a viewer shows a quarter of the way down from the top of the
// drawn triangles: points are (x, y, z) with Z up, coordinates (u, v) with
// the picture's top row at v = 0, as the scene draws textures.
template <class Point, class Coord>
QColor colourNearTop(const std::vector<Point> &points, const std::vector<Coord> &coords, const QImage &image)
{
    if (points.empty() || points.size() != coords.size() || image.isNull()) return QColor();
    float top = points[0].z, bottom = points[0].z;
    for (const Point &p : points) {
        top = std::max(top, p.z);
        bottom = std::min(bottom, p.z);
    }
    double u[2] = {0, 0}, v[2] = {0, 0};
    int n[2] = {0, 0};
    for (size_t i = 0; i < points.size(); ++i) {
        const int k = points[i].z > (top + bottom) / 2 ? 0 : 1;
        u[k] += coords[i].x;
        v[k] += coords[i].y;
        ++n[k];
    }
    if (!n[0] || !n[1]) return QColor();
    const double su = 0.75 * u[0] / n[0] + 0.25 * u[1] / n[1], sv = 0.75 * v[0] / n[0] + 0.25 * v[1] / n[1];
    const int x = std::clamp(int(su * image.width()), 0, image.width() - 1);
    const int y = std::clamp(int(sv * image.height()), 0, image.height() - 1);
    return image.pixelColor(x, y);
}

} // namespace testsupport
