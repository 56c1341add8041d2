#pragma once
// One-line cell texts laid out once and kept: a cell painted again with the
// same text, font, width and alignment draws the kept glyphs instead of
// shaping its text anew. Texts that do not fit on one line are left to the
// style (it elides or wraps them).
#include <QCache>
#include <QFont>
#include <QGlyphRun>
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
        int height = 0;
        bool fits = false;
    };
    // The option's text laid out like the style's item view text in rect
    // (the style's text rectangle of the item, less margin on either side);
    // null when it needs more than one unelided line.
    const Text *find(const QStyleOptionViewItem &option, const QRect &rect, int margin);
    // Draws a found text with the painter's pen.
    static void draw(QPainter *painter, const Text &text, const QStyleOptionViewItem &option, const QRect &rect, int margin);
    void clear() { m_cache.clear(); }

private:
    struct Key {
        QString text;
        QFont font;
        int width;
        int alignment;
        bool operator==(const Key &o) const
        {
            return width == o.width && alignment == o.alignment && text == o.text && font == o.font;
        }
    };
    friend uint qHash(const Key &k, uint seed) { return qHash(k.text, seed) ^ uint(k.width * 31 + k.alignment) ^ qHash(k.font, seed); }

    QCache<Key, Text> m_cache;
};

} // namespace qvtgrid
