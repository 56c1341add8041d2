#include "KRVCellText.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTextLayout>

namespace qvtgrid {

const CellTextCache::Text *CellTextCache::find(const QStyleOptionViewItem &option, const QRect &rect, int margin)
{
    const QRect textRect = rect.adjusted(margin, 0, -margin, 0);
    const Qt::Alignment align = QStyle::visualAlignment(option.direction, option.displayAlignment);
    const Key key{option.text, option.font, textRect.width(), int(align) | int(option.direction) << 20};
    Text *t = m_cache.object(key);
    if (!t) {
        t = new Text;
        QTextOption textOption;
        textOption.setWrapMode(QTextOption::ManualWrap);
        textOption.setTextDirection(option.direction);
        textOption.setAlignment(align);
        QTextLayout layout(option.text, option.font);
        layout.setTextOption(textOption);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        if (line.isValid()) {
            line.setLineWidth(textRect.width());
            line.setPosition(QPointF(0, 0));
            t->height = int(line.height());
            t->fits = line.textLength() == option.text.size() && line.naturalTextWidth() <= textRect.width()
                      && !layout.createLine().isValid();
        }
        layout.endLayout();
        if (t->fits)
            t->runs = layout.glyphRuns();
        m_cache.insert(key, t);
        t = m_cache.object(key);
    }
    return t && t->fits ? t : nullptr;
}

void CellTextCache::draw(QPainter *painter, const Text &text, const QStyleOptionViewItem &option, const QRect &rect, int margin)
{
    const QRect textRect = rect.adjusted(margin, 0, -margin, 0);
    const QRect lines = QStyle::alignedRect(Qt::LayoutDirectionAuto, option.displayAlignment & Qt::AlignVertical_Mask,
                                            QSize(textRect.width(), text.height), textRect);
    const QPointF at(textRect.x(), lines.top());
    for (const QGlyphRun &run : text.runs)
        painter->drawGlyphRun(at, run);
}

} // namespace qvtgrid
