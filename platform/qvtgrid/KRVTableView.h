#pragma once
// Grid view: look of selections and grid lines, copy with a guard, the
// frozen leading columns (kept in view while scrolling sideways) and the
// information frame shown while a column is resized.
#include "KorvanAbstractItemView.h"
#include "XInfoFrame.h"
#include "XToolTipFrame.h"

#include <QColor>
#include <QPointer>
#include <QVector>

class KorvanHeaderView;



class KRVTableView : public KorvanAbstractItemView
{
    Q_OBJECT
public:
    explicit KRVTableView(QWidget *parent = nullptr);
    ~KRVTableView() override;

    KorvanHeaderView *horizontalHeader() const;
    // Takes ownership.
    void setHorizontalHeader(KorvanHeaderView *header);

    void setSelectedBoundLineColor(const QColor &c) { m_boundColor = c; viewport()->update(); }
    QColor selectedBoundLineColor() const { return m_boundColor; }
    void setNoFocusSelectedBoundLineColor(const QColor &c) { m_noFocusBoundColor = c; viewport()->update(); }
    QColor noFocusSelectedBoundLineColor() const { return m_noFocusBoundColor; }
    void setSelectedCellBackgroundColor(const QColor &c) { m_selBack = c; viewport()->update(); }
    QColor selectedCellBackgroundColor() const { return m_selBack; }
    void setSelectBorderWidthWithFillHandle(int w) { m_fillHandleWidth = w; }
    int selectBorderWidthWithFillHandle() const { return m_fillHandleWidth; }
    void setSelectedBoundLineWidth(int w) { m_boundWidth = w; viewport()->update(); }
    int selectedBoundLineWidth() const { return m_boundWidth; }
    void setGridLineColor(const QColor &c) { m_gridColor = c; viewport()->update(); }
    QColor gridLineColor() const { return m_gridColor; }
    void setGridLineWidth(int w) { m_gridWidth = w; viewport()->update(); }
    int gridLineWidth() const { return m_gridWidth; }
    // 0 no range filling; other values allow dragging a value over a range.
    void setRangeFillingStyle(int style) { m_rangeFilling = style; }
    int rangeFillingStyle() const { return m_rangeFilling; }

    bool allowCopy() const { return m_allowCopy; }
    void setAllowCopy(bool on) { m_allowCopy = on; }
    // Text of the selected rows' shown columns, tab-separated.
    QString selectionText() const;

    // Leading columns that stay in view while scrolling sideways.
    void setFixedColumnCount(int n);
    int fixedColumnCount() const { return m_fixedCols; }
    QTreeView *frozenView() const { return m_frozen; }

    // Columns whose text wraps to the column width; a row grows to fit its
    // tallest wrapped cell, in the frozen part too. Without such columns
    // the grid keeps one row height.
    void setWrapColumns(const QVector<int> &columns);
    const QVector<int> &wrapColumns() const { return m_wrapCols; }
    bool isWrapColumn(int column) const { return m_wrapCols.contains(column); }
    // Rows are measured again as they are shown (no-op without wrap columns).
    void invalidateRowHeights();
    // True while the grid or its frozen part measures a column's width
    // (double-click on a section border, fitting a column to its contents).
    bool measuresColumnWidths() const { return m_measuringWidths > 0; }
    int sizeHintForColumn(int column) const override;
    // The frame showing the hovered cell's hint (null until first shown).
    XToolTipFrame *toolTipFrame() const { return m_tip; }

    void setModel(QAbstractItemModel *model) override;
    void setSelectionModel(QItemSelectionModel *selectionModel) override;
    using KorvanAbstractItemView::edit;

public slots:
    void commitDataAndCloseEditor();
    void forceCloseEditor();

signals:
    void copied(const QString &text);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QVector<int> &roles) override;
    // Shows the width of the section being resized.
    virtual void showSectionResizingInfoFrame(int logicalIndex, int oldSize, int newSize);
    void updateFrozen();
    // While the frozen part is hidden it does not fold along with a reset
    // (unfolding a large tree twice costs): true then, and it takes the
    // grid's folding when it is shown.
    bool deferFrozenFolding();
    bool viewportEvent(QEvent *event) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    // The open editor, null when none.
    QWidget *openEditor() const;

private:
    void foldFrozenLikeTheGrid();

    QPersistentModelIndex m_editing;
    QColor m_boundColor;
    QColor m_noFocusBoundColor;
    QColor m_selBack;
    QColor m_gridColor;
    int m_gridWidth = 1;
    int m_fillHandleWidth = 2;
    int m_boundWidth = 1;
    int m_rangeFilling = 0;
    bool m_allowCopy = true;
    int m_fixedCols = 0;
    QVector<int> m_wrapCols;
    QPointer<QTreeView> m_frozen;
    QPointer<XInfoFrame> m_info;
    QPointer<XToolTipFrame> m_tip;
    bool m_syncing = false;
    bool m_frozenFoldPending = false;
    mutable int m_measuringWidths = 0;
    friend class ColumnWidthMeasure;
};

// Marks the grid as measuring column widths while it lives.
class ColumnWidthMeasure
{
public:
    explicit ColumnWidthMeasure(const KRVTableView *grid) : m_grid(grid) { ++m_grid->m_measuringWidths; }
    ~ColumnWidthMeasure() { --m_grid->m_measuringWidths; }
    ColumnWidthMeasure(const ColumnWidthMeasure &) = delete;
    ColumnWidthMeasure &operator=(const ColumnWidthMeasure &) = delete;

private:
    const KRVTableView *m_grid;
};
