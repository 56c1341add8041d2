/*
 * Compares pictures and colours channel by channel and reports the result as a gtest assertion.
 * The icon check loads the stored picture, renders the icon and hands both to the picture
 * comparison, which measures each pixel with the same distance function the colour check uses.
 * Failure messages carry the numbers needed to judge the difference.
 */
#include "PictureMatch.h"

#include <QIcon>
#include <QPixmap>

#include <algorithm>
#include <cstdlib>

namespace testsupport {

int channelDistance(QRgb a, QRgb b)
{
    // The largest of the four differences counts, not their sum: #ff102030 against #ff122a30
    // differs by 0, 2, 10 and 0, so the distance is 10.
    return std::max({std::abs(qAlpha(a) - qAlpha(b)), std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

namespace {

QString rgba(QRgb p)
{
    return QStringLiteral("#%1").arg(p, 8, 16, QLatin1Char('0'));
}

} // namespace

::testing::AssertionResult picturesMatch(const QImage &got, const QImage &expected, int channelTolerance,
                                         int pixelsBeyond)
{
    if (got.isNull() || expected.isNull())
        return ::testing::AssertionFailure() << (got.isNull() ? "the picture" : "the expected picture") << " is empty";
    if (got.size() != expected.size())
        return ::testing::AssertionFailure() << "size " << got.width() << "x" << got.height() << ", expected "
                                             << expected.width() << "x" << expected.height();
    // Both pictures need this one 32-bit format before their scan lines can be read as QRgb
    // arrays, whatever format they arrived in.
    const QImage a = got.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage b = expected.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int beyond = 0;
    int worst = 0;
    QPoint worstAt;
    for (int y = 0; y < a.height(); ++y) {
        const QRgb *ra = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const QRgb *rb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const int d = channelDistance(ra[x], rb[x]);
            if (d > channelTolerance)
                ++beyond;
            // Strictly greater keeps the first pixel, in row order, among those with an equally
            // large difference.
            if (d > worst) {
                worst = d;
                worstAt = QPoint(x, y);
            }
        }
    }
    if (beyond > pixelsBeyond)
        return ::testing::AssertionFailure()
               << beyond << " pixels differ by more than " << channelTolerance << " in a channel (at most "
               << pixelsBeyond << " may); the largest difference is " << worst << " at " << worstAt.x() << ","
               << worstAt.y() << ": " << rgba(a.pixel(worstAt)).toStdString() << " for "
               << rgba(b.pixel(worstAt)).toStdString();
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult iconShows(const QIcon &icon, const QSize &size, const QString &path, int channelTolerance,
                                     int pixelsBeyond)
{
    const QImage stored(path);
    if (stored.isNull())
        return ::testing::AssertionFailure() << "no picture at " << path.toStdString();
    // The size check applies here too, so an icon that yields a pixmap of other dimensions than
    // the stored picture fails before any pixel is compared.
    const ::testing::AssertionResult r = picturesMatch(icon.pixmap(size).toImage(), stored, channelTolerance, pixelsBeyond);
    if (!r)
        return ::testing::AssertionFailure() << path.toStdString() << ": " << r.message();
    return r;
}

::testing::AssertionResult colourNear(const QColor &got, const QColor &expected, int channelTolerance)
{
    // These are straight, not premultiplied, values, so the colour channels count in full even
    // when alpha is 0.
    const int d = channelDistance(got.rgba(), expected.rgba());
    if (d > channelTolerance)
        return ::testing::AssertionFailure() << rgba(got.rgba()).toStdString() << " is " << d << " from "
                                             << rgba(expected.rgba()).toStdString() << " (at most "
                                             << channelTolerance << ")";
    return ::testing::AssertionSuccess();
}

} // namespace testsupport
