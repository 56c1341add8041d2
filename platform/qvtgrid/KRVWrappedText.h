#pragma once
// Cell text wrapped to a width: at word boundaries where it can, anywhere
// inside longer words (field lists, paths). Measuring and painting share
// one layout so a row is exactly as tall as its painted text.
#include <Qt>

class QFont;
class QPainter;
class QRect;
class QString;

namespace qvtgrid {

// Space between a wrapped text and its cell border.
constexpr int kWrapMarginH = 3;
constexpr int kWrapMarginV = 1;

struct WrappedTextSize {
    int lines = 0;
    int height = 0;
};

WrappedTextSize wrappedTextSize(const QString &text, const QFont &font, int width);
// Draws with the painter's pen, clipped to the rectangle.
void drawWrappedText(QPainter *painter, const QRect &rect, const QString &text, const QFont &font, Qt::Alignment alignment);

} // namespace qvtgrid
