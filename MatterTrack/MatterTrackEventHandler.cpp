/*
 * Converts one field between its stored form and the shown one: FinishColor::stored takes the
 * edited value back, FinishColor::display produces the cell's value. Other fields pass through
 * unchanged.
 */
#include "MatterTrackEventHandler.h"

#include "FinishColor.h"

namespace {

bool isFinishColor(const QVTField &field)
{
    // The null test comes first so that name() is not asked of a null field.
    return !field.isNull() && field.name() == QLatin1String("finish_color");
}

} // namespace

void MatterTrackEventHandler::onQueryEditHide(QVTCustomRowNode *, int, const QVTField &field, const QVTRecord &,
                                              QVariant &value)
{
    if (isFinishColor(field))
        value = FinishColor::stored(value);
}

void MatterTrackEventHandler::onQueryCellValue(QVTCustomRowNode *node, int, const QVTField &field, const QVTRecord &,
                                               int role, QVariant &value)
{
    // The decoration role is left alone: the colour cell paints its swatch once.
    if (!node || role != Qt::DisplayRole || !isFinishColor(field))
        return;
    // Built from the field itself; whatever value held before is replaced.
    value = FinishColor::display(field.asVariant());
}
