// Table operations: value writes, inserts, removals with cascade, clears,
// sorts and new records, each with its events, journal and indexes.
#include "KRVException.h"
#include "QVTData_p.h"
#include "QVTEventList.h"
#include "QVTExpr_p.h"

#include <QVarLengthArray>

#include <algorithm>
#include <unordered_set>

namespace qvtd {

void writeValue(const std::shared_ptr<RecordData> &rec, const std::shared_ptr<FieldSchemaData> &f, const QVariant &stored)
{
    if (rec->values.holds(f->slot, stored))
        return;
    if (!rec->inTable) { // no table: no events, journal or indexes
        rec->setRaw(f->slot, stored);
        return;
    }
    auto t = rec->table();
    ModelData *m = t ? t->model() : nullptr;
    const bool live = rec->inTable && t && m && m->eventsOn();
    if (live && !f->beforeUpdate->empty()) {
        EventDepthGuard g(m);
        FieldRef ref;
        ref.rec = rec;
        ref.fs = f;
        bool accept = true;
        QVTBeforeUpdateFieldEventList(f->beforeUpdate).dispatch([&](IQVTBeforeUpdateFieldEvent *h, bool flag) {
            if (accept)
                h->onBeforeUpdateField(&ref, stored, flag, &accept);
        });
        if (!accept)
            return;
        if (rec->values.holds(f->slot, stored))
            return;
    }
    const bool inTable = rec->inTable && t;
    const bool isKey = inTable && rec->schema->primaryKey() == f.get();
    if (inTable) {
        if (journaling(m) && !isKey && rec->values.canMove(f->slot)) {
            // the old cell goes to the journal as it is kept
            UndoOp op{UndoOp::Value, t, rec, f->slot, QVariant(), -1, {}, {}};
            op.cell = rec->values.moveOut(f->slot);
            journal(m, std::move(op));
        } else if (journaling(m)) {
            journal(m, UndoOp{UndoOp::Value, t, rec, f->slot, rec->value(f->slot), -1, {}, {}});
        }
        if (isKey)
            unindexRecord(t.get(), rec.get());
    }
    rec->setRaw(f->slot, stored);
    if (inTable) {
        if (isKey)
            indexRecord(t.get(), rec.get());
        columnWritten(t.get(), rec.get(), f->slot);
        touch(m);
        dataChanged(t.get(), f->slot, m);
    }
    if (live && !f->afterUpdate->empty()) {
        EventDepthGuard g(m);
        FieldRef ref;
        ref.rec = rec;
        ref.fs = f;
        QVTAfterUpdateFieldEventList(f->afterUpdate).dispatch([&](IQVTAfterUpdateFieldEvent *h, bool flag) {
            h->onAfterUpdateField(&ref, flag);
        });
    }
}

// The next drawn key comes after a key that joins the table.
static void countKey(TableData *t, quint64 k)
{
    if (k >= t->nextKey && k != ~quint64(0))
        t->nextKey = k + 1;
}

// recordKey of a record of the schema whose key field is pk, integer
// cells read in place.
static quint64 keyOf(const RecordData *r, const FieldSchemaData *pk)
{
    if (!pk)
        return 0;
    const CellStore::Tag tag = r->values.tag(pk->slot);
    if (tag == CellStore::UInt || tag == CellStore::Int)
        return quint64(r->values.intAt(pk->slot));
    return tag == CellStore::Null ? 0 : recordKey(r);
}

// A record's own fields and its first cells.
static void prefetchRecord(const RecordData *r)
{
    const char *p = reinterpret_cast<const char *>(r);
    __builtin_prefetch(p, 1);
    __builtin_prefetch(p + 64, 1);
    __builtin_prefetch(p + 128);
}

static std::shared_ptr<RecordData> adopt(const std::shared_ptr<TableData> &t, const std::shared_ptr<RecordData> &r)
{
    if (r->schema == t->schema)
        return r;
    // a record of another table: copy it by field name
    auto copy = makeRecord(t->schema);
    for (const auto &f : t->schema->fields) {
        const int src = r->schema->findField(f->name);
        if (src < 0)
            continue;
        const auto &sf = r->schema->fields[size_t(src)];
        copy->setRaw(f->slot, toStorage(*f, EVLData::fromStored(sf->dataType, r->value(sf->slot)).asVariant()));
    }
    return copy;
}

void insertRecords(const std::shared_ptr<TableData> &t, std::vector<std::shared_ptr<RecordData>> recs, int pos, bool held)
{
    if (recs.empty())
        return;
    // A record out of any table has no position: a mark there finds a
    // record listed twice.
    constexpr int kListed = -2;
    // The keys of a bulk append are read in this pass too, which reads
    // every record anyway; the reads of records further on overlap.
    const bool filed = t->idIndexValid && recs.size() > 1;
    const bool counted = t->nextKey != 0;
    const FieldSchemaData *pk = t->schema->primaryKey();
    QVarLengthArray<quint64, 64> keys(filed || counted ? int(recs.size()) : 0);
    constexpr size_t kAhead = 16;
    // Many records are filed after they joined, in the order of their
    // slots; fewer as they join, their slots fetched some records ahead.
    constexpr size_t kManyRecords = 1024;
    const size_t n = recs.size();
    const bool sorted = filed && n >= kManyRecords;
    ModelData *m = t->model();
    const bool atEnd = pos < 0 || size_t(pos) >= t->recs.size();
    const size_t at = atEnd ? t->recs.size() : size_t(pos);
    // Records of a bulk append filed later, or not at all, join in this
    // pass: one read of each record, not two.
    bool joined = n > 1 && (sorted || !filed);
    bool foreign = false; // records of another schema among them
    size_t marked = 0;
    // Record k of the list takes its place in the table.
    auto join = [&t, at](RecordData *r, size_t k) {
        r->inTable = true;
        r->pos = int(at + k);
        if (r->values.size() < t->schema->nextSlot)
            r->values.resize(t->schema->nextSlot);
    };
    auto unmark = [&recs, &marked, &joined] {
        for (size_t j = 0; j < marked; ++j) {
            RecordData *r = recs[j].get();
            r->pos = -1;
            if (joined) {
                r->inTable = false;
                r->indexed = false;
            }
        }
    };
    try {
        for (size_t i = 0; i < n; ++i) {
            if (i + kAhead < n)
                prefetchRecord(recs[i + kAhead].get());
            RecordData *r = recs[i].get();
            if (r->inTable || r->pos == kListed)
                throw KRVException(QStringLiteral("The record is already in a table"), KRVException::State);
            marked = i + 1;
            foreign = foreign || r->schema != t->schema;
            if (!keys.empty())
                keys[i] = keyOf(r, pk);
            if (!joined) {
                r->pos = kListed;
                continue;
            }
            join(r, i);
            if (sorted)
                markIndexed(r, keys[i]);
        }
    } catch (...) {
        unmark();
        throw;
    }
    if (foreign) {
        unmark();
        joined = false;
        for (size_t i = 0; i < n; ++i) {
            auto &r = recs[i];
            if (r->schema != t->schema)
                r = adopt(t, r);
            if (!keys.empty())
                keys[i] = recordKey(r.get());
        }
    }
    try {
        const size_t need = t->recs.size() + recs.size();
        if (need > t->recs.capacity())
            t->recs.reserve(std::max(need, 2 * t->recs.capacity()));
    } catch (...) {
        unmark();
        throw;
    }
    // The table takes the records over. Insert handlers may take records
    // out of the table: the list keeps them for those, unless the caller
    // holds them (copies of records of another schema it does not).
    const bool handled = m && !t->schema->afterInsert->empty();
    const bool kept = handled && (!held || foreign);
    auto &rows = t->recs.change();
    if (kept)
        rows.insert(rows.begin() + long(at), recs.begin(), recs.end());
    else
        rows.insert(rows.begin() + long(at), std::make_move_iterator(recs.begin()), std::make_move_iterator(recs.end()));
    // Until observers run below, the records stay where they joined.
    const std::shared_ptr<RecordData> *added = t->recs.data() + at;
    std::vector<RecordData *> notified;
    if (handled && !kept) {
        notified.reserve(n);
        for (size_t k = 0; k < n; ++k)
            notified.push_back(added[k].get());
    }
    renumber(t.get(), int(at + n));
    if (filed)
        t->idIndex.growFor(t->recs.size());
    const bool undoable = journaling(m);
    for (size_t k = 0; k < n && !joined; ++k) {
        if (k + kAhead < n) {
            prefetchRecord(added[k + kAhead].get());
            if (filed && !sorted)
                t->idIndex.prefetch(keys[k + kAhead]);
        } else if (k == 0 && filed && !sorted) {
            for (size_t j = 0; j < std::min(kAhead, n); ++j)
                t->idIndex.prefetch(keys[j]);
        }
        const auto &r = added[k];
        join(r.get(), k);
        if (n == 1)
            indexAppended(t.get(), r.get());
        else if (sorted)
            markIndexed(r.get(), keys[k]);
        else if (filed)
            indexRecord(t.get(), r.get(), keys[k]);
        if (counted)
            countKey(t.get(), keys[k]);
    }
    for (size_t k = 0; k < n && joined && counted; ++k)
        countKey(t.get(), keys[k]);
    if (sorted)
        fileMarked(t.get(), added, keys.data(), n);
    if (atEnd)
        columnsAppended(t.get(), at, n);
    // One step for the whole append.
    if (undoable)
        journal(m, n == 1 ? UndoOp{UndoOp::Added, t, added[0], -1, QVariant(), -1, {}, {}}
                          : UndoOp{UndoOp::Added, t, nullptr, -1, QVariant(), -1, {added, added + n}, {}});
    if (atEnd && (!t->fieldIndexes.isEmpty() || !t->extremes.isEmpty())) {
        // widen the counted extremes by the new values
        for (auto it = t->extremes.begin(); it != t->extremes.end();) {
            const FieldSchemaData *fs = nullptr;
            for (const auto &f : t->schema->fields)
                if (f->slot == it.key())
                    fs = f.get();
            if (!fs || fs->kind == qfkCalculated) {
                it = t->extremes.erase(it);
                continue;
            }
            for (size_t k = 0; k < n; ++k)
                widenExtremes(it.value(), readValue(added[k].get(), fs));
            ++it;
        }
        // extend the built indexes instead of dropping them
        QVarLengthArray<int, 16> built;
        for (auto it = t->fieldIndexes.begin(); it != t->fieldIndexes.end(); ++it)
            built.append(it.key());
        for (int slot : built) {
            const FieldSchemaData *fs = nullptr;
            for (const auto &f : t->schema->fields)
                if (f->slot == slot)
                    fs = f.get();
            FieldIndex *ix = t->fieldIndexes.value(slot).get();
            if (!fs) {
                t->fieldIndexes.remove(slot);
                continue;
            }
            for (size_t k = 0; k < n; ++k) {
                RecordData *r = added[k].get();
                const QVariant v = r->value(slot);
                if (qvt::isTextType(fs->dataType))
                    ix->textKeys[v.toString()].push_back(r);
                else if (fs->dataType == qdtBoolean)
                    ix->numKeys[v.toBool() ? 1 : 0].push_back(r);
                else if (qvt::isIntegerType(fs->dataType))
                    ix->numKeys[quint64(v.toLongLong())].push_back(r);
                else
                    t->fieldIndexes.remove(slot);
                if (!t->fieldIndexes.contains(slot))
                    break;
            }
        }
        dataChanged(t.get(), kKeepIndexes);
    } else {
        dataChanged(t.get(), -1);
    }
    touch(m);
    if (handled && m->eventsOn()) {
        EventDepthGuard g(m);
        QVTAfterInsertRecordEventList list(t->schema->afterInsert);
        auto batchEnd = [&list] { list.dispatch([](IQVTAfterInsertRecordEvent *h, bool) { h->onAfterInsertRecords(); }); };
        try {
            for (size_t k = 0; k < n; ++k) {
                RecordData *r = kept ? recs[k].get() : notified[k];
                list.dispatch([&](IQVTAfterInsertRecordEvent *h, bool) { h->onAfterInsertRecord(r); });
            }
        } catch (...) {
            batchEnd();
            throw;
        }
        batchEnd();
    }
}

namespace {

// Records chosen for removal: one flag per position of each table.
class RemovalMarks
{
public:
    // Marks the record of the table; false when it was marked already.
    bool mark(TableData *t, RecordData *r)
    {
        std::vector<char> &m = of(t);
        if (r->pos < 0 || size_t(r->pos) >= t->recs.size() || t->recs[size_t(r->pos)].get() != r) {
            renumber(t, 0); // positions out of step: count them again
        }
        char &flag = m[size_t(r->pos)];
        if (flag)
            return false;
        flag = 1;
        return true;
    }
    bool marked(TableData *t, const RecordData *r) { return of(t)[size_t(r->pos)] != 0; }

private:
    std::vector<char> &of(TableData *t)
    {
        for (auto &e : m_tables)
            if (e.first == t)
                return e.second;
        m_tables.emplace_back(t, std::vector<char>(t->recs.size(), 0));
        return m_tables.back().second;
    }
    std::vector<std::pair<TableData *, std::vector<char>>> m_tables;
};

// The aggregate links of the database's tables whose master is the table.
using Links = std::vector<std::pair<TableData *, const FieldSchemaData *>>;
Links aggregateLinksTo(const DatabaseData &db, const std::shared_ptr<TableData> &t)
{
    Links links;
    for (const auto &dt : db.tables) {
        for (const auto &f : dt->schema->fields) {
            if (f->kind != qfkForeignKey || !f->aggregate)
                continue;
            const bool toMe = f->masterTableName.isEmpty() ? dt == t : sameName(f->masterTableName, t->schema->name);
            if (toMe)
                links.emplace_back(dt.get(), f.get());
        }
    }
    return links;
}

} // namespace

static void cascade(std::vector<std::shared_ptr<RecordData>> &recs, RemovalMarks &marks)
{
    std::vector<std::pair<TableData *, Links>> linksOf; // by master table, found once
    for (size_t i = 0; i < recs.size(); ++i) {
        auto t = recs[i]->table();
        if (!t || !recs[i]->inTable)
            continue;
        auto db = t->db.lock();
        if (!db)
            continue;
        const quint64 key = recordKey(recs[i].get());
        if (key == 0)
            continue;
        auto found = std::find_if(linksOf.begin(), linksOf.end(), [&t](const auto &e) { return e.first == t.get(); });
        if (found == linksOf.end()) {
            linksOf.emplace_back(t.get(), aggregateLinksTo(*db, t));
            found = linksOf.end() - 1;
        }
        const Links &links = found->second;
        for (const auto &link : links)
            for (RecordData *d : qvtexpr::recordsWhereEquals(link.first, link.second, EVLData::fromUInt(key)))
                if (d->inTable && marks.mark(link.first, d))
                    recs.push_back(d->shared_from_this());
    }
}

void removeRecords(ModelData *m, std::vector<std::shared_ptr<RecordData>> recs, bool withCascade)
{
    RemovalMarks marks;
    {
        std::vector<std::shared_ptr<RecordData>> chosen;
        chosen.reserve(recs.size());
        for (auto &r : recs) {
            if (!r || !r->inTable)
                continue;
            auto t = r->table();
            if (t && marks.mark(t.get(), r.get()))
                chosen.push_back(std::move(r));
        }
        recs.swap(chosen);
    }
    if (recs.empty())
        return;
    if (withCascade)
        cascade(recs, marks);
    // per table, in the order the tables first come: journal in descending
    // position so that undo restores order
    std::vector<std::pair<std::shared_ptr<TableData>, std::vector<std::shared_ptr<RecordData>>>> groups;
    for (auto &r : recs) {
        auto t = r->table();
        auto g = std::find_if(groups.rbegin(), groups.rend(), [&t](const auto &e) { return e.first == t; });
        if (g == groups.rend()) {
            groups.emplace_back(t, std::vector<std::shared_ptr<RecordData>>());
            groups.back().second.push_back(r);
        } else {
            g->second.push_back(r);
        }
    }
    std::vector<std::shared_ptr<TableData>> tables;
    for (auto &g : groups) {
        const std::shared_ptr<TableData> &t = g.first;
        std::vector<std::shared_ptr<RecordData>> &mine = g.second;
        tables.push_back(t);
        ModelData *tm = t->model();
        std::sort(mine.begin(), mine.end(), [](const auto &a, const auto &b) { return a->pos > b->pos; });
        int lowest = int(t->recs.size());
        for (auto &r : mine) {
            journal(tm, UndoOp{UndoOp::Removed, t, r, -1, QVariant(), r->pos, {}, {}});
            unindexRecord(t.get(), r.get());
            lowest = std::min(lowest, r->pos);
        }
        TableData *raw = t.get();
        auto &rows = t->recs.change();
        rows.erase(std::remove_if(rows.begin() + lowest, rows.end(),
                                  [&](const std::shared_ptr<RecordData> &r) { return marks.marked(raw, r.get()); }),
                   rows.end());
        for (auto &r : mine) {
            r->inTable = false;
            r->pos = -1;
        }
        renumber(t.get(), lowest);
        touch(tm);
        // A few rows out of many: the built indexes lose them instead of
        // being rebuilt on the next search.
        if (!t->fieldIndexes.isEmpty() && mine.size() * 8 <= t->recs.size() + mine.size()) {
            std::vector<RecordData *> gone;
            gone.reserve(mine.size());
            for (auto &r : mine)
                gone.push_back(r.get());
            qvtexpr::unindexRemoved(t.get(), gone);
            t->extremes.clear();
            dataChanged(t.get(), kKeepIndexes);
        } else {
            dataChanged(t.get(), -1);
        }
    }
    if (!m)
        m = tables.front()->model();
    for (auto &r : recs) {
        auto t = r->table();
        ModelData *tm = t ? t->model() : nullptr;
        if (!t || !tm || !tm->eventsOn() || t->schema->afterDelete->empty())
            continue;
        EventDepthGuard g(tm);
        QVTAfterDeleteRecordEventList(t->schema->afterDelete).dispatch([&](IQVTAfterDeleteRecordEvent *h, bool) { h->onAfterDeleteRecord(r.get()); });
    }
}

// reordered: order holds the table's own records, so that a key index kept
// up (which finds the first of a key's records by their places) stays right.
static void restoreOrder(TableData *t, std::vector<std::shared_ptr<RecordData>> order, bool reordered = false)
{
    for (auto &r : t->recs) {
        r->inTable = false;
        r->pos = -1;
    }
    t->recs.change() = std::move(order);
    for (auto &r : t->recs)
        r->inTable = true;
    renumber(t, 0);
    if (!reordered || t->idIndexOnDemand)
        rebuildIdIndex(t);
    dataChanged(t, -1);
}

void clearTable(const std::shared_ptr<TableData> &t)
{
    if (t->recs.empty())
        return;
    ModelData *m = t->model();
    if (journaling(m)) {
        journal(m, UndoOp{UndoOp::Order, t, nullptr, -1, QVariant(), -1, t->recs, {}});
        restoreOrder(t.get(), {});
    } else {
        // One pass: each record leaves the table and goes, unless a handle
        // keeps it; the records a little ahead are fetched meanwhile.
        std::vector<std::shared_ptr<RecordData>> gone;
        gone.swap(t->recs.change());
        for (size_t i = 0; i < gone.size(); ++i) {
            if (i + 16 < gone.size()) {
                const char *next = reinterpret_cast<const char *>(gone[i + 16].get());
                __builtin_prefetch(next - 16);
                __builtin_prefetch(next + 48);
            }
            if (i + 8 < gone.size()) {
                // the cell tags its cells' release reads
                const CellStore &cells = gone[i + 8]->values;
                __builtin_prefetch(reinterpret_cast<const char *>(cells.cellData() + cells.size()));
            }
            gone[i]->inTable = false;
            gone[i]->pos = -1;
            gone[i].reset();
        }
        rebuildIdIndex(t.get());
        dataChanged(t.get(), -1);
    }
    t->nextKey = 0;
    touch(m);
}

void sortRecords(std::vector<std::shared_ptr<RecordData>> &rows, const std::vector<bool> &desc,
                 const std::function<EVLData(RecordData *, size_t)> &key)
{
    // the keys of row j at keys[j * k], one block; the positions are sorted
    const size_t k = desc.size();
    std::vector<EVLData> keys;
    keys.reserve(rows.size() * k);
    bool integral = true; // every key a whole number, a boolean or null
    for (auto &r : rows)
        for (size_t i = 0; i < k; ++i) {
            keys.push_back(key(r.get(), i));
            const EVLData::Kind kind = keys.back().kind();
            integral = integral && (kind == EVLData::Integer || kind == EVLData::Boolean || kind == EVLData::Null);
        }
    std::vector<size_t> order;
    auto sortBy = [&](auto less) {
        // Rows already in order stay as they are, as a stable sort leaves
        // them; a few ordered runs (rows appended to a sorted table) are
        // merged, each run's rows after those of the runs before on ties.
        constexpr size_t kFewRuns = 8;
        std::vector<size_t> runs; // where each run after the first starts
        for (size_t j = 1; j < rows.size() && runs.size() <= kFewRuns; ++j)
            if (less(j, j - 1))
                runs.push_back(j);
        if (runs.empty())
            return;
        order.resize(rows.size());
        for (size_t j = 0; j < order.size(); ++j)
            order[j] = j;
        if (runs.size() > kFewRuns) {
            std::stable_sort(order.begin(), order.end(), less);
            return;
        }
        runs.push_back(rows.size());
        for (size_t r = 0; r + 1 < runs.size(); ++r)
            std::inplace_merge(order.begin(), order.begin() + long(runs[r]), order.begin() + long(runs[r + 1]), less);
    };
    if (integral) {
        // Such keys compare as their values, a null as 0 (as compare has it),
        // here without a call per comparison.
        std::vector<__int128> numbers(keys.size());
        for (size_t j = 0; j < keys.size(); ++j) {
            const EVLData &d = keys[j];
            numbers[j] = d.isNull() ? 0 : d.isUnsigned() ? __int128(quint64(d.rawInt())) : __int128(d.rawInt());
        }
        sortBy([&](size_t a, size_t b) {
            for (size_t i = 0; i < k; ++i) {
                const __int128 x = numbers[a * k + i], y = numbers[b * k + i];
                if (x != y)
                    return desc[i] ? y < x : x < y;
            }
            return false;
        });
    } else {
        sortBy([&](size_t a, size_t b) {
            for (size_t i = 0; i < k; ++i) {
                const int c = qvtexpr::compare(keys[a * k + i], keys[b * k + i]);
                if (c != 0)
                    return desc[i] ? c > 0 : c < 0;
            }
            return false;
        });
    }
    if (order.empty())
        return;
    std::vector<std::shared_ptr<RecordData>> sorted;
    sorted.reserve(rows.size());
    for (size_t j : order)
        sorted.push_back(std::move(rows[j]));
    rows.swap(sorted);
}

void sortTable(const std::shared_ptr<TableData> &t, const QString &fields, bool ascending)
{
    const QStringList names = fields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    std::vector<const FieldSchemaData *> fs;
    std::vector<bool> desc;
    for (QString n : names) {
        n = n.trimmed();
        bool d = !ascending;
        if (n.startsWith(QLatin1Char('-'))) {
            d = !d;
            n = n.mid(1).trimmed();
        }
        const int idx = t->schema->findField(n);
        if (idx < 0)
            throw KRVException(QStringLiteral("Unknown field '%1' in sort of table '%2'").arg(n, t->schema->name), KRVException::UnknownName);
        fs.push_back(t->schema->fields[size_t(idx)].get());
        desc.push_back(d);
    }
    if (fs.empty() || t->recs.size() < 2)
        return;
    std::vector<std::shared_ptr<RecordData>> order = t->recs;
    sortRecords(order, desc, [&](RecordData *r, size_t i) { return readValue(r, fs[i]); });
    if (order == t->recs.all())
        return;
    ModelData *m = t->model();
    journal(m, UndoOp{UndoOp::Order, t, nullptr, -1, QVariant(), -1, t->recs, {}});
    restoreOrder(t.get(), std::move(order), true);
    touch(m);
}

void widenExtremes(ColumnExtremes &x, const EVLData &v)
{
    if (v.isNull())
        return;
    // the first of equal values stays, as a scan in table order finds it
    if (x.max.isNull() || qvtexpr::compare(v, x.max) > 0)
        x.max = v;
    if (x.min.isNull() || qvtexpr::compare(v, x.min) < 0)
        x.min = v;
}

const ColumnExtremes &columnExtremes(TableData *t, const FieldSchemaData *f)
{
    auto it = t->extremes.find(f->slot);
    if (it == t->extremes.end()) {
        ColumnExtremes x;
        for (const auto &r : t->recs)
            widenExtremes(x, readValue(r.get(), f));
        it = t->extremes.insert(f->slot, x);
    }
    return it.value();
}

std::shared_ptr<TableData> createTable(const std::shared_ptr<DatabaseData> &db)
{
    auto t = std::make_shared<TableData>();
    t->schema = std::make_shared<TableSchemaData>();
    t->schema->table = t;
    t->db = db;
    tablePlacesChanged();
    return t;
}

// A default whose value is the same for every record: a literal, or a
// negated one.
static bool readsNothing(const qvtexpr::Node &n)
{
    if (n.op == qvtexpr::Op::Neg)
        return n.args.size() == 1 && n.args[0]->op == qvtexpr::Op::Literal;
    return n.op == qvtexpr::Op::Literal;
}

std::shared_ptr<RecordData> newRecord(const std::shared_ptr<TableData> &t, size_t extra, char **room)
{
    auto r = makeRecord(t->schema, extra, room);
    FieldSchemaData *pk = t->schema->primaryKey();
    if (pk) {
        quint64 key = 0;
        if (t->schema->queryId) {
            QVariant v;
            t->schema->queryId->onQueryIDValue(r.get(), &v);
            // a 64-bit key is read in place, without calls into QVariant
            const QVariant::Private &held = v.data_ptr();
            key = held.type == QMetaType::ULongLong && !held.is_shared ? held.data.ull : v.toULongLong();
        } else {
            if (t->nextKey == 0) {
                quint64 next = std::max<quint64>(t->schema->pkMinVal, 1);
                for (const auto &x : t->recs) {
                    const quint64 k = recordKey(x.get());
                    if (k >= next && k != ~quint64(0))
                        next = k + 1;
                }
                t->nextKey = next;
            }
            key = t->nextKey++;
        }
        // as toStorage stores a 64-bit key in an integer field
        if (pk->dataType == qdtUInt64)
            r->values.setNumber(pk->slot, key, CellStore::UInt);
        else if (qvt::isIntegerType(pk->dataType))
            r->values.setNumber(pk->slot, key, CellStore::Int);
        else
            r->setRaw(pk->slot, toStorage(*pk, QVariant(key)));
    }
    const TableSchemaData &s = *t->schema;
    if (s.defaultedFields().empty())
        return r;
    if (s.defaultsFixed()) {
        for (const auto &d : s.fixedDefaults)
            r->setRaw(d.slot, d.stored);
        return r;
    }
    const quint64 version = s.version;
    const size_t count = s.fields.size();
    const std::vector<int> defaulted = s.defaultedFields(); // a default may edit the schema
    std::vector<TableSchemaData::FixedDefault> fixed;
    bool constant = true;
    for (int i : defaulted) {
        const auto &f = t->schema->fields[size_t(i)];
        QVariant v;
        std::shared_ptr<qvtexpr::Expr> e;
        try {
            e = qvtexpr::parse(f->defaultExpr);
            const EVLData d = qvtexpr::evalExpr(*e, r.get(), t.get());
            v = d.isNull() ? QVariant() : toStorage(*f, d.asVariant());
        } catch (const KRVException &) {
            v = storageFromText(f->dataType, f->defaultExpr);
        }
        // a text that does not parse falls back to itself: constant too
        constant = constant && (!e || readsNothing(*e->root));
        if (constant)
            fixed.push_back({f->slot, v});
        r->setRaw(f->slot, v);
    }
    if (constant && s.version == version && s.fields.size() == count) {
        s.fixedDefaults = std::move(fixed);
        s.fixedVersion = version;
        s.fixedCount = count;
    }
    return r;
}

} // namespace qvtd
