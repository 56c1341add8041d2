// The id index of each table: records chained by key.
#include "QVTData_p.h"

#include <algorithm>
#include <new>

namespace qvtd {

// findByKey picks among duplicates by pos, so positions must be right again before a lookup that
// follows a shift of records. A negative start counts as 0.
void renumber(TableData *t, int from)
{
    for (size_t i = size_t(std::max(from, 0)); i < t->recs.size(); ++i)
        t->recs[i]->pos = int(i);
}

static void buildIdIndex(TableData *t)
{
    t->unfiled.clear();
    if (t->recs.empty())
        t->idIndex.dropKeys(); // emptied tables are often filled again
    else
        t->idIndex.clear();
    t->idIndex.reserve(t->recs.size());
    // Set before the loop, because indexRecord does nothing while the index is invalid.
    t->idIndexValid = true;
    // Backwards, so that the earliest record of a key is filed last and heads its chain.
    for (auto it = t->recs.rbegin(); it != t->recs.rend(); ++it) {
        (*it)->indexed = false;
        indexRecord(t, it->get());
    }
}

void rebuildIdIndex(TableData *t)
{
    if (!t->idIndexOnDemand) {
        buildIdIndex(t);
        return;
    }
    // Only dropped here; the next findByKey builds it.
    t->unfiled.clear();
    t->idIndex.clear();
    t->idIndexValid = false;
}

// The new record heads the chain and the former head, or null, becomes its idNext. idKey keeps the
// key it was filed under, so unindexRecord finds the chain even if the record's key has changed
// since.
static void chainRecord(TableData *t, RecordData *r, quint64 key)
{
    r->idKey = key;
    r->idNext = t->idIndex.file(key, r);
    r->indexed = true;
}

void indexRecord(TableData *t, RecordData *r)
{
    if (t->idIndexValid)
        chainRecord(t, r, recordKey(r));
}

void indexRecord(TableData *t, RecordData *r, quint64 key)
{
    if (t->idIndexValid)
        chainRecord(t, r, key);
}

// Sets neither idKey nor indexed, and idNext only where a key was already filed, so the caller
// must have prepared all three.
void fileMarked(TableData *t, const std::shared_ptr<RecordData> *recs, const quint64 *keys, size_t n)
{
    if (!t->idIndexValid)
        return;
    try {
        t->idIndex.fileInSlotOrder(recs, keys, n, [](RecordData *r, RecordData *old) { r->idNext = old; });
    } catch (const std::bad_alloc &) {
        // no room to sort them: the index is built again when next read
        t->unfiled.clear();
        t->idIndex.clear();
        t->idIndexValid = false;
    }
}

// Files the waiting records, their slots fetched some keys ahead so that
// the misses of a run overlap.
static void fileUnfiled(TableData *t)
{
    std::vector<RecordData *> &run = t->unfiled;
    if (run.empty())
        return;
    // Room is made first, so that growth does not come between fetching a slot and using it.
    t->idIndex.growFor(t->recs.size());
    constexpr size_t kAhead = 16;
    quint64 keys[kAhead];
    const size_t n = run.size();
    for (size_t k = 0; k < std::min(n, kAhead); ++k) {
        keys[k] = recordKey(run[k]);
        t->idIndex.prefetch(keys[k]);
    }
    for (size_t k = 0; k < n; ++k) {
        // keys is a ring of 16: entry 3 serves record 3, then is refilled for record 19, so it
        // must be read before the refill.
        const quint64 key = keys[k % kAhead];
        if (k + kAhead < n) {
            keys[k % kAhead] = recordKey(run[k + kAhead]);
            t->idIndex.prefetch(keys[k % kAhead]);
        }
        chainRecord(t, run[k], key);
    }
    run.clear();
}

// The record waits as a plain pointer until 64 have gathered or a lookup or removal files them.
void indexAppended(TableData *t, RecordData *r)
{
    constexpr size_t kRun = 64;
    if (!t->idIndexValid)
        return;
    t->unfiled.push_back(r);
    t->idIndex.prefetch(recordKey(r));
    if (t->unfiled.size() >= kRun)
        fileUnfiled(t);
}

// keys[i] belongs to recs[i]. Surplus keys are ignored, and records beyond the keys have theirs
// read from the record.
void indexLoaded(TableData *t, const std::vector<quint64> &keys)
{
    const size_t n = std::min(keys.size(), t->recs.size());
    t->unfiled.clear();
    t->idIndex.clear();
    t->idIndex.reserve(n);
    t->idIndexValid = true;
    // backwards, as rebuildIdIndex goes; the slots of keys further on are
    // fetched while the current one is placed
    constexpr size_t ahead = 16;
    for (size_t j = 0; j < n; ++j) {
        const size_t i = n - 1 - j;
        if (i >= ahead)
            t->idIndex.prefetch(keys[i - ahead]);
        chainRecord(t, t->recs[i].get(), keys[i]);
    }
    for (size_t i = n; i < t->recs.size(); ++i)
        indexRecord(t, t->recs[i].get());
}

void unindexRecord(TableData *t, RecordData *r)
{
    if (!t->idIndexValid)
        return;
    // Comes before the indexed test, as r may itself be waiting and would otherwise be filed after
    // its removal.
    fileUnfiled(t);
    if (!r->indexed)
        return;
    r->indexed = false;
    RecordData *head = t->idIndex.value(r->idKey);
    if (!head)
        return;
    if (head == r) {
        if (r->idNext)
            t->idIndex.replace(r->idKey, r->idNext);
        else
            t->idIndex.erase(r->idKey);
    } else {
        for (RecordData *p = head; p; p = p->idNext) {
            if (p->idNext == r) {
                p->idNext = r->idNext;
                break;
            }
        }
    }
    r->idNext = nullptr;
}

RecordData *findByKey(TableData *t, quint64 key)
{
    if (!t->idIndexValid)
        buildIdIndex(t);
    fileUnfiled(t);
    RecordData *best = t->idIndex.value(key);
    if (!best)
        return nullptr;
    // Appended records go to the front of a chain, so the head need not be the earliest: with
    // duplicates at 2 and 9 the head may be 9, and 2 is returned.
    for (RecordData *p = best->idNext; p; p = p->idNext)
        if (p->pos < best->pos)
            best = p;
    return best;
}

void resetSchemaIndexes(TableData *t)
{
    t->fieldIndexes.clear();
    t->extremes.clear();
    // The old slots stay until buildIdIndex clears them; until then the indexing calls do nothing.
    t->idIndexValid = false;
}

} // namespace qvtd
