#pragma once
// Grid of the bill widget and its dialog: a double click reports the row
// instead of opening an editor; selection changes are signalled.
#include <QItemSelection>
#include <QVTTableView.h>

class XNoModelBillView : public QVTTableView
{
    Q_OBJECT
public:
    explicit XNoModelBillView(QWidget *parent = nullptr);
    ~XNoModelBillView() override;

signals:
    void sigMouseDoubleClicked(int row);
    void sigSelectionChanged(const QItemSelection &selected, const QItemSelection &deselected);

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;
};
