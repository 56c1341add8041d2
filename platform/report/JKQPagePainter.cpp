/*
 * Paints one page in three layers: the water mark, the cell frames, then the texts, so later
 * layers cover earlier ones. Positions come in tenths of a millimetre and go through one scaling,
 * made from the device's resolution and the zoom. Nothing is kept between calls: the fonts are
 * made anew from the template's formats, and the painter gets its earlier state back at the end.
 */
#include "JKQPagePainter.h"

#include <QPaintDevice>
#include <QPainter>
#include <QVector>

namespace jkq {

QString defaultFontFamily()
{
    return QStringLiteral("Noto Sans CJK SC");
}

void paintPage(QPainter *painter, const JKQPage &page, const JKQMetaData &meta, double zoom, const QPointF &origin)
{
    QPaintDevice *device = painter->device();
    // 254 tenths of a millimetre make an inch: at 96 dpi and zoom 1, x = 2100 lands 793.7 pixels
    // right of the origin.
    const double sx = device->logicalDpiX() / 254.0 * zoom;
    const double sy = device->logicalDpiY() / 254.0 * zoom;
    auto at = [&](const QPointF &p) { return QPointF(origin.x() + p.x() * sx, origin.y() + p.y() * sy); };

    painter->save();
    const JKQWaterMark *mark = meta.waterMark();
    if (!mark->image().isNull()) {
        const JKQPageSetting &ps = meta.pageSetting;
        const QRectF area(at(QPointF(ps.leftMargin, ps.topMargin)),
                          at(QPointF(page.width - ps.rightMargin, page.height - ps.bottomMargin)));
        painter->setOpacity(mark->backImageOpacity() / 100.0);
        const QImage &img = mark->image();
        // Style 1 centres the picture between the margins at its own pixel size times the zoom,
        // style 2 tiles that area, and style 0 stretches the picture over it.
        if (mark->backImagePictureStyle() == 1) {
            QRectF r(QPointF(), QSizeF(img.width() * zoom, img.height() * zoom));
            r.moveCenter(area.center());
            painter->drawImage(r, img);
        } else if (mark->backImagePictureStyle() == 2) {
            painter->drawTiledPixmap(area, QPixmap::fromImage(img));
        } else {
            painter->drawImage(area, img);
        }
        painter->setOpacity(1);
    }

    const QString family = defaultFontFamily();
    // Slot 0 holds the default format and slot n holds formats[n - 1], so a cell's format number
    // is the index here. With 3 formats there are 4 fonts, and a cell numbered 7 is held to slot
    // 3.
    QVector<QFont> fonts(meta.formats.size() + 1);
    for (int i = 0; i < fonts.size(); ++i) {
        const JKQCellFormat f = i == 0 ? JKQCellFormat() : meta.formats[i - 1];
        fonts[i] = QFont(f.fontName.isEmpty() ? family : f.fontName);
        fonts[i].setPointSizeF(f.fontSize * zoom);
        fonts[i].setBold(f.bold);
        // Plain glyphs as laid out: contextual forms would miss from the
        // PDF's text map.
        fonts[i].setKerning(false);
        fonts[i].setStyleStrategy(QFont::PreferNoShaping);
    }
    // Frames first, then texts: two pen changes a page, not two a cell.
    QPen pen(Qt::black);
    // Square caps reach half a pen width past each end, which fills the corners where two sides
    // meet.
    pen.setCapStyle(Qt::SquareCap);
    double lastWidth = -1;
    for (const JKQPageCell &c : page.cells) {
        const JKQCellFormat *f = meta.format(c.format);
        if (!f || (f->leftLine <= 0 && f->topLine <= 0 && f->rightLine <= 0 && f->bottomLine <= 0))
            continue;
        const QPointF tl = at(c.rect.topLeft()), br = at(c.rect.bottomRight());
        const struct {
            int width;
            QLineF line;
        } sides[] = {{f->leftLine, QLineF(tl.x(), tl.y(), tl.x(), br.y())},
                     {f->topLine, QLineF(tl.x(), tl.y(), br.x(), tl.y())},
                     {f->rightLine, QLineF(br.x(), tl.y(), br.x(), br.y())},
                     {f->bottomLine, QLineF(tl.x(), br.y(), br.x(), br.y())}};
        for (const auto &s : sides) {
            if (s.width <= 0)
                continue;
            const double w = s.width * sy;
            if (w != lastWidth) {
                pen.setWidthF(w);
                painter->setPen(pen);
                lastWidth = w;
            }
            painter->drawLine(s.line);
        }
    }
    painter->setPen(Qt::black);
    int lastFont = -1;
    for (const JKQPageCell &c : page.cells) {
        if (c.lines.isEmpty())
            continue;
        if (lastFont != c.format) {
            painter->setFont(fonts[qBound(0, c.format, fonts.size() - 1)]);
            lastFont = c.format;
        }
        for (const JKQPageLine &line : c.lines)
            painter->drawText(at(line.pos), line.text);
    }
    painter->restore();
}

} // namespace jkq
