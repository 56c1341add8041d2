/*
 * Works out values for a plan from the arguments alone and writes nothing, so storing the results
 * is left to the caller. dateOfValue turns a raw field value into the QDate that planDateWrites
 * takes.
 */
#include "TrackPlanRules.h"

#include <KRVCommon.h>
#include <QVTRecord.h>

#include <QDateTime>

namespace TrackPlanRules {

int nextOrderNo(const QVTTable &plans)
{
    if (plans.isNull() || plans.recordCount() == 0)
        return 1;
    // Gaps are not filled: orders 1, 2 and 5 give 6.
    return plans.records(0).evalExpr(QStringLiteral("Max(order_no[])")).asInteger() + 1;
}

QDate dateOfValue(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QDate();
    switch (value.userType()) {
    case QMetaType::QDate:
        return value.toDate();
    case QMetaType::QDateTime:
        return value.toDateTime().date();
    case QMetaType::QString: {
        const QString text = value.toString();
        // The first ten characters drop a time part, as in "2024-03-05T08:00:00"; other text falls
        // through to the day-number attempt.
        const QDate iso = QDate::fromString(text.left(10), Qt::ISODate);
        if (iso.isValid())
            return iso;
        break;
    }
    default:
        break;
    }
    bool ok = false;
    const double day = value.toDouble(&ok);
    return ok ? intToDate(int(day)) : QDate();
}

DateWrites planDateWrites(bool editingStart, const QDate &date, const QDate &storedStart, const QDate &storedFinish)
{
    DateWrites w;
    if (!date.isValid() || (!storedStart.isValid() && !storedFinish.isValid()))
        return w;
    if (editingStart && storedFinish.isValid()) {
        w.handled = true;
        w.start = date;
        // Keeps the finish from preceding the start: with 10 to 20 March stored, a start of 25
        // March moves both to the 25th.
        if (date > storedFinish)
            w.finish = date;
    } else if (!editingStart && storedStart.isValid()) {
        w.handled = true;
        w.finish = date;
        if (date < storedStart)
            w.start = date;
    }
    return w;
}

} // namespace TrackPlanRules
