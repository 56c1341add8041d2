/*
 * Paints header sections and captions itself and leaves other control elements to the base style.
 * drawControl splits a header into section and label. The section takes its packed line widths
 * from pixelMetric, then asks hasHeaderBorder and headerBorderColor about each edge; the label
 * places icon and text through subElementRect. State_On marks a highlighted section throughout,
 * and options that are not header options are filtered out by headerOption.
 */
#include "HeaderViewStyle.h"

#include <QApplication>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionHeader>

#include <algorithm>

namespace {
const QColor kHighlightBackground(255, 239, 181, 255);
// Alpha 0 makes the fill of a normal section paint nothing, so whatever lies behind the header
// shows through.
const QColor kNormalBackground(255, 255, 255, 0);
const QColor kBorderLine(103, 108, 112, 255);
const QColor kHighlightEdge(57, 169, 211, 255);
const int kArrowWidth = 7;
} // namespace

namespace {
// The proxy owns its base style; the application's style gets a fresh
// instance of the same kind instead of being taken over (and deleted).
QStyle *ownBaseStyle(QStyle *baseStyle)
{
    // The copy is found by the style's object name. For a name the factory does not know, create
    // returns null and QProxyStyle falls back to the default native style.
    if (baseStyle && baseStyle == QApplication::style())
        return QStyleFactory::create(baseStyle->objectName());
    return baseStyle;
}
} // namespace

HeaderViewStyle::HeaderViewStyle(QStyle *baseStyle)
    : QProxyStyle(ownBaseStyle(baseStyle))
{
}

const QStyleOptionHeader *HeaderViewStyle::headerOption(const QStyleOption *option)
{
    // The static_cast below checks nothing itself, so type and version must be tested first.
    // Callers treat null as "not a header".
    if (!option || option->type != QStyleOption::SO_Header || option->version < 1)
        return nullptr;
    return static_cast<const QStyleOptionHeader *>(option);
}

bool HeaderViewStyle::isHighlighted(const QStyleOption *option)
{
    return option && (option->state & QStyle::State_On);
}

int HeaderViewStyle::packWidths(int left, int top, int right, int bottom)
{
    // Clamping keeps a width inside its own byte: 300 becomes 255 instead of spilling into the
    // next edge.
    auto b = [](int v) { return std::clamp(v, 0, 255); };
    // Left sits in the lowest byte and bottom in the highest, so widths 1, 1, 1, 2 give
    // 0x02010101. Shifting as unsigned keeps a bottom width above 127 from overflowing a signed
    // int.
    return int(unsigned(b(left)) | unsigned(b(top)) << 8 | unsigned(b(right)) << 16
               | unsigned(b(bottom)) << 24);
}

int HeaderViewStyle::unpackWidth(int packed, int byteIndex)
{
    // byteIndex runs from 0 to 3 in the order left, top, right, bottom: 0x02010101 with index 3
    // gives 2. The unsigned cast stops a set top bit from being extended by the shift.
    return int((unsigned(packed) >> (8 * byteIndex)) & 0xffu);
}

void HeaderViewStyle::drawControl(ControlElement element, const QStyleOption *option,
                                  QPainter *painter, const QWidget *widget) const
{
    switch (element) {
    case CE_Header:
        // The section must come first, because its background fill would cover the caption.
        drawHeaderSection(option, painter, widget);
        drawHeaderLabel(option, painter, widget);
        return;
    case CE_HeaderSection:
        drawHeaderSection(option, painter, widget);
        return;
    case CE_HeaderLabel:
        drawHeaderLabel(option, painter, widget);
        return;
    default:
        QProxyStyle::drawControl(element, option, painter, widget);
    }
}

int HeaderViewStyle::pixelMetric(PixelMetric metric, const QStyleOption *option,
                                 const QWidget *widget) const
{
    if (metric == PM_HeaderBorderWidths) {
        if (const QStyleOptionHeader *header = headerOption(option)) {
            int right = 1, bottom = 1;
            // Highlighting doubles one line only: the bottom one in a horizontal header, the right
            // one in a vertical header.
            if (isHighlighted(option)) {
                if (header->orientation == Qt::Horizontal)
                    bottom = 2;
                else
                    right = 2;
            }
            return packWidths(1, 1, right, bottom);
        }
    }
    return QProxyStyle::pixelMetric(metric, option, widget);
}

// Right and bottom lines are drawn on every section. The top line is added only to a highlighted
// section of a horizontal header, the left one only to a highlighted section of a vertical header.
bool HeaderViewStyle::hasHeaderBorder(const QStyleOption *option, int edge) const
{
    const QStyleOptionHeader *header = headerOption(option);
    const bool lit = isHighlighted(option);
    switch (edge) {
    case EdgeRight:
    case EdgeBottom:
        return true;
    case EdgeTop:
        return header && lit && header->orientation == Qt::Horizontal;
    case EdgeLeft:
        return header && lit && header->orientation == Qt::Vertical;
    default:
        return false;
    }
}

QColor HeaderViewStyle::headerBorderColor(bool invalid, int edge, const QStyleOption *option) const
{
    // An invalid colour tells drawHeaderSection to skip the edge.
    if (invalid)
        return QColor();
    const QStyleOptionHeader *header = headerOption(option);
    if (header && isHighlighted(option)) {
        // The same edge that pixelMetric widens to 2 gets the highlight colour; the two conditions
        // have to stay in step.
        if ((header->orientation == Qt::Horizontal && edge == EdgeBottom)
            || (header->orientation == Qt::Vertical && edge == EdgeRight))
            return kHighlightEdge;
    }
    return kBorderLine;
}

void HeaderViewStyle::drawHeaderSection(const QStyleOption *option, QPainter *painter,
                                        const QWidget *widget) const
{
    const QStyleOptionHeader *header = headerOption(option);
    if (!header || !painter)
        return;
    const bool lit = isHighlighted(option);
    const QPalette::ColorRole role = lit ? QPalette::Highlight : QPalette::Window;
    QBrush brush(lit ? kHighlightBackground : kNormalBackground);
    // A brush set explicitly in the option's palette wins over the built-in colour.
    if (option->palette.isBrushSet(option->palette.currentColorGroup(), role))
        brush = option->palette.brush(role);
    painter->fillRect(option->rect, brush);

    // Asking through proxy() lets a style wrapped around this one change the widths.
    const int packed = proxy()->pixelMetric(PM_HeaderBorderWidths, option, widget);
    const int lw = unpackWidth(packed, 0), tw = unpackWidth(packed, 1);
    const int rw = unpackWidth(packed, 2), bw = unpackWidth(packed, 3);
    const QRect r = option->rect;
    auto edgeRect = [&](int edge) {
        switch (edge) {
        // QRect::right() is the last pixel inside the rectangle, hence the + 1: with right() at 99
        // and a width of 2 the strip starts at 98 and covers 98 and 99.
        case EdgeRight: return QRect(r.right() - rw + 1, r.top(), rw, r.height());
        case EdgeBottom: return QRect(r.left(), r.bottom() - bw + 1, r.width(), bw);
        case EdgeLeft: return QRect(r.left(), r.top(), lw, r.height());
        default: return QRect(r.left(), r.top(), r.width(), tw);
        }
    };
    const bool horizontal = header->orientation == Qt::Horizontal;
    // The edge painted last wins the shared corner. In a horizontal header the grey right line
    // therefore runs over the end of the highlighted bottom line; in a vertical header the bottom
    // line runs over the right one.
    const int order[4] = {EdgeTop, EdgeLeft, horizontal ? EdgeBottom : EdgeRight,
                          horizontal ? EdgeRight : EdgeBottom};
    for (int edge : order) {
        if (!hasHeaderBorder(option, edge))
            continue;
        const QRect rect = edgeRect(edge);
        const QColor colour = headerBorderColor(false, edge, option);
        // An edge of width 0 gives an invalid rectangle and is skipped.
        if (rect.isValid() && colour.isValid())
            painter->fillRect(rect, colour);
    }
}

QPixmap HeaderViewStyle::iconPixmap(const QStyleOptionHeader *header, const QWidget *widget) const
{
    const int size = proxy()->pixelMetric(PM_SmallIconSize, header, widget);
    const QIcon::Mode mode = (header->state & State_Enabled) ? QIcon::Normal : QIcon::Disabled;
    return header->icon.pixmap(QSize(size, size), mode);
}

void HeaderViewStyle::drawHeaderLabel(const QStyleOption *option, QPainter *painter,
                                      const QWidget *widget) const
{
    const QStyleOptionHeader *header = headerOption(option);
    if (!header || !painter)
        return;
    if (!header->icon.isNull())
        painter->drawPixmap(subElementRect(SE_HeaderIconRect, option, widget),
                            iconPixmap(header, widget));
    if (isHighlighted(option)) {
        QFont font = painter->font();
        font.setBold(true);
        painter->setFont(font);
    }
    proxy()->drawItemText(painter, subElementRect(SE_HeaderLabel, option, widget),
                          int(header->textAlignment), header->palette,
                          header->state & State_Enabled, header->text, QPalette::ButtonText);
}

QRect HeaderViewStyle::subElementRect(SubElement element, const QStyleOption *option,
                                      const QWidget *widget) const
{
    const QStyleOptionHeader *header = headerOption(option);
    if (element == SE_HeaderIconRect) {
        if (!header || header->icon.isNull())
            return QRect();
        const QPixmap pixmap = iconPixmap(header, widget);
        // Converts device pixels to logical ones: a 32 pixel pixmap at ratio 2 takes up 16.
        const QSize size = pixmap.size() / pixmap.devicePixelRatio();
        QRect rect = alignedRect(header->direction, header->iconAlignment, size, header->rect);
        // alignedRect mirrors the alignment for right-to-left layouts, so the shifts below need
        // the mirrored value too.
        const Qt::Alignment visual = visualAlignment(header->direction, header->iconAlignment);
        // Moves the icon 2 pixels in from the bottom or right edge, the width of a highlighted
        // line.
        if (visual & Qt::AlignBottom)
            rect.translate(0, -2);
        if (visual & Qt::AlignRight)
            rect.translate(-2, 0);
        // Crops the rectangle of an icon that is larger than the section.
        return rect & header->rect;
    }
    if (element == SE_HeaderLabel && header) {
        QRect rect = header->rect;
        if (!header->icon.isNull()) {
            const QRect icon = subElementRect(SE_HeaderIconRect, option, widget);
            if (icon.isValid()) {
                const Qt::Alignment visual = visualAlignment(header->direction, header->iconAlignment);
                // The caption gives up the icon's width plus a gap of 2: a 16 pixel icon at the
                // left of a section starting at 0 moves the text to 18. A horizontally centred
                // icon takes no room from it.
                if (visual & Qt::AlignLeft)
                    rect.setLeft(rect.left() + icon.width() + 2);
                else if (visual & Qt::AlignRight)
                    rect.setRight(rect.right() - icon.width() - 2);
            }
        }
        return rect;
    }
    if (element == SE_HeaderArrow && header && header->orientation == Qt::Horizontal) {
        // Without the multi-header's marker field the placement applies to
        // every horizontal header section.
        QRect rect = QProxyStyle::subElementRect(element, option, widget);
        const int textWidth = header->fontMetrics.horizontalAdvance(header->text);
        // The arrow is moved only if it fits beside the caption. A 60 pixel text in a section 100
        // wide and 28 high gives 7 + 60 + 22 = 89, so the arrow moves 40 right and 12 down; from
        // 71 pixels of text on it stays where the base style puts it.
        if (kArrowWidth + textWidth + 22 < header->rect.width())
            rect.translate(textWidth / 2 + 10, (header->rect.height() - 4) / 2);
        return rect;
    }
    return QProxyStyle::subElementRect(element, option, widget);
}
