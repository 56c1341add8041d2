// Notifications of table observers, the journal of undoable steps and
// the nesting guard of event handlers.
#include "KRVException.h"
#include "QVTData_p.h"
#include "QVTField.h"
#include "QVTRecord.h"

#include <algorithm>

namespace qvtd {

void notifyObservers(TableData *t, int change)
{
    notifyObservers(t, change, t->model());
}

// The change is first gathered in the table, so nothing is lost while notifications are held; then
// it is either left pending or delivered. Without a model nothing can hold it, and it goes out at
// once.
void notifyObservers(TableData *t, int change, ModelData *m)
{
    if (change == kAnyChange)
        t->resetPending = true;
    else if (change >= 0 && std::find(t->changedSlots.begin(), t->changedSlots.end(), change) == t->changedSlots.end())
        t->changedSlots.push_back(change);
    if (m && (m->holdNotifications() || m->mode != qmNormal || m->quiet)) {
        t->notifyPending = true;
        return;
    }
    // Field names are sent only if all gathered changes were cell writes under the schema last
    // notified. Held writes to slots 2, 2 and 5 thus end in one call naming two fields.
    const bool values = !t->resetPending && t->notifiedSchemaVersion == t->schema->version;
    // The pending state is cleared before any observer runs, so a write made by an observer starts
    // a new gathering instead of being wiped afterwards.
    t->notifyPending = false;
    t->resetPending = false;
    t->notifiedSchemaVersion = t->schema->version;
    if (t->observers.empty()) {
        t->changedSlots.clear(); // keeps its room for the next writes
        return;
    }
    std::vector<int> written;
    written.swap(t->changedSlots);
    QStringList fields;
    if (values)
        for (const auto &f : t->schema->fields)
            if (std::find(written.begin(), written.end(), f->slot) != written.end())
                fields << f->name;
    // Observers may add or remove observers while they run. One removed meanwhile is not called,
    // and one added waits for the next change.
    const std::vector<Observer> snapshot = t->observers;
    for (const Observer &o : snapshot) {
        const bool still = std::any_of(t->observers.begin(), t->observers.end(), [&](const Observer &x) { return x.id == o.id; });
        if (!still)
            continue;
        // An observer without a values callback gets a reset for cell writes too.
        if (values && o.values)
            o.values(fields);
        else if (o.reset)
            o.reset();
    }
}

// Does nothing while any reason to hold remains; the tables stay marked for a later flush.
void flushNotifications(ModelData *m)
{
    if (m->holdNotifications() || m->mode != qmNormal || m->quiet)
        return;
    // The tables are collected first and held by shared pointers, because an observer may add or
    // drop tables and so upset a loop over the live lists.
    std::vector<std::shared_ptr<TableData>> pending;
    for (const auto &db : m->dbs)
        for (const auto &t : db->tables)
            if (t->notifyPending)
                pending.push_back(t);
    if (m->scratch)
        for (const auto &t : m->scratch->tables)
            if (t->notifyPending)
                pending.push_back(t);
    for (const auto &t : pending)
        notifyObservers(t.get(), kHeldChanges);
}

void dataChanged(TableData *t, int slot)
{
    dataChanged(t, slot, t->model());
}

// A slot from 0 up drops the index and extremes of that column, -1 those of all columns.
// kKeepIndexes drops none: insertRecords passes it after extending them itself. Views and
// observers hear of the change in each case.
void dataChanged(TableData *t, int slot, ModelData *m)
{
    if (slot == -1) {
        t->fieldIndexes.clear();
        t->extremes.clear();
    } else if (slot >= 0) {
        t->fieldIndexes.remove(slot);
        t->extremes.remove(slot);
    }
    auto &views = t->views;
    views.erase(std::remove_if(views.begin(), views.end(),
                               [t, slot](const std::weak_ptr<ViewData> &w) {
                                   // A view becomes dirty when rows changed, when it reads all
                                   // fields or this slot, or when its list of slots comes from
                                   // another schema version. Views that are gone leave the list in
                                   // the same pass.
                                   auto v = w.lock();
                                   if (v && (slot < 0 || v->readsAll || v->readsVersion != t->schema->version
                                             || std::find(v->reads.begin(), v->reads.end(), slot) != v->reads.end()))
                                       v->dirty = true;
                                   return !v;
                               }),
                views.end());
    // Comes last, so that observers reading the table find no stale index or clean view.
    notifyObservers(t, slot >= 0 ? slot : kAnyChange, m);
}

void touch(ModelData *m)
{
    if (m && m->journalOn && !m->quiet)
        m->modified = true;
}

// Outside a transaction the step is dropped. The op must hold the old state, so callers build it
// before they overwrite a cell.
void journal(ModelData *m, UndoOp op)
{
    if (m && m->txDepth > 0 && !m->quiet)
        m->undo.push_back(std::move(op));
}

// A destructor doesn't run for a constructor that throws, so the count is taken back here first.
// The 64th nested level still passes; the 65th throws. The model must not be null.
EventDepthGuard::EventDepthGuard(ModelData *m) : m(m)
{
    if (++m->eventDepth > 64) {
        --m->eventDepth;
        throw KRVException(QStringLiteral("Event handlers nested too deeply (more than 64 levels)"), KRVException::Recursion);
    }
}

EventDepthGuard::~EventDepthGuard()
{
    --m->eventDepth;
}

QVTRecord FieldRef::record() const
{
    return QVTRecord(rec);
}

QString FieldRef::fieldName() const
{
    return fs->name;
}

QVTField FieldRef::field() const
{
    return QVTField(rec, fs);
}

} // namespace qvtd
