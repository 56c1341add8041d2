// Model and engine handles: modes, databases, change state, transactions,
// update brackets.
#include "KRVException.h"
#include "QVTData_p.h"
#include "QVTEngine.h"
#include "QVTModel.h"
#include "QVTPageBlock.h"
#include "QVTTableSchema.h"

#include <algorithm>
#include <unordered_set>

using namespace qvtd;

// Carries out the model handle's calls on a shared ModelData, so copies of a handle see the same
// state. Calls that need a model throw a State exception on an empty handle, while lookups answer
// with null handles or neutral values. Three counters in ModelData nest independently:
// transactions, updates and observer locks. The outermost endTransaction() drops the undo list and
// rollback() replays it backwards; the outermost endUpdate() or endLockObservers() flushes
// notifications, as does setting normal mode.
static void needModel(const std::shared_ptr<ModelData> &d, const char *what)
{
    if (!d)
        throw KRVException(QStringLiteral("%1 on a null model").arg(QLatin1String(what)), KRVException::State);
}

QVTModel QVTEngine::createModel(bool fileBacked, const EVLEngine &) const
{
    auto m = std::make_shared<ModelData>();
    m->journalOn = fileBacked;
    return QVTModel(m);
}

QVTEngine qvtEngine(const QString &)
{
    return QVTEngine();
}

bool qvtStartPageThread() { return startPageThread(); }

int QVTModel::mode() const { return d ? d->mode : -1; }

void QVTModel::setMode(int mode)
{
    needModel(d, "setMode");
    if (mode < qmDesign || mode > qmNormal)
        throw KRVException(QStringLiteral("Unknown model mode %1").arg(mode), KRVException::General);
    d->mode = mode;
    if (mode == qmNormal)
        flushNotifications(d.get());
}

bool QVTModel::hasCommand() const { return d && d->modified; }

QVTCommand QVTModel::fetchCommand()
{
    if (!d)
        return QVTCommand();
    // Reading takes the flag down: a second call with no data change in between returns a null
    // command, and hasCommand() turns false.
    const bool pending = d->modified;
    d->modified = false;
    return QVTCommand(pending);
}

QVTDatabase QVTModel::New(const QString &name, const QString &secondName) const
{
    needModel(d, "New");
    auto db = std::make_shared<DatabaseData>();
    db->name = name;
    db->secondName = secondName;
    // The database points to its model but is not in d->dbs yet, so databaseCount() and
    // databases() leave it out until add().
    db->model = d;
    return QVTDatabase(db);
}

void QVTModel::add(const QVTDatabase &db)
{
    needModel(d, "add");
    if (!db.data())
        throw KRVException(QStringLiteral("add of a null database"), KRVException::State);
    // Identity is by pointer, not by name: adding the same database twice does nothing, while two
    // databases of one name can both be listed.
    if (std::find(d->dbs.begin(), d->dbs.end(), db.data()) != d->dbs.end())
        return;
    db.data()->model = d;
    d->dbs.push_back(db.data());
    tablePlacesChanged();
}

void QVTModel::remove(const QVTDatabase &db)
{
    if (d)
        d->dbs.erase(std::remove(d->dbs.begin(), d->dbs.end(), db.data()), d->dbs.end());
    tablePlacesChanged();
}

int QVTModel::databaseCount() const { return d ? int(d->dbs.size()) : 0; }

QVTDatabase QVTModel::databases(int index) const
{
    if (!d || index < 0 || size_t(index) >= d->dbs.size())
        return QVTDatabase();
    return QVTDatabase(d->dbs[size_t(index)]);
}

QVTDatabase QVTModel::findDatabase(const QString &name) const
{
    return d ? QVTDatabase(d->findDatabase(name)) : QVTDatabase();
}

QVTTable QVTModel::findTable(const QString &database, const QString &table) const
{
    return d ? QVTTable(d->findTable(database, table)) : QVTTable();
}

QVTTable QVTModel::tableByName(const QString &table, const QString &database) const
{
    return findTable(database, table);
}

void QVTModel::batchRemoveRecord(const QVTRecordList &records)
{
    needModel(d, "batchRemoveRecord");
    std::vector<std::shared_ptr<RecordData>> recs;
    recs.reserve(size_t(records.count()));
    for (const QVTRecord &r : records)
        if (!r.isNull())
            recs.push_back(r.data());
    removeRecords(d.get(), std::move(recs), true);
}

void QVTModel::beginTransaction()
{
    needModel(d, "beginTransaction");
    ++d->txDepth;
}

void QVTModel::endTransaction()
{
    needModel(d, "endTransaction");
    if (d->txDepth == 0)
        return;
    // An inner end keeps the undo steps, so an outer rollback() still covers them. With two
    // begins, the first end takes the depth from 2 to 1 and keeps the list; the second reaches 0
    // and clears it.
    if (--d->txDepth == 0)
        d->undo.clear();
}

bool QVTModel::inTransaction() const { return d && d->txDepth > 0; }

void QVTModel::rollback()
{
    needModel(d, "rollback");
    if (d->txDepth == 0)
        return;
    std::vector<UndoOp> ops;
    // The list is taken out first, so the replay walks a list that no step can extend. Setting the
    // depth to 0 closes all nested levels at once; endTransaction() calls still due from outer
    // levels then return at their zero check.
    ops.swap(d->undo);
    d->txDepth = 0;
    const bool wasQuiet = d->quiet;
    d->quiet = true;
    std::vector<TableData *> touched;
    // Newest first: a recorded position or value fits the table only as it stood right after that
    // step.
    for (auto it = ops.rbegin(); it != ops.rend(); ++it) {
        UndoOp &op = *it;
        TableData *t = op.table.get();
        touched.push_back(t);
        switch (op.kind) {
        case UndoOp::Value: {
            // A key cell of a listed record is also held in the id index: take the record out
            // under its current key, write the old value, then index it again. Unindexing after
            // the write would look for the wrong key.
            const bool isKey = op.rec->inTable && op.rec->schema->primaryKey() && op.rec->schema->primaryKey()->slot == op.slot;
            if (isKey)
                unindexRecord(t, op.rec.get());
            if (op.cell.used())
                op.rec->values.moveIn(op.slot, std::move(op.cell));
            else
                op.rec->setRaw(op.slot, op.old);
            if (isKey)
                indexRecord(t, op.rec.get());
            columnWritten(t, op.rec.get(), op.slot);
            t->fieldIndexes.remove(op.slot);
            break;
        }
        case UndoOp::Added: {
            // A run of additions (to any tables) is undone table by table,
            // each in one pass: removals from different tables commute.
            std::vector<std::pair<TableData *, std::unordered_set<RecordData *>>> added;
            auto run = it;
            for (; run != ops.rend() && run->kind == UndoOp::Added; ++run) {
                TableData *rt = run->table.get();
                // The table in use is kept at the back of added, so consecutive steps on it need
                // no search. For steps on A, B, A, the third finds A in front and swaps it with B.
                if (added.empty() || added.back().first != rt) {
                    auto same = std::find_if(added.begin(), added.end(), [rt](const auto &a) { return a.first == rt; });
                    if (same == added.end()) {
                        added.emplace_back(rt, std::unordered_set<RecordData *>());
                        touched.push_back(rt);
                    } else {
                        std::iter_swap(same, added.end() - 1);
                    }
                }
                // one record, or all of one append
                if (run->rec)
                    added.back().second.insert(run->rec.get());
                else
                    for (const auto &r : run->order)
                        added.back().second.insert(r.get());
            }
            // The outer loop's ++it then lands on the first step after the run; staying at run
            // itself would skip it.
            it = std::prev(run);
            for (auto &[rt, gone] : added) {
                auto &v = rt->recs.change();
                // Starts past the end, so a pass that finds nothing erases and renumbers nothing.
                // With rows a b c d and b, d gone, lowest is 1: the erase scans from b, a c
                // remain, and renumbering starts at index 1.
                size_t lowest = v.size();
                for (size_t i = 0; i < v.size(); ++i) {
                    RecordData *r = v[i].get();
                    if (!gone.count(r))
                        continue;
                    unindexRecord(rt, r);
                    r->inTable = false;
                    r->pos = -1;
                    lowest = std::min(lowest, i);
                }
                v.erase(std::remove_if(v.begin() + long(lowest), v.end(),
                                       [set = &gone](const std::shared_ptr<RecordData> &r) { return set->count(r.get()) > 0; }),
                        v.end());
                renumber(rt, int(lowest));
                rt->fieldIndexes.clear();
            }
            break;
        }
        case UndoOp::Removed: {
            const size_t at = std::min(size_t(std::max(op.pos, 0)), t->recs.size());
            auto &rows = t->recs.change();
            rows.insert(rows.begin() + long(at), op.rec);
            op.rec->inTable = true;
            renumber(t, int(at));
            indexRecord(t, op.rec.get());
            t->fieldIndexes.clear();
            break;
        }
        case UndoOp::Order:
            // All flags are cleared before the saved order is put back, so a row missing from that
            // order ends up outside the table with pos -1.
            for (auto &r : t->recs) {
                r->inTable = false;
                r->pos = -1;
            }
            t->recs.change() = op.order;
            for (auto &r : t->recs)
                r->inTable = true;
            renumber(t, 0);
            rebuildIdIndex(t);
            t->fieldIndexes.clear();
            break;
        }
    }
    d->quiet = wasQuiet;
    // A table touched by many steps is reported once, after the quiet flag has its former value
    // back.
    std::sort(touched.begin(), touched.end());
    touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
    // Each step dropped the field indexes it made stale; the others stay.
    for (TableData *t : touched) {
        t->nextKey = 0;
        t->extremes.clear();
        dataChanged(t, kKeepIndexes);
    }
}

void QVTModel::beginUpdate()
{
    needModel(d, "beginUpdate");
    ++d->updateDepth;
}

void QVTModel::endUpdate()
{
    if (!d || d->updateDepth == 0)
        return;
    if (--d->updateDepth == 0)
        flushNotifications(d.get());
}

void QVTModel::cancelUpdate()
{
    endUpdate();
}

bool QVTModel::isUpdating() const
{
    return d && d->updateDepth > 0;
}

bool QVTModel::observersLocked() const
{
    return d && d->lockDepth > 0;
}

void QVTModel::beginLockObservers()
{
    needModel(d, "beginLockObservers");
    ++d->lockDepth;
}

void QVTModel::endLockObservers()
{
    if (!d || d->lockDepth == 0)
        return;
    if (--d->lockDepth == 0)
        flushNotifications(d.get());
}

QList<QVTTableSchema> QVTModel::sortTableSchemas(const QList<QVTTableSchema> &schemas) const
{
    // depth-first: masters first, input order otherwise; cycles are cut
    QList<QVTTableSchema> out;
    QList<QVTTableSchema> visiting;
    std::function<void(const QVTTableSchema &)> visit = [&](const QVTTableSchema &s) {
        if (out.contains(s) || visiting.contains(s))
            return;
        visiting.append(s);
        for (const auto &f : s.data()->fields) {
            if (f->kind != qfkForeignKey || f->masterTableName.isEmpty() || sameName(f->masterTableName, s.name()))
                continue;
            // A master absent from the input is passed over. For A linking to B and B to A, with A
            // first, the visit of B meets A in visiting and returns, so the result is B, A.
            for (const QVTTableSchema &m : schemas)
                if (!m.isNull() && sameName(m.name(), f->masterTableName))
                    visit(m);
        }
        visiting.removeAll(s);
        out.append(s);
    };
    for (const QVTTableSchema &s : schemas)
        if (!s.isNull())
            visit(s);
    return out;
}

QVTExtProperties QVTModel::extProperties() const
{
    return d ? QVTExtProperties(d->ext) : QVTExtProperties();
}
