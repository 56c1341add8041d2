#pragma once
// Cell texts laid out once and kept: a cell painted again with the same
// text, font, text rectangle size, alignment, direction and elide mode
// draws the kept glyphs instead of shaping its text anew. The layout is the
// style's item view text: lines broken only at line separators, the lines
// that do not fit the width and the last line shown elided, the lines
// aligned in the rectangle.
#include <QCache>
#include <QFont>
#include <QGlyphRun>
#include <QPointF>
#include <QString>
#include <QList>

class QPainter;
class QRect;
class QStyleOptionViewItem;

namespace qvtgrid {

class CellTextCache
{
public:
    explicit CellTextCache(int capacity = 4096) : m_cache(capacity) {}

    struct Text {
        QList<QGlyphRun> runs;
        QPointF origin; // of the runs, from the text rectangle's top left
    };
    // The option's text laid out like the style's item view text in rect
    // (the style's text rectangle of the item, less margin on either side).
    const Text *find(const QStyleOptionViewItem &option, const QRect &rect, int margin);
    // Draws a found text with the painter's pen.
    static void draw(QPainter *painter, const Text &text, const QRect &rect, int margin);
    void clear() { m_cache.clear(); }
    int count() const { return m_cache.count(); }

private:
    struct Key {
        QString text;
        QFont font;
        int width;
        int height;
        int flags; // alignment, direction and elide mode
        bool operator==(const Key &o) const
        {
            return width == o.width && height == o.height && flags == o.flags && text == o.text && font == o.font;
        }
    };
    friend uint qHash(const Key &k, uint seed)
    {
        return qHash(k.text, seed) ^ uint(k.width * 31 + k.height * 1009 + k.flags) ^ qHash(k.font, seed);
    }

    QCache<Key, Text> m_cache;
};

} // namespace qvtgrid
