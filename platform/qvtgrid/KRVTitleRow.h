/*
 * Holds the captions, merge ids and looks of the title cells. A row owns its cells and changes
 * their number through setCellCount, while cells() lends out pointers and gives null outside the
 * range.
 */
#pragma once
// Title rows of the grid header. Cells of one row or of adjacent rows that
// share a merge id (>= 0) are drawn as one cell.
#include <QColor>
#include <QString>
#include <memory>
#include <vector>

class KRVTitleCell
{
public:
    QString caption() const { return m_caption; }
    void setCaption(const QString &c) { m_caption = c; }
    int mergeId() const { return m_mergeId; }
    void setMergeId(int id) { m_mergeId = id; }
    QColor backColor() const { return m_backColor; }
    void setBackColor(const QColor &c) { m_backColor = c; }
    QColor fontColor() const { return m_fontColor; }
    void setFontColor(const QColor &c) { m_fontColor = c; }
    int fontStyle() const { return m_fontStyle; }
    void setFontStyle(int s) { m_fontStyle = s; }
    int fontSize() const { return m_fontSize; }
    void setFontSize(int s) { m_fontSize = s; }

private:
    QString m_caption;
    // Negative, so a new cell shares no merge id and stands alone.
    int m_mergeId = -1;
    QColor m_backColor;
    QColor m_fontColor;
    int m_fontStyle = 0;
    int m_fontSize = 0;
};

class KRVTitleRow
{
public:
    int rowHeight() const { return m_height; }
    void setRowHeight(int h) { m_height = h; }
    int cellCount() const { return int(m_cells.size()); }
    KRVTitleCell *cells(int index) const
    {
        return index >= 0 && index < cellCount() ? m_cells[size_t(index)].get() : nullptr;
    }
    void setCellCount(int n)
    {
        n = n < 0 ? 0 : n;
        // Cells go from the end: shrinking 5 to 3 deletes cells 3 and 4 and ends pointers to them.
        // The others keep their addresses, even when the vector grows, as each is allocated
        // separately.
        while (cellCount() > n)
            m_cells.pop_back();
        while (cellCount() < n)
            m_cells.push_back(std::make_unique<KRVTitleCell>());
    }

private:
    int m_height = 20;
    std::vector<std::unique_ptr<KRVTitleCell>> m_cells;
};
