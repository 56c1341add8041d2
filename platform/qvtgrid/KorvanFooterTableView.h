#pragma once
// Grid view with footer rows of totals below the rows.
#include "KorvanFilterTableView.h"

class KorvanFooterTableView : public KorvanFilterTableView
{
    Q_OBJECT
public:
    explicit KorvanFooterTableView(QWidget *parent = nullptr);

    void setTotalRowCount(int n);
    int totalRowCount() const { return m_totalRows; }
    void setTotalRowHeight(int h) { m_totalHeight = h; updateGeometries(); }
    int totalRowHeight() const { return m_totalHeight; }
    // Text of a footer cell; the grid view answers from its layout.
    virtual QString footerText(int row, int column) const;
    QWidget *footer() const { return m_footer; }
    // Widens the shown columns whose footer text is wider than the column
    // in the footer's font; never narrows one.
    void fitColumnsToFooter();

protected:
    void updateGeometries() override;

private:
    QWidget *m_footer = nullptr;
    int m_totalRows = 0;
    int m_totalHeight = 20;
};
