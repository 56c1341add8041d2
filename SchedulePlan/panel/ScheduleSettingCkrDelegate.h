#pragma once
// Delegate of the task grid: one column gets the edit style 12 (the colour
// editor); presses of "..." editors are reported.
#include <QVTDefaultItemDelegate.h>

namespace Sim4DModule {

class ScheduleSettingCkrDelegate : public QVTDefaultItemDelegate
{
    Q_OBJECT
public:
    explicit ScheduleSettingCkrDelegate(QObject *parent = nullptr);
    ~ScheduleSettingCkrDelegate() override;

    using QVTDefaultItemDelegate::editStyle;
    int editStyle(QVTCustomRowNode *node, int column, bool readOnly) const override;
    void initEllipsisButtonEdit(KRVAbstractButtonEdit *edit, const QModelIndex &index) const override;

    // The data column edited with the button; -1 for none.
    int m_column = -1;

signals:
    void buttonClicked();
};

} // namespace Sim4DModule
