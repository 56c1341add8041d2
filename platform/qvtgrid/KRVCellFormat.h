#pragma once
// Look of the cells of one column: alignment, font style and colours.
#include <QColor>
#include <Qt>

class KRVCellFormat
{
public:
    // 0 left, 1 centre, 2 right, 3 centre; -1 automatic (numbers right).
    int horzAlignment() const { return m_horz; }
    void setHorzAlignment(int value) { m_horz = value; }
    // Bit 1 bold, bit 2 italic.
    int fontStyle() const { return m_fontStyle; }
    void setFontStyle(int style) { m_fontStyle = style; }
    QColor fontColor() const { return m_fontColor; }
    void setFontColor(const QColor &c) { m_fontColor = c; }
    QColor backColor() const { return m_backColor; }
    void setBackColor(const QColor &c) { m_backColor = c; }

    Qt::Alignment alignment(bool number) const { return alignmentOf(m_horz, number); }
    static Qt::Alignment alignmentOf(int horz, bool number)
    {
        switch (horz) {
        case 0: return Qt::AlignLeft | Qt::AlignVCenter;
        case 1:
        case 3: return Qt::AlignCenter;
        case 2: return Qt::AlignRight | Qt::AlignVCenter;
        default: return (number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
        }
    }

private:
    int m_horz = -1;
    int m_fontStyle = 0;
    QColor m_fontColor;
    QColor m_backColor;
};
