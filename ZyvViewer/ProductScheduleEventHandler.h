#pragma once
// Puts the warning picture into the warning column of schedule rows whose
// task started later than planned.
#include <QVTGridEvents.h>
#include <memory>

class QVTExpression;

class ProductScheduleEventHandler : public QVTQueryCellValueEvent
{
public:
    explicit ProductScheduleEventHandler(int warningColumn);
    ~ProductScheduleEventHandler() override;

    void onQueryCellValue(QVTCustomRowNode *node, int column, const QVTField &field, const QVTRecord &record,
                          int role, QVariant &value) override;

    int warningColumn() const { return m_warningColumn; }
    static QString warningPicture();

private:
    int m_warningColumn;
};
