/*
 * Measures and draws text that wraps to a given width. Both public functions prepare the text and
 * break lines through the same helpers, so a measured height fits what is drawn with the same font
 * and width.
 */
#include "KRVWrappedText.h"

#include <QPainter>
#include <QTextLayout>
#include <QtMath>

namespace qvtgrid {

namespace {

QString layoutText(const QString &text)
{
    QString t = text;
    // Dropping the carriage return first makes "\r\n" a single break; the layout breaks at the
    // line separator, not at '\n'.
    t.remove(QLatin1Char('\r'));
    t.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return t;
}

// Lays the text out line by line; returns the number of lines and the height.
WrappedTextSize layOut(QTextLayout &layout, int width, Qt::Alignment alignment)
{
    QTextOption option(alignment & Qt::AlignHorizontal_Mask);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    WrappedTextSize size;
    qreal y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(qMax(1, width));
        line.setPosition(QPointF(0, y));
        y += line.height();
        ++size.lines;
    }
    layout.endLayout();
    // Rounded up so that the last line is not cut: 33.2 becomes 34.
    size.height = qCeil(y);
    return size;
}

} // namespace

WrappedTextSize wrappedTextSize(const QString &text, const QFont &font, int width)
{
    if (text.isEmpty())
        return {};
    QTextLayout layout(layoutText(text), font);
    return layOut(layout, width, Qt::AlignLeft);
}

void drawWrappedText(QPainter *painter, const QRect &rect, const QString &text, const QFont &font, Qt::Alignment alignment)
{
    if (text.isEmpty() || rect.width() <= 0 || rect.height() <= 0)
        return;
    QTextLayout layout(layoutText(text), font);
    const WrappedTextSize size = layOut(layout, rect.width(), alignment);
    int top = rect.top();
    // bottom() is the last pixel inside, hence the + 1: top 10, height 50 and text 30 start at 30.
    if (alignment & Qt::AlignBottom)
        top = rect.bottom() + 1 - size.height;
    else if (alignment & Qt::AlignVCenter)
        top = rect.top() + (rect.height() - size.height) / 2;
    painter->save();
    painter->setClipRect(rect, Qt::IntersectClip);
    // Text taller than the rectangle starts at its top, so the end is clipped and not the
    // beginning.
    layout.draw(painter, QPointF(rect.left(), qMax(rect.top(), top)));
    painter->restore();
}

} // namespace qvtgrid
