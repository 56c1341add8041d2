#include "KRVCellText.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTextLayout>

namespace qvtgrid {

namespace {

// Lines at the given width, one below the other. With maxHeight, stops at
// the last line that leaves room for one more of its height; lastVisible
// then tells that line when more text follows (else -1).
void layOutLines(QTextLayout &layout, int lineWidth, int maxHeight = -1, int *lastVisible = nullptr)
{
    if (lastVisible)
        *lastVisible = -1;
    qreal height = 0;
    layout.beginLayout();
    for (int i = 0;; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(lineWidth);
        line.setPosition(QPointF(0, height));
        height += line.height();
        if (maxHeight > 0 && lastVisible && height + line.height() > maxHeight) {
            const QTextLine next = layout.createLine();
            *lastVisible = next.isValid() ? i : -1;
            break;
        }
    }
    layout.endLayout();
}

// The text as shown in textRect: lines wider than the rectangle elided,
// and the last line that is shown (when text follows below it) ending in
// an ellipsis. origin receives where the shown lines start.
QString shownText(const QString &text, const QTextOption &option, const QFont &font, const QRect &textRect,
                  Qt::Alignment valign, Qt::TextElideMode mode, QPointF *origin)
{
    QTextLayout layout(text, font);
    layout.setTextOption(option);
    // Centred text taller than the cell shows its start, not its middle.
    const bool fromStart = valign.testFlag(Qt::AlignVCenter);
    int lastVisible = -1;
    layOutLines(layout, textRect.width(), fromStart ? textRect.height() : -1, &lastVisible);
    const QRect placed = QStyle::alignedRect(Qt::LayoutDirectionAuto, valign, layout.boundingRect().size().toSize(), textRect);
    *origin = QPointF(textRect.x(), placed.top());
    QString shown;
    qreal height = 0;
    const int lineCount = layout.lineCount();
    for (int i = 0; i < lineCount; ++i) {
        const QTextLine line = layout.lineAt(i);
        height += line.height();
        if (height + placed.top() <= textRect.top()) { // above the rectangle
            origin->ry() += line.height();
            continue;
        }
        const bool tooWide = line.naturalTextWidth() > textRect.width();
        bool lastShown = lastVisible == i;
        if (!tooWide && i + 1 < lineCount) {
            // less than half of the next line would show
            const int nextHeight = int(height + layout.lineAt(i + 1).height() / 2);
            if (nextHeight + placed.top() > textRect.height() + textRect.top())
                lastShown = true;
        }
        QString part = layout.text().mid(line.textStart(), line.textLength());
        if (tooWide || lastShown) {
            if (lastShown) {
                if (part.endsWith(QChar::LineSeparator))
                    part.chop(1);
                part += QChar(0x2026);
            }
            shown += QFontMetrics(font).elidedText(part, mode, textRect.width());
            if (i < lineCount - 1 && !shown.endsWith(QChar::LineSeparator))
                shown += QChar::LineSeparator;
        } else {
            shown += part;
        }
        if (height + placed.top() >= textRect.bottom() || lastVisible == i)
            break;
    }
    return shown;
}

} // namespace

const CellTextCache::Text *CellTextCache::find(const QStyleOptionViewItem &option, const QRect &rect, int margin)
{
    const QRect textRect = rect.adjusted(margin, 0, -margin, 0);
    const Qt::Alignment align = QStyle::visualAlignment(option.direction, option.displayAlignment);
    const Key key{option.text, option.font, textRect.width(), textRect.height(),
                  int(align) | int(option.direction) << 20 | int(option.textElideMode) << 24};
    if (Text *t = m_cache.object(key))
        return t;
    auto *t = new Text;
    QTextOption textOption;
    textOption.setWrapMode(QTextOption::ManualWrap);
    textOption.setTextDirection(option.direction);
    textOption.setAlignment(align);
    // Laid out where the rectangle stands at the origin; drawn from there.
    const QRect at(QPoint(0, 0), textRect.size());
    const QString shown = shownText(option.text, textOption, option.font, at, option.displayAlignment, option.textElideMode,
                                    &t->origin);
    QTextLayout layout(shown, option.font);
    layout.setTextOption(textOption);
    layOutLines(layout, textRect.width());
    t->runs = layout.glyphRuns();
    m_cache.insert(key, t);
    return m_cache.object(key);
}

void CellTextCache::draw(QPainter *painter, const Text &text, const QRect &rect, int margin)
{
    const QPointF at = QPointF(rect.adjusted(margin, 0, -margin, 0).topLeft()) + text.origin;
    for (const QGlyphRun &run : text.runs)
        painter->drawGlyphRun(at, run);
}

} // namespace qvtgrid
