/*
 * Passes both dates and the parent unchanged to the base dialog.
 */
#include "ResTimeFilterWgt.h"

ResTimeFilterWgt::ResTimeFilterWgt(const QDate &start, const QDate &end, QWidget *parent)
    : TimeFilterWgt(start, end, parent)
{
}
