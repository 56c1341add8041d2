#pragma once
// Delegate of the copy dialog's task grid: the floor cell of a task row
// is edited only through the floor dialog, opened from its "..." button.
#include <QVTDefaultItemDelegate.h>

class ScheduleFloorDelegate : public QVTDefaultItemDelegate
{
    Q_OBJECT
public:
    explicit ScheduleFloorDelegate(QObject *parent = nullptr);

    using QVTDefaultItemDelegate::editStyle;
    int editStyle(QVTCustomRowNode *node, int column, bool readOnly) const override;
    void initEllipsisButtonEdit(KRVAbstractButtonEdit *edit, const QModelIndex &index) const override;

    // The data column of the floors.
    static constexpr int kFloorColumn = 1;

signals:
    void signalEllipsisButtonClicked(const QModelIndex &index);
};
