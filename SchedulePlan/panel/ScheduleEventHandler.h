#pragma once
// Cell pictures, colours and tool tips of the task grid, and the stored
// integer of an edited task colour.
#include <QVTGridEvents.h>

namespace Sim4DModule {

class ScheduleEventHandler : public QVTQueryCellValueEvent, public QVTQueryCellAttributeEvent, public QVTQueryEditHideEvent
{
public:
    ScheduleEventHandler() = default;
    ~ScheduleEventHandler() override;

    void onQueryCellValue(QVTCustomRowNode *node, int column, const QVTField &field, const QVTRecord &record, int role,
                          QVariant &value) override;
    void onQueryCellAttribute(QVTCustomRowNode *node, int column, const QVTField &field, const QVTRecord &record,
                              int role, QVariant &value) override;
    void onQueryEditHide(QVTCustomRowNode *node, int column, const QVTField &field, const QVTRecord &record,
                         QVariant &value) override;
};

} // namespace Sim4DModule
