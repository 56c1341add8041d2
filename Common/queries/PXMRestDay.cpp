/*
 * Answers whether a date is a rest day and counts working days between dates. loadFromTable()
 * fills three lists from one record, and isRestDay() checks them in order of precedence and
 * remembers its answer per date. workDayCount() asks isRestDay() for each day, so long or repeated
 * ranges profit from the two caches.
 */
#include "PXMRestDay.h"

#include <QVTTable.h>

#include <utility>

namespace {

QStringList parts(const QVTRecord &record, const QString &field)
{
    return record.asString(field).split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

} // namespace

PXMRestDay::PXMRestDay() = default;

PXMRestDay::~PXMRestDay() = default;

bool PXMRestDay::loadFromTable(QVTTable table)
{
    if (table.isNull())
        return false;
    // The caches hold answers drawn from the old lists, so they must be emptied together with
    // them.
    m_workDates.clear();
    m_restDates.clear();
    m_restWeekdays.clear();
    m_restCache.clear();
    m_workCache.clear();

    const QVTRecord record = table.recordCount() > 0 ? table.records(0) : QVTRecord();
    if (record.isNull() || record.dataIsNull(QStringLiteral("day_start_time"))
        || record.dataIsNull(QStringLiteral("day_end_time")))
        return false;

    for (const QString &part : parts(record, QStringLiteral("one_day_work")))
        m_workDates.append(QDate::fromString(part.trimmed(), Qt::ISODate));
    for (const QString &part : parts(record, QStringLiteral("one_day_rest")))
        m_restDates.append(QDate::fromString(part.trimmed(), Qt::ISODate));
    for (const QString &part : parts(record, QStringLiteral("week_rest_base")))
        m_restWeekdays.append(part.trimmed().toInt(nullptr, 10));
    return true;
}

bool PXMRestDay::isRestDay(const QDate &date)
{
    if (!date.isValid())
        return false;
    const qint64 key = date.toJulianDay();
    if (m_workCache.contains(key))
        return false;
    if (m_restCache.contains(key))
        return true;
    // A single work date wins over both kinds of rest, so a working Saturday can be set against a
    // weekly rest day.
    if (m_workDates.contains(date)) {
        m_workCache.insert(key, 1);
        return false;
    }
    if (m_restDates.contains(date) || m_restWeekdays.contains(date.dayOfWeek())) {
        m_restCache.insert(key, 1);
        return true;
    }
    m_workCache.insert(key, 1);
    return false;
}

int PXMRestDay::workDayCount(const QDate &a, const QDate &b)
{
    if (!a.isValid() || !b.isValid())
        return 0;
    QDate from = a;
    QDate to = b;
    if (from > to)
        std::swap(from, to);
    // Starts from all days, both ends included, and takes rest days off: Friday to Monday is 4
    // days, or 2 with Saturday and Sunday resting.
    int count = static_cast<int>(from.daysTo(to)) + 1;
    for (QDate d = from; d <= to; d = d.addDays(1)) {
        if (isRestDay(d))
            --count;
    }
    return count;
}
