/*
 * Gives section rectangles for widgets laid over the header and tells whether a column holds the
 * view's current cell, which it reads through the parent view's selection model.
 */
#include "KorvanHeaderView.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>

KorvanHeaderView::KorvanHeaderView(Qt::Orientation orientation, QWidget *parent) : QHeaderView(orientation, parent)
{
    setSectionsClickable(true);
}

QRect KorvanHeaderView::SectionRect(int logicalIndex) const
{
    if (logicalIndex < 0 || logicalIndex >= count() || isSectionHidden(logicalIndex))
        return QRect();
    if (orientation() == Qt::Horizontal)
        return QRect(sectionViewportPosition(logicalIndex), 0, sectionSize(logicalIndex), height());
    return QRect(0, sectionViewportPosition(logicalIndex), width(), sectionSize(logicalIndex));
}

bool KorvanHeaderView::columnSelected(int logicalIndex) const
{
    if (!m_boldSelected)
        return false;
    // The header has to sit directly under its item view; with another parent no column counts as
    // selected.
    auto *view = qobject_cast<QAbstractItemView *>(parentWidget());
    const QItemSelectionModel *sel = view ? view->selectionModel() : nullptr;
    if (!sel)
        return false;
    const QModelIndex cur = sel->currentIndex();
    return cur.isValid() && cur.column() == logicalIndex;
}
