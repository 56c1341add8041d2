/*
 * Passes double clicks and selection changes of the table on as signals.
 */
#include "XNoModelBillView.h"

#include <QMouseEvent>

XNoModelBillView::XNoModelBillView(QWidget *parent) : QVTTableView(parent) {}

XNoModelBillView::~XNoModelBillView() = default;

void XNoModelBillView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Looked up at x 0, so a click right of the last column still finds its row; below the last
    // row it gives -1.
    emit sigMouseDoubleClicked(indexAt(QPoint(0, event->pos().y())).row());
}

void XNoModelBillView::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    QVTTableView::selectionChanged(selected, deselected);
    emit sigSelectionChanged(selected, deselected);
}
