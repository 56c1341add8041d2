/*
 * Delegate whose editor is the stock one, capped at MaxNameLength when it is a line edit; other
 * editor kinds pass through unchanged.
 */
#include "AnimationNameLineEdit.h"

#include <QLineEdit>

QWidget *AnimationNameLineEdit::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                             const QModelIndex &index) const
{
    QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        line->setMaxLength(MaxNameLength);
    return editor;
}
