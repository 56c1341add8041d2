// The working calendar texts and task text lines of a project plan.
#include "MSProjectImporter.h"

#include <MirelProject.h>

#include <algorithm>

namespace {
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

// Empty items are dropped, but empty fields within an item stay, so field positions remain fixed:
// "1||3;" gives one item with three fields.
QList<QStringList> items(const QString &text)
{
    QList<QStringList> out;
    for (const QString &item : text.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        out.append(item.split(QLatin1Char('|')));
    return out;
}

// Ten characters cover yyyy-MM-dd, so a time part is cut off: "2024-03-05T08:00:00" gives 5 March
// 2024. Unreadable text gives an invalid date, which callers test for.
QDate isoDate(const QString &text)
{
    return QDate::fromString(text.trimmed().left(10), Qt::ISODate);
}
} // namespace

QVTRecord MSProjectImporter::calendarRecord() const
{
    const QVTTable calendar = MirelProject::instance()->table(QStringLiteral("schedule_calendar"));
    if (calendar.isNull() || calendar.recordCount() == 0)
        return QVTRecord();
    return calendar.records(0);
}

// The field holds a list joined by semicolons. Values are added as they come, without a check for
// repeats.
void MSProjectImporter::appendCalendarDate(QVTRecord record, const QString &field, const QString &value)
{
    if (record.dataIsNull(field))
        record.setAsString(field, value);
    else
        record.setAsString(field, record.asString(field) + QLatin1Char(';') + value);
}

int MSProjectImporter::weekdayIndexSundayZero(const QDate &date)
{
    // Qt numbers Monday 1 to Sunday 7; the remainder turns Sunday into 0 and leaves Monday to
    // Saturday at 1 to 6.
    return date.dayOfWeek() % 7;
}

int MSProjectImporter::exceptionWeekdayToDay(int code)
{
    // Yields Qt weekdays: 3 becomes 7 (Sunday), 4 becomes 1 (Monday), 9 becomes 6 (Saturday).
    return code == 3 ? 7 : code - 3;
}

QList<int> MSProjectImporter::weekdayMaskToDays(int mask)
{
    QList<int> out;
    // Bit 0 is Sunday. The result runs from high to low: mask 34 has bits 5 and 1 and gives 5, 1.
    for (int bit = 6; bit >= 0; --bit) {
        if (mask & (1 << bit))
            out.append(bit);
    }
    return out;
}

QDate MSProjectImporter::nthWeekdayOfMonth(const QDate &firstOfMonth, int ordinal, int weekday)
{
    if (!firstOfMonth.isValid() || weekday < 1 || weekday > 7)
        return QDate();
    // Ordinal 4 means the last such weekday, whether it is the fourth or the fifth. For Mondays in
    // March 2024, ordinal 0 gives the 4th, 1 the 11th and 4 the 25th.
    if (ordinal == 4) {
        QDate d = firstOfMonth.addDays(firstOfMonth.daysInMonth() - 1);
        while (d.dayOfWeek() != weekday)
            d = d.addDays(-1);
        return d;
    }
    QDate d = firstOfMonth;
    while (d.dayOfWeek() != weekday)
        d = d.addDays(1);
    return d.addDays(7 * std::clamp(ordinal, 0, 3));
}

void MSProjectImporter::importWeekRestDays(const QString &text)
{
    QVTRecord calendar = calendarRecord();
    if (calendar.isNull())
        return;
    for (const QStringList &f : items(text)) {
        if (f.size() != 3 || f.at(0).toInt() != 0)
            continue;
        const int c = f.at(2).toInt();
        // The source counts from Sunday as 1, the calendar field from Monday as 1: 1 becomes "7",
        // 2 becomes "1", 7 becomes "6".
        appendCalendarDate(calendar, QStringLiteral("week_rest_base"), c == 1 ? QStringLiteral("7") : QString::number(c - 1));
    }
}

void MSProjectImporter::importWeeklyWorkDays(const QString &text)
{
    QVTRecord calendar = calendarRecord();
    if (calendar.isNull())
        return;
    for (const QStringList &f : items(text)) {
        if (f.size() < 9)
            continue;
        const QDate first = isoDate(f.at(0));
        const QDate last = isoDate(f.at(1));
        if (!first.isValid() || !last.isValid())
            continue;
        for (QDate d = first; d <= last; d = d.addDays(1)) {
            // Fields 2 to 8 are the flags for Sunday to Saturday, hence the minimum of nine
            // fields. A Wednesday has index 3 and reads field 5.
            if (f.at(2 + weekdayIndexSundayZero(d)) == QLatin1String("1"))
                appendCalendarDate(calendar, QStringLiteral("weekly_work"), d.toString(kDateFormat));
        }
    }
}

void MSProjectImporter::importCalendarExceptions(const QString &text)
{
    QVTRecord calendar = calendarRecord();
    if (calendar.isNull())
        return;
    for (const QStringList &f : items(text)) {
        if (f.size() < 13)
            continue;
        const int kind = f.at(1).toInt();
        // At least 1, so that the repeating kinds below move forward.
        const int period = std::max(1, f.at(2).toInt());
        const int mask = f.at(3).toInt() & 0x7F;
        const QDate first = isoDate(f.at(4));
        const QDate last = isoDate(f.at(5));
        const int month = f.at(6).toInt();
        const int day = f.at(7).toInt();
        const int weekday = exceptionWeekdayToDay(f.at(8).toInt());
        const int ordinal = f.at(9).toInt();
        const int count = std::max(0, f.at(10).toInt());
        // An exception with "N" in both fields 11 and 12 is a day of rest; anything else there
        // makes it a working day.
        const QString field = f.at(11) == QLatin1String("N") && f.at(12) == QLatin1String("N")
                                  ? QStringLiteral("one_day_rest")
                                  : QStringLiteral("one_day_work");
        if (!first.isValid())
            continue;
        // Drops impossible dates, such as day 31 in April, and dates outside first to last.
        // Without a valid last date, a ranged call records nothing.
        auto record = [&](const QDate &d, bool ranged = true) {
            if (!d.isValid())
                return;
            if (ranged && (d < first || !last.isValid() || d > last))
                return;
            appendCalendarDate(calendar, field, d.toString(kDateFormat));
        };
        switch (kind) {
        case 1:
            if (last.isValid()) {
                for (QDate d = first; d <= last; d = d.addDays(1))
                    record(d);
            }
            break;
        case 2:
        case 3: {
            auto dateIn = [&](int year) {
                return kind == 2 ? QDate(year, month, day)
                                 : nthWeekdayOfMonth(QDate(year, month, 1), ordinal, weekday);
            };
            const QDate firstYear = dateIn(first.year());
            // The date in the starting year may lie before first and be rejected by record, so one
            // more year is tried. From 1 May 2024, 1 March with count 3 tries four years and
            // records 2025 to 2027.
            const int years = count + (firstYear.isValid() && firstYear < first ? 1 : 0);
            for (int i = 0; i < years; ++i) {
                const QDate d = dateIn(first.year() + i);
                if (last.isValid() && QDate(first.year() + i, 1, 1) > last)
                    break;
                record(d);
            }
            break;
        }
        case 4:
        case 5: {
            const QDate firstMonth(first.year(), first.month(), 1);
            auto dateIn = [&](const QDate &m) {
                return kind == 4 ? QDate(m.year(), m.month(), day) : nthWeekdayOfMonth(m, ordinal, weekday);
            };
            const QDate d0 = dateIn(firstMonth);
            // Same allowance for months: from 20 January 2024, day 15 with period 2 and count 2
            // rejects January and records March and May.
            const int months = count + (d0.isValid() && d0 < first ? 1 : 0);
            for (int i = 0; i < months; ++i) {
                const QDate m = firstMonth.addMonths(i * period);
                if (last.isValid() && m > last)
                    break;
                record(dateIn(m));
            }
            break;
        }
        case 6: {
            const QList<int> days = weekdayMaskToDays(mask);
            if (days.isEmpty() || !last.isValid())
                break;
            QList<int> ascending = days;
            std::sort(ascending.begin(), ascending.end());
            // Weeks are counted from the Sunday on or before first. From Wednesday 6 March 2024
            // with Monday and Wednesday, period 2 and count 3, this is 3 March: the 4th is too
            // early, the 6th counts, then the week of the 17th adds the 18th and 20th.
            const QDate sunday = first.addDays(-weekdayIndexSundayZero(first));
            int found = 0;
            for (int dayIndex : ascending) {
                const QDate d = sunday.addDays(dayIndex);
                if (d >= first && found < count) {
                    record(d);
                    ++found;
                }
            }
            for (qint64 week = 1; found < count; ++week) {
                const QDate weekStart = sunday.addDays(7 * period * week);
                // Ends the loop when the range runs out before count is reached.
                if (weekStart > last)
                    break;
                for (int dayIndex : ascending) {
                    if (found >= count)
                        break;
                    record(weekStart.addDays(dayIndex));
                    ++found;
                }
            }
            break;
        }
        case 7:
            // Counts on from first in steps of period days and is not limited by last: 1 March,
            // period 10 and count 3 give the 1st, 11th and 21st.
            for (int k = 0; k < count; ++k)
                record(first.addDays(qint64(k) * period), false);
            break;
        default:
            break;
        }
    }
}

void MSProjectImporter::parseTaskTextFields(ImportTask &t, QVector<ImportLink> &links, const QStringList &f,
                                            const QHash<quint64, int> &rowNumbers,
                                            QHash<quint64, quint64> &idValues) const
{
    // Field 20 is the highest one read, so a shorter line leaves the task and links untouched.
    if (f.size() < 21)
        return;
    auto value = [&](int i) { return f.at(i) == QLatin1String("N") ? QString() : f.at(i); };
    t.sourceId = f.at(0).toULongLong();
    idValues.insert(t.sourceId, f.at(20).toULongLong());
    t.parentSourceId = f.at(2) == QLatin1String("-1") ? QString() : f.at(2);
    t.ganttRow = rowNumbers.value(t.sourceId, 0);
    t.name = f.at(3).trimmed().isEmpty() ? QString() : f.at(3);
    t.isMilestone = f.at(4).toInt() != 0;
    t.extraText = value(6);
    if (f.at(1).toInt() == 0 && f.at(19) != QLatin1String("N")) {
        QStringList rebuilt;
        // Links keep the source ids, while the text shown on the task uses row numbers.
        // Predecessor 57 in row 4 with type text "SS" and lag "+2" becomes "4SS+2"; an id without
        // a row becomes 0.
        for (const QString &item : f.at(19).toUpper().split(QLatin1Char(','))) {
            QString pred, lag, typeText;
            // Type 1 is FS, matching the "FS" written below when the item names no type.
            int type = 1;
            parsePredecessorItem(item, pred, type, lag, typeText);
            ImportLink link;
            link.predecessorId = pred.toULongLong();
            link.successorId = t.sourceId;
            link.connectType = type;
            link.delay = lag;
            links.append(link);
            rebuilt << QString::number(rowNumbers.value(link.predecessorId, 0))
                           + (typeText.isEmpty() ? QStringLiteral("FS") : typeText) + lag;
        }
        t.preTask = rebuilt.join(QLatin1Char(','));
    }
    t.planStart = value(17);
    t.planEnd = value(18);
    t.planDuration = value(15);
    t.expectStart = value(9);
    t.expectEnd = value(10);
    t.expectDuration = value(7);
    t.realStart = value(13);
    t.realEnd = value(14);
    t.realDuration = value(11);
    // Comes last because the status is worked out from the dates set just above.
    t.statusId = computeTaskStatus(t.planStart, t.planEnd, t.realStart, t.realEnd, t.expectStart);
}
