// The network-plan server's jobs and non-working days as tasks and links.
#include "OstivaImporter.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
// Accepts a field given as text or as a number, so job types "3" and 3 both read as "3"; other
// kinds of value give an empty string. Fifteen digits keep whole numbers up to 999999999999999
// exact and free of an exponent.
QString valueText(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 15);
    return QString();
}

// The second key is used only when the first is absent. A first key that is present but holds no
// number gives 0 without falling back.
quint32 seconds(const QJsonObject &job, const char *first, const char *second)
{
    const QJsonValue v = job.contains(QLatin1String(first)) ? job.value(QLatin1String(first)) : job.value(QLatin1String(second));
    return quint32(qint64(v.toDouble()));
}

// Text that is not a whole number gives 0, which parseJobs treats as no row.
int integer(const QString &text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : 0;
}

// Keeps the instant but shows it in local time, so the calendar day may differ: 20:00 UTC is
// already the next day at UTC+8.
QDateTime localTime(quint32 secs)
{
    return QDateTime::fromSecsSinceEpoch(qint64(secs), Qt::UTC).toLocalTime();
}

QString iso(const QDateTime &dt)
{
    return dt.toString(Qt::ISODate);
}
} // namespace

QString OstivaImporter::localIso(quint32 secs)
{
    return iso(localTime(secs));
}

// Works in three passes: read the jobs into rows keyed by id, resolve the predecessors to ids,
// then derive parents from the levels. Resolving has to wait because a job may name a row that
// comes later. Returns false when the text is not a JSON object; an object without jobs gives true
// and empty rows.
bool OstivaImporter::parseJobs(const QString &json, JobRows &rows)
{
    rows.clear();
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject root = doc.object();
    QJsonArray jobs = root.value(QStringLiteral("AllJobs")).toArray();
    // Reached when AllJobs is missing, is not an array or is empty.
    if (jobs.isEmpty())
        jobs = root.value(QStringLiteral("tasks")).toArray();

    // The depends form names draw rows rather than job ids; this map translates them.
    QHash<int, int> idByRow;
    QVector<QPair<int, int>> levelled; // job id, level
    bool dependsForm = false;
    for (int i = 0; i < jobs.size(); ++i) {
        const QJsonObject job = jobs.at(i).toObject();
        // Without a draw_order the position in the array, counted from 1, serves as the row. Row 0
        // is reserved for "no row", so such a job is skipped below.
        const int row = job.contains(QLatin1String("draw_order")) ? int(qint64(job.value(QLatin1String("draw_order")).toDouble()))
                                                                  : i + 1;
        if (row == 0)
            continue;
        JobRow r;
        r.id = qint32(qint64(job.value(QLatin1String("id")).toDouble()));
        idByRow.insert(row, r.id);
        r.name = job.value(QLatin1String("name")).toString();
        r.row = row;
        r.jobType = valueText(job.value(QLatin1String("job_type")));
        if (job.contains(QLatin1String("level"))) {
            const int level = int(qint64(job.value(QLatin1String("level")).toDouble()));
            // A level of -1 keeps the job out of the nesting: it neither gets a parent nor becomes
            // one.
            if (level != -1)
                levelled.append({r.id, level});
        }
        r.planStart = seconds(job, "compute_start_time", "plan_start_time");
        r.planStop = seconds(job, "compute_stop_time", "plan_stop_time");
        r.realStart = quint32(qint64(job.value(QLatin1String("real_start_time")).toDouble()));
        r.realStop = quint32(qint64(job.value(QLatin1String("real_stop_time")).toDouble()));
        r.critical = int(qint64(job.value(QLatin1String("is_keywork")).toDouble()));
        // front_jobs holds job ids and takes precedence; depends holds draw rows, upper-cased so
        // that "fs" is recognised too. The flag covers the whole second pass, so a plan is taken
        // to use one form throughout.
        if (job.contains(QLatin1String("front_jobs"))) {
            for (const QJsonValue &v : job.value(QLatin1String("front_jobs")).toArray())
                r.entries << (v.isDouble() ? QString::number(qint64(v.toDouble())) : valueText(v));
        } else if (job.contains(QLatin1String("depends"))) {
            r.entries = job.value(QLatin1String("depends")).toString().toUpper().split(QLatin1Char(','));
            dependsForm = true;
        }
        r.depends = job.value(QLatin1String("depends")).toString();
        // A repeated id replaces the job read earlier.
        rows.insert(r.id, r);
    }

    for (JobRow &r : rows) {
        QStringList resolved;
        for (const QString &entry : qAsConst(r.entries)) {
            // Takes the row and the lag apart. If row 4 belongs to job 17, "4FS+2" gives row 4 and
            // lag "+2" and is resolved to "17+2".
            if (dependsForm) {
                QString lag;
                int row = 0;
                auto split = [&](QChar sign) {
                    const QStringList parts = entry.split(sign);
                    // An entry with the same sign twice, such as "4+2+1", is not split; its row
                    // stays 0 and it is dropped.
                    if (parts.size() == 2) {
                        row = integer(QString(parts.at(0)).remove(QStringLiteral("FS")));
                        lag = sign + parts.at(1);
                    }
                };
                if (entry.contains(QLatin1Char('+')))
                    split(QLatin1Char('+'));
                else if (entry.contains(QLatin1Char('-')))
                    split(QLatin1Char('-'));
                else if (entry.contains(QLatin1String("FS")))
                    row = integer(QString(entry).remove(QStringLiteral("FS")));
                else
                    row = integer(entry);
                const int id = idByRow.value(row, 0);
                if (row != 0 && rows.contains(id))
                    resolved << QString::number(id) + lag;
            } else {
                bool ok = false;
                const int id = entry.trimmed().toInt(&ok);
                if (ok && rows.contains(id))
                    resolved << entry;
            }
        }
        r.predecessors = resolved.join(QLatin1Char(','));
    }

    // The parent is the nearest earlier job one level up, so the jobs must come in outline order.
    // Jobs 10, 11, 12, 13 and 14 with levels 1, 2, 2, 1 and 2 give 11 and 12 the parent 10, and 14
    // the parent 13.
    QHash<int, int> lastAtLevel;
    for (const auto &job : qAsConst(levelled)) {
        const auto parent = lastAtLevel.constFind(job.second - 1);
        if (parent != lastAtLevel.constEnd()) {
            // Each id in levelled was inserted into rows above, so this lookup adds no new entry.
            JobRow &r = rows[job.first];
            r.parentId = parent.value();
            r.hasParent = true;
        }
        lastAtLevel.insert(job.second, job.first);
    }
    return true;
}

// Expects predecessors already resolved by parseJobs and appends one link of type 1 for each of
// them. links is not cleared, so the caller can gather the links of all jobs in one list.
ImportTask OstivaImporter::taskFromJobRow(const JobRow &row, const JobRows &rows, QVector<ImportLink> &links)
{
    ImportTask t;
    t.sourceId = quint64(qint64(row.id));
    // Held as an unsigned 32-bit value, so an id of -1 becomes 4294967295; writeRealDates casts it
    // back.
    t.uniqueId = qint64(quint32(row.id));
    t.parentSourceId = row.hasParent ? QString::number(row.parentId) : QString();
    t.name = row.name.isEmpty() ? tr("未命名") : row.name;
    t.ganttRow = row.row;
    t.isMilestone = row.jobType == QLatin1String("3");
    const QDateTime start = localTime(row.planStart);
    // The server's stop is the midnight after the last day, so one day comes off. The duration
    // counts both end days: a start on 1 May and a stop on 6 May give an end on 5 May and 5 days.
    const QDateTime end = localTime(row.planStop).addDays(-1);
    t.planStart = iso(start);
    t.planEnd = iso(end);
    t.planDuration = QString::number(start.date().daysTo(end.date()) + 1);
    // Zero means no actual date, and the text then stays empty. The actual duration needs both
    // dates.
    if (row.realStart != 0)
        t.realStart = localIso(row.realStart);
    if (row.realStop != 0)
        t.realEnd = iso(localTime(row.realStop).addDays(-1));
    if (row.realStart != 0 && row.realStop != 0)
        t.realDuration = QString::number(localTime(row.realStart).date().daysTo(localTime(row.realStop).addDays(-1).date()) + 1);
    t.durationUnit = QStringLiteral("d");
    t.statusId = computeTaskStatus(t.planStart, t.planEnd, t.realStart, t.realEnd, QString());
    t.isCritical = row.critical == 1;

    QStringList predecessorRows;
    for (const QString &entry : row.predecessors.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        QString rest = entry;
        QString lag;
        // Separates the id from the lag that parseJobs appended: "17+2" gives predecessor 17 and
        // delay "+2".
        if (rest.contains(QLatin1Char('+'))) {
            const QStringList parts = rest.split(QLatin1Char('+'));
            rest = parts.at(0);
            lag = QLatin1Char('+') + parts.value(1);
        }
        if (rest.contains(QLatin1Char('-'))) {
            const QStringList parts = rest.split(QLatin1Char('-'));
            rest = parts.at(0);
            lag = QLatin1Char('-') + parts.value(1);
        }
        ImportLink link;
        link.predecessorId = rest.trimmed().toULongLong();
        link.successorId = t.sourceId;
        link.connectType = 1;
        link.delay = lag;
        links.append(link);
        // The fallback text for preTask names draw rows rather than ids, without lags.
        predecessorRows << QString::number(rows.value(int(link.predecessorId)).row);
    }
    // The plan's own depends text is kept as written; the row list is used only when that text is
    // empty.
    t.preTask = row.depends.isEmpty() ? predecessorRows.join(QLatin1Char(',')) : row.depends;
    return t;
}

// The numbers are Julian days, so 2451545 gives 2000-01-01, and the dates are joined with
// semicolons. Text that does not parse, or that lacks the array, gives an empty string, which
// writeCalendar takes as no holidays.
QString OstivaImporter::readHolidays(const QString &json)
{
    const QJsonDocument doc = QJsonDocument::fromJson(json.toLocal8Bit());
    QStringList days;
    for (const QJsonValue &v : doc.object().value(QStringLiteral("AllVaction")).toArray())
        days << QDate::fromJulianDay(qint64(v.toDouble())).toString(QStringLiteral("yyyy-MM-dd"));
    return days.join(QLatin1Char(';'));
}
