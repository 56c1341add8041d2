/*
 * Gives the floor column of "schedule" rows an ellipsis button and passes its click on as
 * signalEllipsisButtonClicked; other cells keep the default delegate's behaviour.
 */
#include "ScheduleFloorDelegate.h"

#include <KRVAbstractButtonEdit.h>
#include <QLineEdit>
#include <QVTCustomRowNode.h>
#include <QVTGridTypes.h>
#include <QVTTable.h>

ScheduleFloorDelegate::ScheduleFloorDelegate(QObject *parent) : QVTDefaultItemDelegate(parent) {}

int ScheduleFloorDelegate::editStyle(QVTCustomRowNode *node, int column, bool readOnly) const
{
    if (column == kFloorColumn && node && !node->record().isNull()
        && node->record().table().name().compare(QLatin1String("schedule"), Qt::CaseInsensitive) == 0)
        return esEllipsisButton;
    return QVTDefaultItemDelegate::editStyle(node, column, readOnly);
}

void ScheduleFloorDelegate::initEllipsisButtonEdit(KRVAbstractButtonEdit *edit, const QModelIndex &index) const
{
    // The index counts the grid's fixed columns as well, so they are subtracted first: with one
    // fixed column, index column 2 is data column 1.
    if (!edit || index.column() - fixedColumns(index) != kFloorColumn) {
        QVTDefaultItemDelegate::initEllipsisButtonEdit(edit, index);
        return;
    }
    edit->setIndex(index);
    // The text is written by the floor dialog only.
    edit->lineEdit()->setReadOnly(true);
    // With UniqueConnection an editor that is initialised twice still reports one click once.
    connect(edit, &KRVAbstractButtonEdit::ellipsisButtonClicked, this,
            &ScheduleFloorDelegate::signalEllipsisButtonClicked, Qt::UniqueConnection);
}
