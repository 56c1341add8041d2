/*
 * Translates solid_color both ways for the grid: the query handler replaces a valid display value
 * with a colour, and the edit-hide handler turns the edited value into the integer to store. Other
 * fields, and a null solid_color, pass through unchanged.
 */
#include "SettingDataSourceEvent.h"

#include <QColor>
#include <QVTField.h>

namespace Sim4DModule {

namespace {

bool isSolidColor(const QVTField &field)
{
    return !field.isNull() && field.name().compare(QLatin1String("solid_color"), Qt::CaseInsensitive) == 0;
}

} // namespace

QColor SettingDataSourceEvent::colorOf(qint64 stored)
{
    // The stored top byte is replaced by full alpha, so -65536 (0xFFFF0000) and 0x00FF0000 both
    // give opaque red.
    return QColor::fromRgb(QRgb(quint32(stored) & 0xFFFFFFu) | 0xFF000000u);
}

qint32 SettingDataSourceEvent::storedOf(const QVariant &value)
{
    QColor color;
    if (value.type() == QVariant::Color)
        color = value.value<QColor>();
    else if (value.canConvert<QColor>())
        color = value.value<QColor>();
    // Opaque colours come out negative: red is 0xFFFF0000, thus -65536, which colorOf reads back
    // as red.
    return qint32(color.rgba());
}

void SettingDataSourceEvent::onQueryCellValue(QVTCustomRowNode *, int, const QVTField &field, const QVTRecord &record,
                                              int role, QVariant &value)
{
    // A hidden cell has no value and stays empty.
    if (!isSolidColor(field) || role != Qt::DisplayRole || !value.isValid())
        return;
    value = colorOf(record.asInt64(field.name()));
}

void SettingDataSourceEvent::onQueryEditHide(QVTCustomRowNode *, int, const QVTField &field, const QVTRecord &,
                                             QVariant &value)
{
    if (isSolidColor(field))
        value = storedOf(value);
}

} // namespace Sim4DModule
