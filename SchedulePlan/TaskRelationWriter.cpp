/*
 * Turns the pending sets of elements for a schedule task into schedule_edo rows and keeps a short
 * text on the task about the segments it covers. Saving works out which elements the task holds,
 * collects the rows to remove and to add, applies them in batches and only then rewrites the
 * summary, because the summary reads the task's rows and relate_state back. The summary side
 * gathers held elements as sorted lists, counts the same keys in the model and compares the two
 * numbers per segment and type. The run scans and binary searches rely on that sorted order.
 */
#include "TaskRelationWriter.h"

#include <Edo.h>
#include <EdoManager.h>
#include <KRVException.h>
#include <MirelProject.h>
#include <QVTField.h>
#include <QVTFieldSchemas.h>
#include <QVTTableSchema.h>
#include <QVTModel.h>
#include <QVTTable.h>

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

namespace TaskRelationWriter {

namespace {

const QString kEdoId = QStringLiteral("edo_id");
const QString kFloorId = QStringLiteral("floor_id");
const QString kScheme = QStringLiteral("simulate_display_plan_id");
const QString kRelateState = QStringLiteral("relate_state");

// The floor narrows the search first; the search by id alone catches an element that is not under
// the floor its relation row names. On null the callers fall back to what the row says and do not
// judge the element.
Edo *lookup(EdoManager *manager, quint64 floor, quint64 id)
{
    if (!manager)
        return nullptr;
    Edo *edo = manager->getEdo(floor, id);
    return edo ? edo : manager->getEdo(id);
}

// Compares by id64, so two record objects for the same row count as one task.
void addOnce(QVTRecordList &list, const QVTRecord &task)
{
    for (const QVTRecord &r : list)
        if (r.id64() == task.id64())
            return;
    list.add(task);
}

// Runs the writes in one transaction of the model; a failure rolls back.
template <typename Work> bool inTransaction(QVTModel model, QString &error, Work work)
{
    model.beginTransaction();
    try {
        // The work reports failure by throwing; a plain return ends the transaction normally.
        work();
    } catch (const KRVException &e) {
        model.rollback();
        error = e.message();
        return false;
    } catch (const std::exception &e) {
        model.rollback();
        error = QString::fromLocal8Bit(e.what());
        return false;
    }
    model.endTransaction();
    return true;
}

} // namespace

// The positions come from the schema of the same table in which make() creates its records, so
// they fit those records.
RelationRecordMaker::RelationRecordMaker(const QVTTable &relations) : m_relations(relations)
{
    const QVTFieldSchemas fields = relations.tableSchema().fieldSchemas();
    m_task = fields.indexOf(QStringLiteral("schedule_id"));
    m_edo = fields.indexOf(kEdoId);
    m_scheme = fields.indexOf(kScheme);
    m_floor = fields.indexOf(kFloorId);
    m_type = fields.indexOf(QStringLiteral("element_type_id"));
    m_name = fields.indexOf(QStringLiteral("edo_name"));
}

QVTRecord RelationRecordMaker::make(quint64 taskId, quint64 scheme, quint64 edoId, quint64 floor, int type,
                                    const QString &name) const
{
    QVTRecord r = m_relations.newRecord();
    r.setAsUInt64(m_task, taskId);
    r.setAsUInt64(m_edo, edoId);
    // A scheme of 0 means none, and the field is then left unset instead of storing 0.
    if (scheme)
        r.setAsUInt64(m_scheme, scheme);
    r.setAsUInt64(m_floor, floor);
    r.setAsInteger(m_type, type);
    r.setAsString(m_name, name);
    return r;
}

bool fitsMode(const Edo *edo, int mode)
{
    // An element missing from the model cannot be judged, so it passes and its relation is not
    // dropped on that ground.
    if (!edo)
        return true;
    if (mode == 1)
        return !edo->hasSlice();
    if (mode == 2)
        return !edo->isSlice();
    // Modes other than 1 and 2 put no limit on elements.
    return true;
}

quint64 firstDisplayScheme()
{
    MirelProject *project = MirelProject::instance();
    if (!project || !project->isLoaded())
        return 0;
    const QVTTable schemes = project->table(QStringLiteral("simulate_display_plan"));
    return schemes.isNull() || schemes.recordCount() == 0 ? 0 : schemes.records(0).id64();
}

Result saveTaskRelations(QVTRecord task, const RelationSets &sets, int mode, bool placedModified)
{
    Result result;
    // ok starts as true, so a task that is null or in no table ends as a success with nothing
    // written.
    if (task.isNull() || !task.isInTable())
        return result;
    MirelProject *project = MirelProject::instance();
    QVTTable relations = project ? project->table(QStringLiteral("schedule_edo")) : QVTTable();
    if (relations.isNull()) {
        result.ok = false;
        result.error = QStringLiteral("schedule_edo");
        return result;
    }
    EdoManager *manager = EdoManager::instance();
    const quint64 first = firstDisplayScheme();
    // A null state reads as 0, so a first save with mode 1 counts as a change of mode and runs the
    // misfit pass below.
    const int storedState = task.dataIsNull(kRelateState) ? 0 : task.asInteger(kRelateState);
    const quint64 ownScheme = task.dataIsNull(kScheme) ? 0 : task.asUInt64(kScheme);
    // New rows take the task's own scheme and fall back to the first one: own 0 and first 7 give
    // 7.
    const quint64 scheme = ownScheme ? ownScheme : first;
    const quint64 taskId = task.id64();
    bool changed = false;

    const RelationRecordMaker maker(relations);
    result.ok = inTransaction(relations.model(), result.error, [&] {
        // Ids of the elements the task will hold. It shrinks with cancels and grows as rows are
        // queued, so an element that is in both the taken and the new set gets one row.
        QSet<quint64> held;
        const QVTRecordList existing = task.detailRecords(QStringLiteral("schedule_edo"));
        for (const QVTRecord &r : existing)
            held.insert(r.asUInt64(kEdoId));
        QVTRecordList doomed = QVTRecordList::create();
        for (auto it = sets.m_removedRelates.cbegin(); it != sets.m_removedRelates.cend(); ++it) {
            if (it.value().isInTable())
                doomed.add(it.value());
            // Cancels run first so that a later loop can relate the same element again: with 42
            // both removed and new, its old row goes and one fresh row is made.
            held.remove(it.key());
            changed = true;
        }
        // Take-overs: the other task's record goes and the element is related anew.
        QVTRecordList fresh = QVTRecordList::create();
        for (auto it = sets.m_takenRelates.cbegin(); it != sets.m_takenRelates.cend(); ++it) {
            const QVTRecord old = it.value();
            changed = true;
            if (old.isInTable())
                doomed.add(old);
            // The floor is read from the old row, which stays in the table until the batch removal
            // after both loops.
            const quint64 floor = old.asUInt64(kFloorId);
            const Edo *edo = lookup(manager, floor, it.key());
            if (held.contains(it.key()) || (storedState != mode && edo && !fitsMode(edo, mode)))
                continue;
            held.insert(it.key());
            // An element that is not found in the model keeps the type and name stored in the old
            // row.
            fresh.add(maker.make(taskId, scheme, it.key(), floor,
                                 edo ? edo->elementTypeID() : old.asInteger(QStringLiteral("element_type_id")),
                                 edo ? edo->name() : old.asString(QStringLiteral("edo_name"))));
        }
        for (auto it = sets.m_newEdos.cbegin(); it != sets.m_newEdos.cend(); ++it) {
            const Edo *edo = it.value();
            if (!edo || !fitsMode(edo, mode) || held.contains(edo->ID()))
                continue;
            held.insert(edo->ID());
            fresh.add(maker.make(taskId, scheme, edo->ID(), edo->floorID(), edo->elementTypeID(), edo->name()));
            changed = true;
        }
        if (!doomed.isEmpty())
            relations.model().batchRemoveRecord(doomed);
        if (!fresh.isEmpty())
            relations.append(fresh);
        // A changed mode drops the task's relations that do not fit it (the
        // ones made above fit).
        if (storedState != mode) {
            QVTRecordList misfits = QVTRecordList::create();
            // Some of these rows may have just gone with the doomed batch; isInTable keeps them
            // from being removed a second time.
            for (const QVTRecord &r : existing) {
                if (!r.isInTable())
                    continue;
                const Edo *edo = lookup(manager, r.asUInt64(kFloorId), r.asUInt64(kEdoId));
                if (edo && !fitsMode(edo, mode))
                    misfits.add(r);
            }
            if (!misfits.isEmpty()) {
                relations.model().batchRemoveRecord(misfits);
                changed = true;
            }
        }
        // Must precede writeSegmentInfo, which looks at relate_state to decide whether the task
        // gets a summary at all.
        task.setAsInteger(kRelateState, mode);
        if (changed && task.dataIsNull(kScheme) && first)
            task.setAsUInt64(kScheme, first);
        // Runs after the removals and the append because it reads the task's detail rows afresh,
        // and inside the transaction so that a failure also undoes the rows.
        writeSegmentInfo({task}, manager);
    });
    // placedModified reports the task even when none of the relation sets altered anything.
    if (result.ok && (changed || placedModified))
        addOnce(result.changed, task);
    return result;
}

Result clearTaskRelations(const QVector<QVTRecord> &tasks)
{
    Result result;
    MirelProject *project = MirelProject::instance();
    QVTTable relations = project ? project->table(QStringLiteral("schedule_edo")) : QVTTable();
    if (relations.isNull())
        return result;
    result.ok = inTransaction(relations.model(), result.error, [&] {
        QVTRecordList doomed = QVTRecordList::create();
        for (const QVTRecord &task : tasks) {
            if (task.isNull())
                continue;
            // The rows are found by a filter on the task id; for task 17 it reads "(schedule_id =
            // 17)".
            const QVTRecordList rows = relations.createRecordList(
                QStringLiteral("(%1 = %2)").arg(QStringLiteral("schedule_id")).arg(task.id64()));
            for (const QVTRecord &r : rows)
                doomed.add(r);
        }
        if (!doomed.isEmpty())
            relations.model().batchRemoveRecord(doomed);
        // Null fields put the task back to the state that saveTaskRelations reads as mode 0
        // without a scheme. Tasks that had no rows are reset and reported too.
        for (QVTRecord task : tasks) {
            if (task.isNull())
                continue;
            task.setDataIsNull(kRelateState, true);
            task.setDataIsNull(kScheme, true);
            task.setDataIsNull(QStringLiteral("relate_segment_info"), true);
            addOnce(result.changed, task);
        }
    });
    return result;
}

namespace {

// One element of a segment: segment, element type, element id.
struct SegmentElement
{
    // countSegmentTypes stores a key's position in its list here when it is given one, and leaves
    // the type at 0.
    quint64 segment;
    int type;
    quint64 edo;
    bool operator<(const SegmentElement &o) const
    {
        // Segment first, then type, then id: this puts equal segment and type next to each other,
        // which forEachSegmentType needs.
        return segment != o.segment ? segment < o.segment : type != o.type ? type < o.type : edo < o.edo;
    }
    bool operator==(const SegmentElement &o) const { return segment == o.segment && type == o.type && edo == o.edo; }
};

// Sorted by segment, type and id, each element once.
using HeldElements = std::vector<SegmentElement>;
using SegmentType = QPair<quint64, int>;
// Sorted keys, each once, with the model's element count of each.
using SortedCounts = std::vector<std::pair<SegmentType, int>>;

template <class T>
void sortUnique(std::vector<T> &v)
{
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
}

// Calls fn(segment, type, number of elements) for each run of equal
// segment and type.
template <class F>
void forEachSegmentType(const HeldElements &held, F fn)
{
    // Needs sorted input without duplicates, so that the run length is the number of distinct
    // elements. (5,2,10), (5,2,11), (5,3,12) lead to fn(5,2,2) and fn(5,3,1).
    for (size_t i = 0; i < held.size();) {
        size_t j = i + 1;
        while (j < held.size() && held[j].segment == held[i].segment && held[j].type == held[i].type)
            ++j;
        fn(held[i].segment, held[i].type, int(j - i));
        i = j;
    }
}

// Distinct elements per key of the model; only the listed keys (sorted,
// each once) when a list is given.
SortedCounts countSegmentTypes(EdoManager *manager, const std::vector<SegmentType> *only)
{
    SortedCounts counts;
    // A null list means every key, an empty list means none, so the walk over the model can be
    // skipped.
    if (!manager || (only && only->empty()))
        return counts;
    // (key, element) pairs, the key as its position in the list when
    // there is one.
    HeldElements elements;
    // Each listed segment's run of keys: the list is sorted by segment.
    std::unordered_map<quint64, std::pair<size_t, size_t>> segments;
    // Keys (5,2), (5,3), (9,1) give segment 5 the positions 0 up to but not including 2, and
    // segment 9 the positions 2 up to 3. Elements of unlisted segments then drop out with one hash
    // lookup.
    if (only) {
        segments.reserve(only->size());
        for (size_t i = 0; i < only->size();) {
            size_t j = i + 1;
            while (j < only->size() && (*only)[j].first == (*only)[i].first)
                ++j;
            segments.emplace((*only)[i].first, std::make_pair(i, j));
            i = j;
        }
    }
    const EdoManager::AllEdos &all = manager->getAllEdo();
    for (auto floor = all.cbegin(); floor != all.cend(); ++floor)
        for (auto it = floor.value().cbegin(); it != floor.value().cend(); ++it) {
            const Edo *edo = it.value();
            // Segment 0 stands for no segment; heldElements skips it as well, so both sides count
            // the same kind of element.
            if (!edo || edo->segmentID() == 0)
                continue;
            const SegmentType key(edo->segmentID(), edo->elementTypeID());
            if (!only) {
                elements.push_back({key.first, key.second, edo->edoID()});
                continue;
            }
            // The listed keys of the element's segment, then its type among them.
            const auto range = segments.find(key.first);
            if (range == segments.end())
                continue;
            const auto from = only->begin() + range->second.first, to = only->begin() + range->second.second;
            // With the keys above, an element of segment 5 and type 3 is found at position 1 and
            // stored as (1, 0, id).
            const auto at = std::lower_bound(from, to, key);
            if (at != to && *at == key)
                elements.push_back({quint64(at - only->begin()), 0, edo->edoID()});
        }
    // Removes repeats, so an element reached more than once in the walk counts once.
    sortUnique(elements);
    // Positions ascend in the same order as the listed keys, so the result is sorted by key either
    // way, as countOf requires. A key without elements gets no entry.
    forEachSegmentType(elements, [&](quint64 segment, int type, int n) {
        counts.emplace_back(only ? (*only)[size_t(segment)] : SegmentType(segment, type), n);
    });
    return counts;
}

// Binary search over the keys alone; a key that was not counted yields 0.
int countOf(const SortedCounts &counts, quint64 segment, int type)
{
    const SegmentType key(segment, type);
    const auto at = std::lower_bound(counts.begin(), counts.end(), key,
                                     [](const std::pair<SegmentType, int> &c, const SegmentType &k) { return c.first < k; });
    return at != counts.end() && at->first == key ? at->second : 0;
}

bool holdsSegments(const QVTRecord &task)
{
    return !task.isNull() && !task.dataIsNull(kRelateState) && task.asInteger(kRelateState) == 1;
}

HeldElements heldElements(const QVTRecord &task, EdoManager *manager)
{
    HeldElements held;
    if (!manager)
        return held;
    const QVTRecordList rows = task.detailRecords(QStringLiteral("schedule_edo"));
    if (rows.isEmpty())
        return held;
    // Field positions are taken from the first row, hence the check for an empty list before it.
    const QVTFieldSchemas fields = rows.records(0).tableSchema().fieldSchemas();
    const int floorField = fields.indexOf(kFloorId);
    const int edoField = fields.indexOf(kEdoId);
    held.reserve(size_t(rows.count()));
    // A task's rows mostly share a floor: its elements are looked up once.
    const EdoManager::AllEdos &all = manager->getAllEdo();
    auto floorEdos = all.cend();
    for (const QVTRecord &r : rows) {
        const quint64 floor = r.asUInt64(floorField);
        // The iterator moves only when the floor differs from the previous row's. Rows whose floor
        // or element is not in the model add nothing.
        if (floorEdos == all.cend() || floorEdos.key() != floor)
            floorEdos = all.constFind(floor);
        const Edo *edo = floorEdos == all.cend() ? nullptr : floorEdos.value().value(r.asUInt64(edoField), nullptr);
        if (edo && edo->segmentID() != 0)
            held.push_back({edo->segmentID(), edo->elementTypeID(), edo->edoID()});
    }
    sortUnique(held);
    return held;
}

// countIn(segment, type): the model's element count of the key.
template <class Count>
QString heldText(const HeldElements &held, Count countIn)
{
    // Example: segment 5 holds 2 of 2 elements of type 2 and 1 of 4 of type 3, segment 7 holds 1
    // of 3 of type 2, segment 9 holds 1 of 1 of type 1. The text is "5,2;9,1".
    QStringList entries;
    QString entry;
    bool typed = false;
    quint64 current = 0;
    // An entry is kept only once a type has been added; a segment without a fully covered type,
    // such as 7 above, is dropped.
    auto close = [&] {
        if (typed)
            entries << entry;
        entry.clear();
        typed = false;
    };
    forEachSegmentType(held, [&](quint64 segment, int type, int n) {
        // The empty test starts the first entry whatever its segment id is, since current begins
        // at 0.
        if (entry.isEmpty() || segment != current) {
            close();
            current = segment;
            appendDecimal(entry, segment);
        }
        const int all = countIn(segment, type);
        if (all > 0 && n == all) {
            entry += QLatin1Char(',');
            // The cast picks the signed overload; a plain int would be ambiguous between the two.
            appendDecimal(entry, qint64(type));
            typed = true;
        }
    });
    // The loop closes an entry only when the next segment begins, so the last one is closed here.
    close();
    return entries.join(QLatin1Char(';'));
}

} // namespace

void appendDecimal(QString &out, quint64 value)
{
    // The largest 64-bit value, 18446744073709551615, has exactly 20 digits; no terminator is
    // stored because the length is passed along.
    char buf[20];
    char *const end = buf + sizeof buf;
    char *p = end;
    // The body runs at least once, so 0 is written as "0". Digits come out last first and fill the
    // buffer from its end.
    do {
        *--p = char('0' + value % 10);
        value /= 10;
    } while (value);
    out.append(QLatin1String(p, int(end - p)));
}

void appendDecimal(QString &out, qint64 value)
{
    if (value < 0) {
        out += QLatin1Char('-');
        // Negating in unsigned arithmetic also works for the lowest value, whose positive
        // counterpart does not fit in qint64.
        appendDecimal(out, 0 - quint64(value));
    } else {
        appendDecimal(out, quint64(value));
    }
}

SegmentTypeCounts segmentTypeCounts(EdoManager *manager, const QSet<QPair<quint64, int>> *only)
{
    std::vector<SegmentType> keys;
    if (only) {
        keys.assign(only->cbegin(), only->cend());
        // A QSet has no order, while countSegmentTypes needs sorted keys; they are distinct
        // already.
        std::sort(keys.begin(), keys.end());
    }
    SegmentTypeCounts counts;
    for (const auto &c : countSegmentTypes(manager, only ? &keys : nullptr))
        counts.insert(c.first, c.second);
    return counts;
}

QString segmentInfoText(const QVTRecord &task, const SegmentTypeCounts &model, EdoManager *manager)
{
    if (!holdsSegments(task))
        return QString();
    // The counts must cover the segments and types the task holds: a key missing from them reads
    // as 0 and its type is left out of the text.
    return heldText(heldElements(task, manager),
                    [&model](quint64 segment, int type) { return model.value(qMakePair(segment, type)); });
}

void writeSegmentInfo(const QVector<QVTRecord> &tasks, EdoManager *manager)
{
    // Each task's elements are gathered once; only the segments and types
    // they hold are counted in the model.
    std::vector<HeldElements> perTask(size_t(tasks.size()));
    std::vector<SegmentType> keys;
    for (int i = 0; i < tasks.size(); ++i) {
        if (!holdsSegments(tasks[i]) || !manager)
            continue;
        perTask[size_t(i)] = heldElements(tasks[i], manager);
        forEachSegmentType(perTask[size_t(i)], [&keys](quint64 segment, int type, int) { keys.emplace_back(segment, type); });
    }
    // Tasks may share keys, and countSegmentTypes expects each key once and in order. One walk
    // over the model then serves all tasks.
    sortUnique(keys);
    const SortedCounts model = countSegmentTypes(manager, &keys);
    for (int i = 0; i < tasks.size(); ++i) {
        QVTRecord task = tasks[i];
        // A task outside relate state 1 gets an empty text, which replaces a summary from an
        // earlier mode.
        if (!task.isNull())
            task.setAsString(QStringLiteral("relate_segment_info"),
                             holdsSegments(task) ? heldText(perTask[size_t(i)],
                                                            [&model](quint64 segment, int type) {
                                                                return countOf(model, segment, type);
                                                            })
                                                 : QString());
    }
}

} // namespace TaskRelationWriter
