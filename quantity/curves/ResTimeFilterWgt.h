#pragma once
// The time filter of the resource curve: the fund curve's dialog (start
// and end date, start not after end).
#include "TimeFilterWgt.h"

class ResTimeFilterWgt : public TimeFilterWgt
{
    Q_OBJECT
public:
    ResTimeFilterWgt(const QDate &start, const QDate &end, QWidget *parent = nullptr);
};
