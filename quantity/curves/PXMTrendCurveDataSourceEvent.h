#pragma once
// Shown and stored form of the curve grid's colour cells: a curve row
// shows its stored colour (opaque), a member row nothing; an edited colour
// is stored with alpha 0.
#include <QVTGridEvents.h>

class PXMTrendCurveDataSourceEvent : public QVTQueryCellValueEvent, public QVTQueryEditHideEvent
{
public:
    void onQueryCellValue(QVTCustomRowNode *node, int column, const QVTField &field, const QVTRecord &record, int role,
                          QVariant &value) override;
    void onQueryEditHide(QVTCustomRowNode *node, int column, const QVTField &field, const QVTRecord &record,
                         QVariant &value) override;
};
