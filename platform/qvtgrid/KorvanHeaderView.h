#pragma once
// Horizontal header of the grids: section rectangles for widgets laid over
// sections, bold captions of selected columns.
#include <QColor>
#include <QHeaderView>

class KorvanHeaderView : public QHeaderView
{
    Q_OBJECT
public:
    explicit KorvanHeaderView(Qt::Orientation orientation, QWidget *parent = nullptr);

    // The section's rectangle in header coordinates (empty when hidden).
    QRect SectionRect(int logicalIndex) const;
    QRect sectionRect(int logicalIndex) const { return SectionRect(logicalIndex); }

    bool boldWithSelected() const { return m_boldSelected; }
    void setBoldWithSelected(bool on) { m_boldSelected = on; }
    QColor headerBackgroundColor() const { return m_back; }
    void setHeaderBackgroundColor(const QColor &c) { m_back = c; viewport()->update(); }
    QColor headerTextColor() const { return m_text; }
    void setHeaderTextColor(const QColor &c) { m_text = c; viewport()->update(); }
    QColor headerLineColor() const { return m_line; }
    void setHeaderLineColor(const QColor &c) { m_line = c; viewport()->update(); }

protected:
    // Whether any cell of the column is selected (bold caption).
    bool columnSelected(int logicalIndex) const;

private:
    bool m_boldSelected = false;
    QColor m_back;
    QColor m_text;
    QColor m_line;
};
