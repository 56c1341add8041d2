/*
 * Builds the task filter for a date window and answers questions about flow segments, their groups
 * and summable quantities. Groups form a tree through parent_id: names and the specialty test
 * climb it, while the searches for related segments go down it. Each of these walks remembers the
 * groups it has met, so a cycle in the data cannot keep it running. The table lookups go through
 * CommonServices, and a missing table gives an empty result.
 */
#include "ScheduleQueries.h"

#include "CommonServices.h"

#include <QSet>
#include <QVTField.h>
#include <QVTRecordList.h>
#include <QVTTable.h>

namespace GlobalUtils {

namespace {

const QString kParent = QStringLiteral("parent_id");

// A null field or an empty reference gives a null record, which is what ends the upward walks.
QVTRecord master(const QVTRecord &record, const QString &field)
{
    const QVTField f = record.fieldByName(field);
    return f.isNull() || f.dataIsNull() ? QVTRecord() : f.masterRecord();
}

// Group names from the root down to the group; a repeated group ends it.
QString groupPath(QVTRecord group)
{
    QStringList names;
    QSet<QVTRecord> seen;
    for (; !group.isNull() && !seen.contains(group); group = master(group, kParent)) {
        seen.insert(group);
        // The walk goes from the group up to the root, so prepending puts the root's name first.
        names.prepend(group.asString(QStringLiteral("name")));
        if (group.dataIsNull(kParent))
            break;
    }
    return names.join(QLatin1Char(' '));
}

bool isSpecialty2(const QVTRecord &group)
{
    return group.asString(QStringLiteral("type")) == QLatin1String("Specialty")
           && group.asUInt64(QStringLiteral("specialty_id")) == 2;
}

QString isoText(const QDate &date)
{
    return date.toString(Qt::ISODate);
}

} // namespace

// A task matches when it starts in the window, ends in it, or spans it whole. The plan condition
// is joined in front with "and".
QString scheduleWindowFilter(const QDate &start, const QDate &end, bool plan)
{
    if (start.isNull() || end.isNull())
        return QString();
    QString window = QStringLiteral(
        "(((start_date_plan >= \"%1\") and (start_date_plan < \"%2\")) or ((end_date_plan >= \"%1\") "
        "\t\t\t\t     and (end_date_plan < \"%2\")) or ((start_date_plan <= \"%1\") and "
        "(end_date_plan >= \"%3\")))");
    // The same text serves the real dates once the field names are swapped; the placeholders are
    // not touched.
    if (!plan) {
        window.replace(QLatin1String("start_date_plan"), QLatin1String("start_date_real"));
        window.replace(QLatin1String("end_date_plan"), QLatin1String("end_date_real"));
    }
    // %2 is the day after the end and is compared with "<", so a task at any time on the last day
    // counts: an end of 31 March gives 1 April.
    return QStringLiteral("( %1) and ").arg(CommonServices::planFilterText())
           + window.arg(isoText(start), isoText(end.addDays(1)), isoText(end));
}

bool isSkippedTask(const QVTRecord &task)
{
    // A task without a display plan is kept, and so is one whose plan type evaluates to null.
    if (task.dataIsNull(QStringLiteral("simulate_display_plan_id")))
        return false;
    const EVLData type = task.evalExpr(QStringLiteral("~simulate_display_plan_id.plan_type"));
    return !type.isNull() && type.asInteger() == 2;
}

QString segmentFullNameById(quint64 segmentId)
{
    const QVTTable segments = CommonServices::table(QStringLiteral("segment"));
    if (segments.isNull())
        return QString();
    const QVTRecord segment = segments.findByID64(segmentId);
    return segment.isNull() ? QString() : segmentFullName(segment);
}

QString segmentFullName(QVTRecord segment)
{
    if (segment.isNull())
        return QString();
    // A segment without a group has an empty path, so its full name begins with the space.
    return groupPath(master(segment, QStringLiteral("segment_group_id"))) + QLatin1Char(' ')
           + segment.asString(QStringLiteral("name"));
}

namespace {

bool isSpecialtyTwo(const QVTRecord &group)
{
    return group.asString(QStringLiteral("type")) == QLatin1String("Specialty")
           && group.asInt64(QStringLiteral("specialty_id")) == 2;
}

} // namespace

// True when the group or a group below it has a segment marked is_related_edo. With skipSpecialty,
// a group that is or lies under a Specialty group of id 2 gives false at once, and such groups are
// also left out on the way down.
bool segmentGroupHasRelatedSegment(const QVTRecord &group, bool skipSpecialty)
{
    if (group.isNull())
        return false;
    if (skipSpecialty) {
        QSet<quint64> seen;
        for (QVTRecord up = group; !up.isNull() && !seen.contains(up.id64());
             up = up.findField(QStringLiteral("parent_id")).masterRecord()) {
            seen.insert(up.id64());
            if (isSpecialtyTwo(up))
                return false;
        }
    }
    QList<QVTRecord> queue{group};
    // Ids are marked when a group is queued, not when it is taken out, so a group reached twice is
    // queued once.
    QSet<quint64> visited{group.id64()};
    while (!queue.isEmpty()) {
        const QVTRecord g = queue.takeFirst();
        const QVTRecordList segments = g.detailRecords(QStringLiteral("segment"));
        for (int i = 0; i < segments.count(); ++i)
            if (segments.items(i).asBoolean(QStringLiteral("is_related_edo")))
                return true;
        const QVTRecordList children = g.detailRecords(QStringLiteral("segment_group"), QStringLiteral("~parent_id"));
        for (int i = 0; i < children.count(); ++i) {
            const QVTRecord c = children.items(i);
            // Leaving out the child leaves out its whole subtree, since groups below it are
            // reached only through it.
            if (visited.contains(c.id64()) || (skipSpecialty && isSpecialtyTwo(c)))
                continue;
            visited.insert(c.id64());
            queue << c;
        }
    }
    return false;
}

// Keys have the form "type--code", which isSummableQuantity() relies on; change the separator in
// both places.
QStringList summableQuantityKeys()
{
    QStringList keys;
    const QVTTable table = CommonServices::table(QStringLiteral("element_type_quantity"));
    if (table.isNull())
        return keys;
    const QVTFieldSchemas fields = table.tableSchema().fieldSchemas();
    const int typeIndex = fields.indexOf(QStringLiteral("element_type_id"));
    const int codeIndex = fields.indexOf(QStringLiteral("code"));
    if (typeIndex < 0 || codeIndex < 0)
        return keys;
    for (int i = 0; i < table.recordCount(); ++i) {
        const QVTRecord r = table.records(i);
        if (r.asBoolean(QStringLiteral("is_enable_sum")))
            keys << QStringLiteral("%1--%2").arg(r.asString(typeIndex), r.asString(codeIndex));
    }
    return keys;
}

bool isSummableQuantity(const QStringList &keys, int elementTypeId, const QString &code)
{
    // a key equal to "<type>--<code>", compared without building it
    char type[24];
    const int n = qsnprintf(type, sizeof type, "%d--", elementTypeId);
    const QLatin1String prefix(type, n);
    for (const QString &key : keys)
        if (key.size() == n + code.size() && key.startsWith(prefix) && key.midRef(n) == code)
            return true;
    return false;
}

bool segmentIsSelected(const SegmentFilterMap *filter, quint64 segmentId)
{
    if (!filter)
        return true;
    // The filter must hold a pointer to a QList of quint64 under this key, as the cast is
    // unchecked. A missing or empty list means no restriction.
    const auto *selected =
        static_cast<const QList<quint64> *>(filter->value(QStringLiteral("SelectedSegment")));
    return !selected || selected->isEmpty() || selected->contains(segmentId);
}

// The group itself is tested too, not just those above it.
bool isUnderSpecialty2(QVTRecord group)
{
    QSet<QVTRecord> seen;
    for (; !group.isNull() && !seen.contains(group); group = master(group, kParent)) {
        seen.insert(group);
        if (isSpecialty2(group))
            return true;
    }
    return false;
}

// Mode 0 searches everything below the group. Any other mode gives false for a group under
// specialty 2, and mode 1 also passes over such groups met further down.
bool groupHasRelatedSegment(QVTRecord group, int mode)
{
    if (group.isNull() || (mode != 0 && isUnderSpecialty2(group)))
        return false;
    QList<QVTRecord> work{group};
    QSet<QVTRecord> queued{group};
    // The list grows while it is walked, so the size is read anew each round. The entry is copied
    // because an append may move the list's storage.
    for (int i = 0; i < work.size(); ++i) {
        const QVTRecord entry = work.at(i);
        // Its children are never added, so the branch below it is passed over too.
        if (mode == 1 && isSpecialty2(entry))
            continue;
        const QVTRecordList segments = entry.detailRecords(QStringLiteral("segment"), QString(), false);
        for (int k = 0; k < segments.count(); ++k) {
            if (segments.at(k).asBoolean(QStringLiteral("is_related_edo")))
                return true;
        }
        const QVTRecordList children =
            entry.detailRecords(QStringLiteral("segment_group"), QStringLiteral("~parent_id"), false);
        for (int k = 0; k < children.count(); ++k) {
            const QVTRecord child = children.at(k);
            if (!queued.contains(child)) { // a cycle is walked once
                queued.insert(child);
                work.append(child);
            }
        }
    }
    return false;
}

} // namespace GlobalUtils
