/*
 * Keeps lists of event handlers and calls them in turn. A handle wraps a plain interface pointer
 * and compares by address, and a list stores those pointers with a name and a flag in a vector
 * shared by all copies of the list. Attaching through one copy is therefore seen by the others.
 * Dispatch passes each pointer and its flag to a callable, which makes the actual interface call.
 */
#pragma once
// Event handles (a copyable wrapper around a not-owned interface pointer)
// and the per-schema event lists they are attached to.
#include "QVTEventInterfaces.h"

#include <QString>
#include <memory>
#include <vector>

template <class I>
class QVTEventHandle
{
public:
    // Implicit on purpose of use: a plain interface pointer can be passed where a handle is
    // expected.
    QVTEventHandle(I *intf = nullptr) : m_intf(intf) {}
    I *intf() const { return m_intf; }
    bool isNull() const { return m_intf == nullptr; }
    explicit operator bool() const { return m_intf != nullptr; }
    bool operator==(const QVTEventHandle &o) const { return m_intf == o.m_intf; }
    bool operator!=(const QVTEventHandle &o) const { return m_intf != o.m_intf; }

private:
    I *m_intf;
};

using QVTAfterUpdateFieldEvent = QVTEventHandle<IQVTAfterUpdateFieldEvent>;
using QVTBeforeUpdateFieldEvent = QVTEventHandle<IQVTBeforeUpdateFieldEvent>;
using QVTAfterInsertRecordEvent = QVTEventHandle<IQVTAfterInsertRecordEvent>;
using QVTAfterDeleteRecordEvent = QVTEventHandle<IQVTAfterDeleteRecordEvent>;
using QVTQueryIDValueEvent = QVTEventHandle<IQVTQueryIDValueEvent>;

// Handlers run in attach order. Dispatch walks a snapshot and skips
// handlers detached meanwhile, so handlers may attach and detach (also
// themselves) while they run.
template <class I>
class QVTEventList
{
public:
    struct Entry {
        I *intf;
        QString name;
        // Handed to the handler's call by dispatch; the list itself attaches no meaning to it.
        bool flag;
    };
    using Handle = QVTEventHandle<I>;

    // A list made this way has no storage: it counts 0, and attach, detach and clear do nothing.
    QVTEventList() = default;
    explicit QVTEventList(std::shared_ptr<std::vector<Entry>> d) : m_d(std::move(d)) {}

    bool isNull() const { return !m_d; }
    int count() const { return m_d ? int(m_d->size()) : 0; }
    bool exists(const Handle &h) const
    {
        if (!m_d || h.isNull())
            return false;
        for (const Entry &e : *m_d)
            if (e.intf == h.intf())
                return true;
        return false;
    }
    // Appends without looking for duplicates; callers that want a handler once test exists first.
    // Null handles are dropped, so dispatch meets no null pointer.
    void attach(const Handle &h, const QString &name = QString(), bool flag = true)
    {
        if (m_d && !h.isNull())
            m_d->push_back(Entry{h.intf(), name, flag});
    }
    // Removes the first matching entry and stops, so a second attachment of the same handler
    // stays.
    void detach(const Handle &h)
    {
        if (!m_d)
            return;
        for (auto it = m_d->begin(); it != m_d->end(); ++it) {
            if (it->intf == h.intf()) {
                m_d->erase(it);
                return;
            }
        }
    }
    void clear()
    {
        if (m_d)
            m_d->clear();
    }
    // The index must be within count() and the list not null; at() throws on a bad index.
    Handle item(int index) const { return Handle(m_d->at(size_t(index)).intf); }

    // Calls fn(intf, flag) for every handler, as described above.
    template <class F>
    void dispatch(F fn) const
    {
        if (!m_d || m_d->empty())
            return;
        const size_t n = m_d->size();
        // With one handler no snapshot is needed, as nothing is read from the list after the call.
        if (n == 1) {
            const Entry &e = m_d->front();
            fn(e.intf, e.flag);
            return;
        }
        struct Item {
            I *intf;
            bool flag;
        };
        // Up to eight handlers are copied to the stack, which spares an allocation per event; more
        // go to the vector.
        Item local[8];
        std::vector<Item> more;
        Item *items = local;
        if (n > sizeof local / sizeof local[0]) {
            more.resize(n);
            items = more.data();
        }
        for (size_t k = 0; k < n; ++k)
            items[k] = Item{(*m_d)[k].intf, (*m_d)[k].flag};
        for (size_t k = 0; k < n; ++k) {
            // Looked up again before each call, because an earlier handler may have detached this
            // one and its owner may have deleted it. Handlers attached during the walk aren't in
            // the snapshot and wait for the next event.
            if (exists(Handle(items[k].intf)))
                fn(items[k].intf, items[k].flag);
        }
    }

private:
    std::shared_ptr<std::vector<Entry>> m_d;
};

using QVTAfterUpdateFieldEventList = QVTEventList<IQVTAfterUpdateFieldEvent>;
using QVTBeforeUpdateFieldEventList = QVTEventList<IQVTBeforeUpdateFieldEvent>;
using QVTAfterInsertRecordEventList = QVTEventList<IQVTAfterInsertRecordEvent>;
using QVTAfterDeleteRecordEventList = QVTEventList<IQVTAfterDeleteRecordEvent>;
