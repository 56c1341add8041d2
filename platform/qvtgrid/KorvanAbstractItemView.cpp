/*
 * Gives a tree view the grids' selection and editing defaults and keeps three hint switches.
 */
#include "KorvanAbstractItemView.h"

#include <QItemSelectionModel>

KorvanAbstractItemView::KorvanAbstractItemView(QWidget *parent) : QTreeView(parent)
{
    // With uniform heights the tree view applies one measured height throughout, so rows of
    // differing height need this off.
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
}

void KorvanAbstractItemView::setIsShowHint(bool cells, bool headers, bool clipped)
{
    m_hintCells = cells;
    m_hintHeaders = headers;
    m_hintClipped = clipped;
}

void KorvanAbstractItemView::clearCurrentIndex()
{
    if (selectionModel())
        selectionModel()->clearCurrentIndex();
}
