#pragma once
// The colour grid's cell events: a procedure's stored "finish_color" is
// shown as a colour, and an edited colour goes back as its 0xRRGGBB (empty
// for black or no colour).
#include <QVTGridEvents.h>

class MatterTrackEventHandler : public QVTQueryEditHideEvent, public QVTQueryCellValueEvent
{
public:
    ~MatterTrackEventHandler() override = default;

    void onQueryEditHide(QVTCustomRowNode *node, int column, const QVTField &field, const QVTRecord &record,
                         QVariant &value) override;
    void onQueryCellValue(QVTCustomRowNode *node, int column, const QVTField &field, const QVTRecord &record,
                          int role, QVariant &value) override;
};
