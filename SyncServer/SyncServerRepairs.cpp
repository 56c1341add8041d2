// What a merge leaves inconsistent: dates out of order, duplicate links,
// expand values of the wrong kind, order numbers that repeat; and the
// element rows of tasks related by segment.
#include "SyncServer.h"

#include <ExpandValues.h>

#include <EdoManager.h>
#include <MirelProject.h>
#include <QVTField.h>
#include <QVTFieldSchemas.h>
#include <QVTTypes.h>

#include <QDateTime>
#include <QVector>

#include <algorithm>

namespace {

// Raises every value not above its predecessor's to that one plus one,
// over the records sorted by the field. A null reads as 0; with skipNull a
// step from a null record changes nothing.
void cascade(const QVector<QVTRecord> &rows, int field, bool skipNull)
{
    // A negative field means the table has no such field, so callers can pass the result of
    // indexOf unchecked.
    if (rows.size() < 2 || field < 0)
        return;
    // Sorted by (value, position) with each value read once.
    QVector<QPair<qint64, int>> keyed;
    keyed.reserve(rows.size());
    bool rising = true;
    for (int i = 0; i < rows.size(); ++i) {
        keyed.append({rows.at(i).asInt64(field), i});
        rising = rising && (i == 0 || keyed.at(i).first > keyed.at(i - 1).first);
    }
    // Values that already rise in row order stay as they are.
    if (rising)
        return;
    // Equal values are ordered by position, so of two rows with the same number the earlier one
    // stays ahead.
    std::sort(keyed.begin(), keyed.end());
    // Values 3, 1, 1, 2 are visited as 1, 1, 2, 3: the second 1 becomes 2, the 2 becomes 3 and the
    // 3 becomes 4, so the rows end as 4, 1, 2, 3. A value above its predecessor is not written; 1
    // and 5 keep their gap.
    for (int i = 0; i + 1 < keyed.size(); ++i) {
        // Nulls are read as 0, so without this test the second of two nulls would be given 1 and
        // an unset number would turn into a set one.
        if (skipNull && rows.at(keyed.at(i).second).dataIsNull(field))
            continue;
        const qint64 value = keyed.at(i).first;
        if (keyed.at(i + 1).first <= value) {
            QVTRecord next = rows.at(keyed.at(i + 1).second);
            next.setAsInt64(field, value + 1);
            // The raised value has to be carried into the list, as the next step compares against
            // it.
            keyed[i + 1].first = value + 1;
        }
    }
}

// The rows of one key in table order; the first of them goes when the key
// has at least `least` rows and, inserting, it is not the merged row itself.
class DuplicateIndex
{
public:
    void add(const QString &key, const QVTRecord &row) { m_rows[key].append(row); }
    QVTRecord victim(const QString &key, const QVTRecord &merged, int least, bool inserting) const
    {
        const auto found = m_rows.constFind(key);
        if (found == m_rows.constEnd() || found->size() < least)
            return QVTRecord();
        const QVTRecord first = found->first();
        // Removed rows stay in m_rows, so a first row already gone is recognised by its id. From
        // then on the key yields no further victim: one index gives up at most one row per key.
        if ((inserting && first.id64() == merged.id64()) || m_removed.contains(first.id64()))
            return QVTRecord();
        return first;
    }
    void removed(quint64 id) { m_removed.insert(id); }

private:
    QHash<QString, QVector<QVTRecord>> m_rows;
    QSet<quint64> m_removed;
};

} // namespace

// The two dates are compared as text, which matches their order in time as long as both are
// written year first and in one format. An end before the start is set to the start; the start is
// not moved, and a missing date leaves both alone.
void SyncServer::fixDateOrder(QVTRecord record)
{
    if (record.isNull())
        return;
    const QString name = record.table().name();
    QString start, end;
    if (name == QLatin1String("matter_track")) {
        start = QStringLiteral("plan_start_date");
        end = QStringLiteral("plan_finish_date");
    } else if (name == QLatin1String("simulation") || name == QLatin1String("feature_animation")) {
        start = QStringLiteral("start_date");
        end = QStringLiteral("end_date");
    } else {
        return;
    }
    const QString from = record.asString(start);
    const QString to = record.asString(end);
    if (!from.isEmpty() && !to.isEmpty() && to < from)
        record.setAsString(end, from);
}

void SyncServer::clearInvalidExpandValues(QVTTable table)
{
    ExpandValues::clearInvalid(table);
}

// Makes the order numbers of a table rise without repeats, leaving numbers that already do.
// schedule is numbered by gantt_row, the other tables by order_no.
void SyncServer::renumberOrderFields(QVTTable table)
{
    if (table.isNull())
        return;
    static const QSet<QString> unordered{
        QStringLiteral("craft_library"), QStringLiteral("control_point"), QStringLiteral("control_point_group"),
        QStringLiteral("matter_track_detail_procedure"), QStringLiteral("control_point_item"),
        QStringLiteral("matter_track_control_point_attachment"), QStringLiteral("control_point_item_option"),
        QStringLiteral("craft_description"), QStringLiteral("craft_description_attachment"),
        QStringLiteral("node_model_catalog"), QStringLiteral("node_model_file"),
        QStringLiteral("node_model_file_history")};
    const QString name = table.name();
    if (unordered.contains(name))
        return;
    const QString order = name == QLatin1String("schedule") ? QStringLiteral("gantt_row") : QStringLiteral("order_no");
    const QVTFieldSchemas fields = table.tableSchema().fieldSchemas();
    const int orderField = fields.indexOf(order);
    // A table without the order field, or where it is not a plain data field, is left alone.
    if (orderField < 0 || fields.items(orderField).fieldKind() != qfkData)
        return;
    if (name == QLatin1String("matter_track_detail")) {
        // Numbers count within one matter_track_id, so the same number may stand under two of
        // them.
        QMap<quint64, QVector<QVTRecord>> groups;
        for (int i = 0; i < table.recordCount(); ++i) {
            const QVTRecord row = table.records(i);
            groups[row.asUInt64(QStringLiteral("matter_track_id"))].append(row);
        }
        // Here a null counts as 0 and may be raised; the loops for plan_no and real_no pass true,
        // so that a step from an unset number raises nothing.
        for (const auto &group : groups)
            cascade(group, orderField, false);
        for (const auto &group : groups)
            cascade(group, fields.indexOf(QStringLiteral("plan_no")), true);
        for (const auto &group : groups)
            cascade(group, fields.indexOf(QStringLiteral("real_no")), true);
        return;
    }
    QVector<QVTRecord> rows;
    if (name == QLatin1String("schedule")) {
        // Only the plain tasks are numbered among themselves.
        const QVTRecordList tasks = table.createRecordList(QStringLiteral("schedule_type = 0"));
        for (const QVTRecord &task : tasks)
            rows.append(task);
    } else {
        // Most tables keep their numbers rising in table order: read them
        // first, and take the records only when something must change.
        const int n = table.recordCount();
        qint64 last = 0;
        bool rising = true;
        for (int i = 0; i < n && rising; ++i) {
            const qint64 value = table.records(i).asInt64(orderField);
            // The first row has nothing before it, so the starting 0 of last is not compared and a
            // negative first number passes.
            rising = i == 0 || value > last;
            last = value;
        }
        if (rising)
            return;
        rows.reserve(n);
        for (int i = 0; i < n; ++i)
            rows.append(table.records(i));
    }
    cascade(rows, orderField, false);
}

void SyncServer::removeDuplicateLinks(QVTTable table, const QVTRecordList &records, LinkMode mode)
{
    if (table.isNull() || records.isEmpty())
        return;
    const bool inserting = mode == LinkMode::Insert;
    // Inserting, a single row with the key is enough, and it goes unless it is the merged row
    // itself. In the other mode at least two rows must share the key, and the first goes even if
    // it is the merged one.
    const int least = inserting ? 1 : 2;
    const QString name = table.name();
    if (name == QLatin1String("matter_track_detail_edo")) {
        DuplicateIndex index;
        // Counts the links of each component before anything is removed, to tell when its last one
        // goes.
        QHash<quint64, int> linksOfComponent;
        for (int i = 0; i < table.recordCount(); ++i) {
            const QVTRecord row = table.records(i);
            index.add(row.asString(QStringLiteral("edo_id")), row);
            ++linksOfComponent[row.asUInt64(QStringLiteral("matter_track_detail_id"))];
        }
        for (const QVTRecord &merged : records) {
            const QVTRecord first = index.victim(merged.asString(QStringLiteral("edo_id")), merged, least, inserting);
            if (first.isNull())
                continue;
            // The component and its id are read while the link still exists, because both are
            // needed after its removal below.
            const QVTRecord component = first.findField(QStringLiteral("matter_track_detail_id")).masterRecord();
            const quint64 componentId = first.asUInt64(QStringLiteral("matter_track_detail_id"));
            index.removed(first.id64());
            table.remove(first);
            // A component with two links survives the loss of one, at count 1, and is removed with
            // the second, at count 0.
            if (--linksOfComponent[componentId] <= 0 && !component.isNull())
                component.table().remove(component);
        }
        return;
    }
    if (name == QLatin1String("schedule_edo")) {
        const QVTTable schedule = table.model().findTable(QStringLiteral("DB"), QStringLiteral("schedule"));
        if (schedule.isNull())
            return;
        // Gives false for a link whose task is missing or has schedule_type 1; such links are
        // neither indexed nor checked. An edo_id of 12, schedule_id of 7 and display plan 3 make
        // the key 12-7-3, and the dashes keep 1 and 23 apart from 12 and 3.
        auto keyOf = [&schedule](const QVTRecord &row, QString &key) {
            const QVTRecord task = schedule.findByID64(row.asUInt64(QStringLiteral("schedule_id")));
            if (task.isNull() || task.asInteger(QStringLiteral("schedule_type")) == 1)
                return false;
            key = QStringLiteral("%1-%2-%3")
                      .arg(row.asUInt64(QStringLiteral("edo_id")))
                      .arg(row.asUInt64(QStringLiteral("schedule_id")))
                      .arg(row.asUInt64(QStringLiteral("simulate_display_plan_id")));
            return true;
        };
        DuplicateIndex index;
        QString key;
        for (int i = 0; i < table.recordCount(); ++i) {
            const QVTRecord row = table.records(i);
            if (keyOf(row, key))
                index.add(key, row);
        }
        for (const QVTRecord &merged : records) {
            if (!keyOf(merged, key))
                continue;
            const QVTRecord first = index.victim(key, merged, least, inserting);
            if (first.isNull())
                continue;
            index.removed(first.id64());
            table.remove(first);
        }
        return;
    }
    if (name == QLatin1String("schedule")) {
        // Each merged row asks the table anew, so rows removed in earlier turns are no longer
        // counted and no index is needed.
        for (const QVTRecord &merged : records) {
            if (merged.asInteger(QStringLiteral("schedule_type")) == 1)
                continue;
            // A number only: the filter is built from no text of the row.
            const QVTRecordList same = table.createRecordList(
                QStringLiteral("(unique_id = %1) and (schedule_type = 0)").arg(merged.asInt64(QStringLiteral("unique_id"))));
            if (same.count() < least)
                continue;
            const QVTRecord first = same.at(0);
            if (inserting && first.id64() == merged.id64())
                continue;
            table.remove(first);
        }
    }
}

// Links tasks to the elements of the segments they name. Existing links are kept, and the new rows
// are gathered and appended in one call at the end.
void SyncServer::relateElementsBySegment()
{
    MirelProject *project = MirelProject::instance();
    QVTTable schedule = project->table(QStringLiteral("schedule"));
    QVTTable relations = project->table(QStringLiteral("schedule_edo"));
    EdoManager *manager = EdoManager::instance();
    if (schedule.isNull() || relations.isNull() || !manager)
        return;
    // Segment -> element type -> elements, in the manager's order.
    QHash<quint64, QHash<quint64, QVector<const Edo *>>> index;
    for (const EdoManager::FloorEdos &floor : manager->getAllEdo()) {
        for (const Edo *edo : floor) {
            // Elements without a segment are left out, so a segment id that does not parse and
            // reads as 0 finds nothing further down.
            if (edo && edo->segmentID() != 0)
                index[edo->segmentID()][quint64(edo->elementTypeID())].append(edo);
        }
    }
    QVTRecordList added = QVTRecordList::create();
    for (int i = 0; i < schedule.recordCount(); ++i) {
        const QVTRecord task = schedule.records(i);
        const QString info = task.asString(QStringLiteral("relate_segment_info"));
        if (task.dataIsNull(QStringLiteral("relate_state")) || task.asInteger(QStringLiteral("relate_state")) != 1
            || info.isEmpty())
            continue;
        // Holds for the whole task, so an element that several groups of the info lead to is
        // linked once.
        QSet<quint64> existing;
        const QVTRecordList own = task.detailRecords(QStringLiteral("schedule_edo"), QStringLiteral("~schedule_id"));
        for (const QVTRecord &row : own)
            existing.insert(row.asUInt64(QStringLiteral("edo_id")));
        // Groups are split at semicolons, and in each the segment id comes first and the element
        // types follow: 5,10,11;6,10 stands for types 10 and 11 of segment 5 and type 10 of
        // segment 6. A group without a type is skipped.
        for (const QString &group : info.split(QLatin1Char(';'))) {
            const QStringList parts = group.split(QLatin1Char(','));
            if (parts.size() < 2)
                continue;
            const auto segment = index.constFind(parts.at(0).trimmed().toULongLong());
            if (segment == index.constEnd())
                continue;
            for (int p = 1; p < parts.size(); ++p) {
                const auto elements = segment->constFind(parts.at(p).trimmed().toULongLong());
                if (elements == segment->constEnd())
                    continue;
                for (const Edo *edo : *elements) {
                    // A type named twice must not add its elements twice.
                    if (existing.contains(edo->edoID()))
                        continue;
                    // The new row is not in the table until the append, so the set has to remember
                    // its element.
                    existing.insert(edo->edoID());
                    QVTRecord row = relations.newRecord();
                    row.setAsUInt64(QStringLiteral("schedule_id"), task.id64());
                    row.setAsUInt64(QStringLiteral("simulate_display_plan_id"),
                                    task.asUInt64(QStringLiteral("simulate_display_plan_id")));
                    row.setAsUInt64(QStringLiteral("edo_id"), edo->edoID());
                    row.setAsUInt64(QStringLiteral("floor_id"), edo->floorID());
                    row.setAsInteger(QStringLiteral("element_type_id"), edo->elementTypeID());
                    row.setAsString(QStringLiteral("edo_name"), edo->name());
                    added.add(row);
                }
            }
        }
    }
    if (!added.isEmpty())
        relations.append(added);
}
