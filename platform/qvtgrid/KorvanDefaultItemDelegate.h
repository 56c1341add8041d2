#pragma once
// Cell delegate of the grids: an editor per edit style (XEditStyle), check
// boxes and colour swatches painted in the cell, row heights from the layout,
// text of the view's wrap columns wrapped and the row grown to fit it.
// Within a grid, sizes asked outside the grid's column-width measuring
// (row-height probes) carry only the height when the layout gives one.
#include "KRVCellText.h"
#include "QVTGridTypes.h"

#include <QStyledItemDelegate>

class QComboBox;
class KRVAbstractButtonEdit;
class XToolTipFrame;
class QVTDataSource;
class KRVTableView;

class KorvanDefaultItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit KorvanDefaultItemDelegate(QObject *parent = nullptr);

    // Editor kind of a cell; esNone gives no editor.
    virtual int editStyle(const QModelIndex &index) const;
    // Fill hooks, run when an editor is made. The default combo box lists
    // the edit field's enumeration captions with their codes as item data.
    virtual void initComboBox(QComboBox *combo, const QModelIndex &index) const;
    virtual void initEllipsisButtonEdit(KRVAbstractButtonEdit *edit, const QModelIndex &index) const;
    virtual void initToolTip(XToolTipFrame *frame);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

signals:
    void ellipsisButtonClicked(const QModelIndex &index);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
    static QVTDataSource *dataSourceOf(const QModelIndex &index);
    // Height the row needs for its wrapped cells; 0 when each fits one line.
    int wrappedRowHeight(const KRVTableView &view, const QStyleOptionViewItem &option, const QModelIndex &index) const;
    void paintWrapped(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;

private:
    // The style's item view cell with its text drawn from the kept layouts.
    void paintText(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;

    mutable qvtgrid::CellTextCache m_texts;
    // The row a row-height probe asked last: its cells come in visual
    // order, so a cell after the last one asked belongs to the same probe.
    struct RowProbe {
        const QWidget *widget = nullptr;
        const void *node = nullptr;
        int row = -1;
        int lastVisual = -1;
        int height = 0;
    };
    mutable RowProbe m_probe;
};
