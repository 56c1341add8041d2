#include "ScheduleSettingCkrDelegate.h"

#include <KRVAbstractButtonEdit.h>
#include <QVTGridTypes.h>

namespace Sim4DModule {

ScheduleSettingCkrDelegate::ScheduleSettingCkrDelegate(QObject *parent) : QVTDefaultItemDelegate(parent) {}

ScheduleSettingCkrDelegate::~ScheduleSettingCkrDelegate() = default;

int ScheduleSettingCkrDelegate::editStyle(QVTCustomRowNode *node, int column, bool readOnly) const
{
    // Style 12 is the grid's colour editor (a button that opens the colour
    // dialog); the column is edited with it even where the layout makes it
    // read-only.
    if (column == m_column && m_column >= 0)
        return esColor;
    return QVTDefaultItemDelegate::editStyle(node, column, readOnly);
}

void ScheduleSettingCkrDelegate::initEllipsisButtonEdit(KRVAbstractButtonEdit *edit, const QModelIndex &index) const
{
    QVTDefaultItemDelegate::initEllipsisButtonEdit(edit, index);
    if (edit)
        connect(edit, &KRVAbstractButtonEdit::ellipsisButtonClicked, this, &ScheduleSettingCkrDelegate::buttonClicked);
}

} // namespace Sim4DModule
