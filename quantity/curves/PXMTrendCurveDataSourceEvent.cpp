/*
 * Converts colour values between the curve grid and its records, and leaves other fields as they
 * are. One callback supplies the value to show, the other changes the value that comes out of an
 * edit.
 */
#include "PXMTrendCurveDataSourceEvent.h"

#include "ResourceChoices.h"

#include <QColor>
#include <QVTField.h>

namespace {

bool colourField(const QVTField &field)
{
    if (field.isNull())
        return false;
    const QString name = field.fieldName();
    return name == QLatin1String("Color") || name == QLatin1String("ColorRealTime");
}

} // namespace

void PXMTrendCurveDataSourceEvent::onQueryCellValue(QVTCustomRowNode *, int, const QVTField &field,
                                                    const QVTRecord &record, int, QVariant &value)
{
    if (!colourField(field) || record.isNull())
        return;
    // A null DimensionPID marks a top-level curve row; a row with a parent gets an empty string in
    // place of its colour number.
    if (record.isNull(QStringLiteral("DimensionPID")))
        value = curves::storedCurveColor(record.asInteger(field.fieldName()));
    else
        value = QString();
}

void PXMTrendCurveDataSourceEvent::onQueryEditHide(QVTCustomRowNode *, int, const QVTField &field, const QVTRecord &,
                                                   QVariant &value)
{
    if (colourField(field))
        value = curves::editedCurveColor(value);
}
