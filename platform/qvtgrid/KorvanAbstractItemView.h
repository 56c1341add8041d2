#pragma once
// Base of the grid views: a tree view with the grids' selection options.
#include <QTreeView>

class KorvanAbstractItemView : public QTreeView
{
    Q_OBJECT
public:
    explicit KorvanAbstractItemView(QWidget *parent = nullptr);

    // Whether a click on a header section may select a whole column.
    bool allowSelectCol() const { return m_allowSelectCol; }
    void setAllowSelectCol(bool on) { m_allowSelectCol = on; }
    // Cell hints: tool tips of cells, of headers and of clipped text.
    void setIsShowHint(bool cells, bool headers = true, bool clipped = true);
    bool isShowHint() const { return m_hintCells; }
    void setIsCustomStyle(bool on) { m_customStyle = on; viewport()->update(); }
    bool isCustomStyle() const { return m_customStyle; }
    void setShowCurCellBackgroundColor(bool on) { m_showCurBack = on; viewport()->update(); }
    bool showCurCellBackgroundColor() const { return m_showCurBack; }
    void clearCurrentIndex();

protected:
    bool m_allowSelectCol = true;
    bool m_hintCells = true;
    bool m_hintHeaders = true;
    bool m_hintClipped = true;
    bool m_customStyle = false;
    bool m_showCurBack = false;
};
