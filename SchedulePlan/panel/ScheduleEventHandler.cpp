/*
 * Supplies what the task grid shows for special columns and turns an edited colour back into a
 * number. The value handler replaces raw field values with flags, pictures or colours, the
 * attribute handler gives tool tips and status backgrounds, and the edit handler packs the chosen
 * colour for storing. A handler that does not recognise the cell leaves value as it came in.
 */
#include "ScheduleEventHandler.h"

#include <EVLData.h>
#include <QColor>
#include <QImage>
#include <QVTField.h>
#include <QVTRecord.h>
#include <QVTTable.h>

namespace Sim4DModule {

namespace {

const QImage &picture(const char *path)
{
    // The key is the pointer, not the characters, which suits the string literals passed here.
    // Each picture is loaded once per pointer.
    static QHash<const char *, QImage> cache;
    auto it = cache.find(path);
    if (it == cache.end())
        it = cache.insert(path, QImage(QString::fromLatin1(path)));
    return *it;
}

} // namespace

ScheduleEventHandler::~ScheduleEventHandler() = default;

void ScheduleEventHandler::onQueryCellValue(QVTCustomRowNode *, int, const QVTField &field, const QVTRecord &record,
                                            int, QVariant &value)
{
    if (field.isNull() || record.isNull() || record.table().name() != QLatin1String("schedule"))
        return;
    const QString name = field.fieldName();
    if (name == QLatin1String("relate_state")) {
        // A flag needs at least one schedule_edo row for this task; without one the cell is blank
        // whatever the state number says. States other than 1 and 2 leave value unchanged.
        const EVLData related = record.evalExpr(QStringLiteral("IIF(schedule_edo.edo_id[schedule_id = ?id].EXIST,1,0)"));
        if (related.asInteger() == 0) {
            value = QString();
            return;
        }
        const int state = field.asInteger();
        if (state == 1)
            value = picture(":/Res/Pic/GreenFlag.png");
        else if (state == 2)
            value = picture(":/Res/Pic/BlueFlag.png");
    } else if (name == QLatin1String("simulation_color")) {
        if (field.dataIsNull())
            value = QString();
        else
            value = QColor::fromRgb(QRgb(field.asInt64()) & 0xFFFFFF);
    } else if (name == QLatin1String("is_new")) {
        value = field.asInteger() == 1 ? QVariant(picture(":/Res/Pic/NewSchedule.png")) : QVariant(QString());
    }
}

void ScheduleEventHandler::onQueryCellAttribute(QVTCustomRowNode *, int, const QVTField &field, const QVTRecord &record,
                                                int role, QVariant &value)
{
    if (record.isNull())
        return;
    // An empty text for the tool tip role, in whichever column.
    if (role == Qt::ToolTipRole) {
        value = QString();
    } else if (role == Qt::BackgroundRole && !field.isNull() && field.fieldName() == QLatin1String("schedule_status_dict_id")) {
        const QVTRecord state = field.masterRecord();
        if (!state.isNull())
            value = QColor::fromRgb(QRgb(state.asInteger(QStringLiteral("color"))));
    }
}

void ScheduleEventHandler::onQueryEditHide(QVTCustomRowNode *, int, const QVTField &field, const QVTRecord &, QVariant &value)
{
    if (field.isNull() || field.fieldName() != QLatin1String("simulation_color"))
        return;
    QColor colour = value.canConvert<QColor>() ? value.value<QColor>() : QColor(value.toString());
    // Integers are taken as packed RGB, since their decimal text is not a colour name.
    if (value.type() == QVariant::Int || value.type() == QVariant::LongLong || value.type() == QVariant::UInt)
        colour = QColor::fromRgb(QRgb(value.toLongLong()));
    // With alpha cleared the number holds only RGB: pure red becomes 0x00FF0000, which is
    // 16711680. onQueryCellValue masks the same 24 bits when it reads the field.
    colour.setAlpha(0);
    value = qint64(colour.rgba());
}

} // namespace Sim4DModule
