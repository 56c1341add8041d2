/*
 * Gives column 1 of a grid an editor with a button and passes the button's click on as the
 * delegate's own signal; the other columns get no editor.
 */
#include "BarQueryDelegate.h"

#include <KRVAbstractButtonEdit.h>
#include <QVTGridTypes.h>

#include <QLineEdit>

BarQueryDelegate::BarQueryDelegate(QObject *parent) : KorvanDefaultItemDelegate(parent) {}

int BarQueryDelegate::editStyle(const QModelIndex &index) const
{
    return index.column() == 1 ? esEllipsisButton : esNone;
}

void BarQueryDelegate::initEllipsisButtonEdit(KRVAbstractButtonEdit *edit, const QModelIndex &) const
{
    // Typing changes nothing: only the button edits the row.
    edit->lineEdit()->setReadOnly(true);
    connect(edit, &KRVAbstractButtonEdit::ellipsisButtonClicked, this, &BarQueryDelegate::signalEllipsisButtonClicked);
}
