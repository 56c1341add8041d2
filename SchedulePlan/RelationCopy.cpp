/*
 * Gives target tasks the elements on their floors that fit the flow segments and element types of
 * a source task. copyToFloors turns the source's elements into sorted segment keys, collects the
 * element ids the scheme already uses, and sorts the matching elements of the wanted floors into
 * one vector. Each target cuts its floor ranges out of that vector by binary search, and the set
 * of taken ids, shared by all targets, keeps an element from being given twice. The changes to the
 * tables run in one model transaction. floorIndex offers the filed elements as a hash for lookup
 * by text key instead.
 */
#include "RelationCopy.h"

#include "CurrentSchedulePlan.h"
#include "TaskRelationWriter.h"

#include <Edo.h>
#include <EdoManager.h>
#include <KRVException.h>
#include <MirelProject.h>
#include <QVTModel.h>
#include <QVTRecordList.h>
#include <QVTTable.h>

#include <algorithm>
#include <vector>

namespace RelationCopy {

namespace {

const QString kScheme = QStringLiteral("simulate_display_plan_id");

// "segmentName-typeId" of an element into a reused string.
void writeSegmentKey(QString &key, const Edo *edo)
{
    // Shrinking to length 0 keeps the buffer, so a scan over many elements need not allocate for
    // each key.
    key.resize(0);
    key += edo->segmentName();
    key += QLatin1Char('-');
    TaskRelationWriter::appendDecimal(key, qint64(edo->elementTypeID()));
}

// "floorId-segmentName-typeId", as QString::number and + give it, in one
// allocation: the index holds one per element.
QString floorKey(const Edo *edo)
{
    QString key;
    // 20 digits hold the largest quint64 and 11 characters hold -2147483648, the longest 32-bit
    // number; the two ones are the dashes.
    key.reserve(20 + 1 + edo->segmentName().size() + 1 + 11);
    TaskRelationWriter::appendDecimal(key, quint64(edo->floorID()));
    key += QLatin1Char('-');
    key += edo->segmentName();
    key += QLatin1Char('-');
    TaskRelationWriter::appendDecimal(key, qint64(edo->elementTypeID()));
    return key;
}

// Calls fn(element) for each element or slice filed under its floor: the
// slices of an element with slices, otherwise the element when it lies in
// a flow segment; only on the listed floors when a list is given.
template <class Fn>
void forEachFiled(EdoManager *manager, const QSet<quint64> *floors, Fn fn)
{
    // A null pointer means every floor, while an empty set means none.
    auto wanted = [floors](const Edo *e) { return !floors || floors->contains(e->floorID()); };
    const EdoManager::AllEdos &all = manager->getAllEdo();
    for (auto floor = all.cbegin(); floor != all.cend(); ++floor)
        for (auto it = floor.value().cbegin(); it != floor.value().cend(); ++it) {
            Edo *edo = it.value();
            // A slice met here is skipped because it is reached through the element it belongs to;
            // fn would otherwise get it twice.
            if (!edo || edo->isSlice())
                continue;
            if (edo->hasSlice()) {
                // The floor test uses the slice's own floor, not that of its element.
                for (Edo *slice : edo->getSliced())
                    if (wanted(slice))
                        fn(slice);
            } else if (edo->segmentID() != 0 && wanted(edo)) {
                fn(edo);
            }
        }
}

// An element whose segment key is one of the source's, by floor, key
// position and id.
struct Matched
{
    quint64 floor;
    // Index of the segment key in the source's sorted key list, so sorting and searching compare
    // numbers instead of strings.
    int key;
    quint64 id;
    Edo *edo;
    bool operator<(const Matched &o) const
    {
        // copyToFloors relies on this order: floor first makes each floor one contiguous range,
        // key second makes each key one run inside it, and the id settles the order within a run.
        return floor != o.floor ? floor < o.floor : key != o.key ? key < o.key : id < o.id;
    }
};

// The filed elements of the floors whose segment key is in the list, sorted.
std::vector<Matched> matchedElements(EdoManager *manager, const QSet<quint64> &floors, const QStringList &keys)
{
    QHash<QString, int> position;
    position.reserve(keys.size());
    for (int i = 0; i < keys.size(); ++i)
        position.insert(keys[i], i);
    std::vector<Matched> matched;
    QString key;
    forEachFiled(manager, &floors, [&](Edo *edo) {
        writeSegmentKey(key, edo);
        const auto at = position.constFind(key);
        if (at != position.cend())
            matched.push_back({edo->floorID(), at.value(), edo->ID(), edo});
    });
    std::sort(matched.begin(), matched.end());
    return matched;
}

// The floor id a target's floor text names: only its plain decimal form
// names one.
bool floorOf(const QString &text, quint64 &id)
{
    bool ok = false;
    id = text.toULongLong(&ok);
    // The number must print back as the same text: "12" passes, while "012" reads as 12 but prints
    // as "12" and is refused.
    return ok && QString::number(id) == text;
}

} // namespace

QString segmentKey(const Edo *edo)
{
    QString key;
    writeSegmentKey(key, edo);
    return key;
}

// Resolves each relation row of the source to its element and collects the keys. An element with
// slices contributes the keys of its slices and not its own; rows whose element getEdo does not
// find are skipped. Equal keys merge in the set.
QSet<QString> sourceKeys(const QVTRecord &source, EdoManager *manager)
{
    QSet<QString> keys;
    if (source.isNull() || !manager)
        return keys;
    for (const QVTRecord &r : source.detailRecords(QStringLiteral("schedule_edo"))) {
        const Edo *edo = manager->getEdo(r.asUInt64(QStringLiteral("floor_id")), r.asUInt64(QStringLiteral("edo_id")));
        if (!edo)
            continue;
        if (edo->hasSlice()) {
            for (const Edo *slice : edo->getSliced())
                keys.insert(segmentKey(slice));
        } else if (edo->segmentID() != 0) {
            keys.insert(segmentKey(edo));
        }
    }
    return keys;
}

FloorIndex floorIndex(EdoManager *manager, const QSet<quint64> *floors)
{
    FloorIndex index;
    if (!manager)
        return index;
    forEachFiled(manager, floors, [&index](Edo *edo) { index[floorKey(edo)].append(edo); });
    // Fixed order within a key: by element id.
    for (auto it = index.begin(); it != index.end(); ++it)
        std::sort(it.value().begin(), it.value().end(), [](const Edo *a, const Edo *b) { return a->ID() < b->ID(); });
    return index;
}

Result copyToFloors(const QVTRecord &source, const QVector<Target> &targets, EdoManager *manager)
{
    Result result;
    QStringList keyList = sourceKeys(source, manager).values();
    // hadKeys stays false with ok still true, which lets the caller tell a source without segments
    // from a copy that found nothing to give.
    if (keyList.isEmpty())
        return result;
    result.hadKeys = true;
    // A QSet has no fixed order. Sorting makes the key positions, and with them the order of the
    // new rows, the same on every run.
    std::sort(keyList.begin(), keyList.end());
    MirelProject *project = MirelProject::instance();
    QVTTable relations = project->table(QStringLiteral("schedule_edo"));
    QVTTable schedule = project->table(QStringLiteral("schedule"));
    // A null scheme counts as 0, here and for the tasks below, so tasks without a scheme are
    // compared with each other.
    const quint64 scheme = source.dataIsNull(kScheme) ? 0 : source.asUInt64(kScheme);

    // Elements already related to a task of the scheme in the current plan.
    QSet<quint64> taken;
    const QVTRecordList tasks = schedule.createRecordList(CurrentSchedulePlan::instance()->filterText());
    for (const QVTRecord &task : tasks) {
        const quint64 own = task.dataIsNull(kScheme) ? 0 : task.asUInt64(kScheme);
        if (own != scheme)
            continue;
        for (const QVTRecord &r : task.detailRecords(QStringLiteral("schedule_edo")))
            taken.insert(r.asUInt64(QStringLiteral("edo_id")));
    }
    // Only the floors the targets ask for are indexed.
    QSet<quint64> floorIds;
    for (const Target &target : targets)
        for (const QString &part : target.floorIds.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            bool ok = false;
            // This reading is looser than floorOf: "012" adds floor 12 to the candidates, but no
            // target receives elements through that text.
            const quint64 id = part.toULongLong(&ok);
            if (ok)
                floorIds.insert(id);
        }
    const std::vector<Matched> matched = manager ? matchedElements(manager, floorIds, keyList) : std::vector<Matched>();
    taken.reserve(taken.size() + int(matched.size()));

    const TaskRelationWriter::RelationRecordMaker maker(relations);
    QVTModel model = relations.model();
    model.beginTransaction();
    try {
        QVTRecordList rows = QVTRecordList::create();
        for (const Target &target : targets) {
            if (target.floorIds.isEmpty())
                continue;
            QVTRecord task = schedule.findByID64(target.taskId);
            if (task.isNull())
                continue;
            // Each of the target's floors as its range of matched elements.
            std::vector<std::pair<std::vector<Matched>::const_iterator, std::vector<Matched>::const_iterator>> floors;
            for (const QString &text : target.floorIds.split(QLatin1Char(','))) {
                quint64 floor = 0;
                if (!floorOf(text, floor))
                    continue;
                // A floor without matches gives an empty range, which the loops below pass over. A
                // floor named twice gives the same range twice, and the taken ids stop the second
                // pass.
                const auto from = std::lower_bound(matched.cbegin(), matched.cend(), floor,
                                                   [](const Matched &m, quint64 f) { return m.floor < f; });
                floors.emplace_back(from, std::upper_bound(from, matched.cend(), floor, [](quint64 f, const Matched &m) {
                                        return f < m.floor;
                                    }));
            }
            int received = 0;
            // Keys run outside and floors inside, so rows come by key, then in the order of the
            // floor text, then by id. Keys A-1 and B-1 with floors "5,3" give A-1 on 5, A-1 on 3,
            // B-1 on 5, B-1 on 3.
            for (int key = 0; key < keyList.size(); ++key) {
                for (const auto &range : floors) {
                    auto it = std::lower_bound(range.first, range.second, key,
                                               [](const Matched &m, int k) { return m.key < k; });
                    for (; it != range.second && it->key == key; ++it) {
                        Edo *edo = it->edo;
                        if (taken.contains(edo->ID()))
                            continue;
                        rows.add(maker.make(task.id64(), scheme, edo->ID(), edo->floorID(), edo->elementTypeID(),
                                            edo->name()));
                        // Marked at once, so when several targets want the same element, the first
                        // in the list gets it.
                        taken.insert(edo->ID());
                        ++received;
                    }
                }
            }
            if (received) {
                task.setAsInteger(QStringLiteral("relate_state"), 1);
                // Scheme 0 is not written; the target's own field then stays as it was.
                if (scheme)
                    task.setAsUInt64(kScheme, scheme);
                result.changed.append(task);
                result.prepared += received;
            }
        }
        if (!rows.isEmpty())
            relations.append(rows);
        // Called before the transaction ends, so a KRVException from here also rolls back the new
        // rows and the relate states.
        TaskRelationWriter::writeSegmentInfo(result.changed, manager);
    } catch (const KRVException &e) {
        model.rollback();
        // The count and the changed tasks describe work that was just rolled back, so they are
        // dropped. hadKeys is set again because the source did have keys.
        result = Result();
        result.hadKeys = true;
        result.ok = false;
        result.error = e.message();
        return result;
    }
    model.endTransaction();
    return result;
}

} // namespace RelationCopy
