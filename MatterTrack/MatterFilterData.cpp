/*
 * Builds the filter expression of one condition in two steps: the column kind gives the grid
 * columns, then term writes one comparison for each of them. The dialog fills the public values
 * beforehand; nothing here changes them.
 */
#include "MatterFilterData.h"

#include <QVTFilterText.h>

#include <cmath>

MatterFilterData::MatterFilterData(int kind, int type, bool component)
    : columnKind(kind), conditionType(type), componentGroup(component)
{
}

QStringList MatterFilterData::columnNames() const
{
    QStringList out;
    switch (columnKind) {
    case NamedColumn:
        out.append(fieldName);
        break;
    case ExpandColumn:
        // An expand column with id 57 is named "_57"; a procedure with that id and field
        // real_end_date gives "_57_real_end_date". Without records there is no column, and the
        // expression stays empty even when checked.
        if (!records.isEmpty())
            out.append(QStringLiteral("_%1").arg(records.first().id64()));
        break;
    case ProcedureColumns:
        for (const QVTRecord &r : records)
            out.append(QStringLiteral("_%1_%2").arg(r.id64()).arg(fieldName));
        break;
    default:
        break;
    }
    return out;
}

QString MatterFilterData::term(const QString &c) const
{
    switch (conditionType) {
    case DateRange: {
        // Both whole days are inside the range; cells carry times of day, so
        // the lower bound is the start day's midnight, taken with ">=".
        const QString from = startDate.toString(Qt::ISODate);
        // The upper bound is the midnight after the end day, taken with "<": a range ending on the
        // 5th compares with the 6th and keeps a cell from late on the 5th.
        const QString to = endDate.addDays(1).toString(Qt::ISODate);
        return QStringLiteral("((%1 < \"%3\") and (%1 >= \"%2\"))").arg(c, from, to);
    }
    case NumberCondition: {
        if (text.isEmpty())
            return QStringLiteral("( DataIsNull(%1))").arg(c);
        bool ok = false;
        double v = text.trimmed().toDouble(&ok);
        // Digits beyond the range of a double: the largest value, never a bare word.
        if (!ok || !std::isfinite(v))
            v = text.trimmed().startsWith(QLatin1Char('-')) ? -1.7976931348623157e308 : 1.7976931348623157e308;
        return QStringLiteral("(%1 = %2)").arg(c, QString::number(v, 'g', 6));
    }
    default:
        break;
    }
    // The tracker condition has the text type, so it is told apart by field name, and its value
    // comes from trackerText instead of text.
    if (fieldName == QLatin1String("tracker"))
        return QStringLiteral("(%1 like %2)").arg(c, QVTFilterText::likeContains(trackerText));
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("(%1 = %2)").arg(c, QVTFilterText::quote(QString()));
    return QStringLiteral("(%1 like %2)").arg(c, QVTFilterText::likeContains(trimmed));
}

QString MatterFilterData::filterText() const
{
    if (!checked)
        return QString();
    // One matching procedure is enough for a row: with procedures 5 and 8 the terms on
    // "_5_tracker" and "_8_tracker" are joined by "or".
    const QString joiner = columnKind == ProcedureColumns ? QStringLiteral(" or ") : QStringLiteral(" and ");
    QString out;
    const QStringList columns = columnNames();
    for (int i = 0; i < columns.size(); ++i) {
        if (i > 0)
            out += joiner;
        out += term(columns[i]);
    }
    return out;
}
