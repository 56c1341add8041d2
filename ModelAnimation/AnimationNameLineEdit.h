#pragma once
#include <QStyledItemDelegate>

// Editor of the names in the combined-action list: at most 20 characters.
class AnimationNameLineEdit : public QStyledItemDelegate
{
    Q_OBJECT
public:
    enum { MaxNameLength = 20 };

    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
};
