#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

// A per-frame table of values by element id, whose entries stay in place
// from frame to frame: clear() starts a frame, after which every entry is
// an earlier frame's until take() makes it current again (with its
// storage). Each id keeps one slot; slots sit in fixed chunks, so a value
// never moves while the table holds it, and a frame like the last one
// reads and writes the slots in the same order, mostly in sequence.
// The current entries are walked in id order.
template <class V>
class FrameTable
{
public:
    using Entry = std::pair<uint32_t, V>;

    // The current entries in id order.
    class const_iterator
    {
    public:
        const_iterator(const FrameTable *table, const uint32_t *at) : m_table(table), m_at(at) {}
        Entry &operator*() const { return m_table->entry(*m_at); }
        Entry *operator->() const { return &m_table->entry(*m_at); }
        const_iterator &operator++()
        {
            ++m_at;
            return *this;
        }
        bool operator==(const const_iterator &o) const { return m_at == o.m_at; }
        bool operator!=(const const_iterator &o) const { return m_at != o.m_at; }

    private:
        const FrameTable *m_table;
        const uint32_t *m_at;
    };

    FrameTable() = default;
    FrameTable(const FrameTable &) = delete;
    FrameTable &operator=(const FrameTable &) = delete;

    bool empty() const { return m_current.empty(); }
    size_t size() const { return m_current.size(); }
    const_iterator begin() const
    {
        sortCurrent();
        return const_iterator(this, m_current.data());
    }
    const_iterator end() const { return const_iterator(this, m_current.data() + m_current.size()); }
    // The k-th current entry in id order.
    Entry &nth(size_t k) const
    {
        sortCurrent();
        return entry(m_current[k]);
    }

    // Starts a frame: every entry is an earlier frame's.
    void clear()
    {
        m_current.clear();
        m_sorted = true;
        if (++m_frame != 0)
            return;
        // The frame count went round: held entries are marked afresh.
        for (uint32_t &f : m_frameOf)
            if (f != 0)
                f = 1;
        m_frame = 2;
    }

    // The current entry of the id, or null.
    V *findLive(uint32_t id) const
    {
        const uint32_t slot = slotOf(id);
        if (slot == 0 || m_frameOf[slot - 1] != m_frame)
            return nullptr;
        return &entry(slot - 1).second;
    }

    // Makes the entry of the id (not current) current; kept is true when
    // an earlier frame's was taken (its value is that frame's), false for
    // a new, value-initialised one.
    V &take(uint32_t id, bool &kept)
    {
        uint32_t slot = slotOf(id);
        if (slot == 0)
            slot = addSlot(id);
        --slot;
        kept = m_frameOf[slot] != 0;
        m_frameOf[slot] = m_frame;
        if (m_sorted && !m_current.empty() && entry(m_current.back()).first > id)
            m_sorted = false;
        m_current.push_back(slot);
        return entry(slot).second;
    }

    // For a table kept across frames (never cleared, nothing taken): the
    // id's value, made value-initialised when new; findAny finds it, null
    // when none; reset() puts it back to a new one.
    V &slot(uint32_t id)
    {
        uint32_t slot = slotOf(id);
        if (slot == 0)
            slot = addSlot(id);
        return entry(slot - 1).second;
    }
    V *findAny(uint32_t id) const
    {
        const uint32_t slot = slotOf(id);
        return slot == 0 ? nullptr : &entry(slot - 1).second;
    }
    void reset(uint32_t id)
    {
        if (V *v = findAny(id))
            *v = V();
    }

    // Drops an earlier frame's entry of the id.
    void dropEarlier(uint32_t id)
    {
        const uint32_t slot = slotOf(id);
        if (slot == 0 || m_frameOf[slot - 1] == m_frame || m_frameOf[slot - 1] == 0)
            return;
        m_frameOf[slot - 1] = 0;
        entry(slot - 1).second = V();
    }

    // The current entries alone, as a copy.
    std::map<uint32_t, V> current() const
    {
        std::map<uint32_t, V> copy;
        for (const Entry &e : *this)
            copy.emplace_hint(copy.end(), e.first, e.second);
        return copy;
    }

    // Drops every entry, then makes the given ones (id, value) current.
    template <class It>
    void assign(It first, It last)
    {
        m_chunks.clear();
        m_ids = 0;
        m_frameOf.clear();
        m_direct.clear();
        m_far.clear();
        m_current.clear();
        m_sorted = true;
        m_frame = 1;
        bool kept = false;
        for (; first != last; ++first)
            take(first->first, kept) = first->second;
    }

private:
    // Ids below this are found through a flat list; others through a hash.
    static constexpr uint32_t kDirectIds = 1u << 20;
    static constexpr uint32_t kChunk = 256;

    Entry &entry(uint32_t slot) const { return m_chunks[slot / kChunk][slot % kChunk]; }

    // slot + 1 of the id, 0 when it has none.
    uint32_t slotOf(uint32_t id) const
    {
        if (id < kDirectIds)
            return id < m_direct.size() ? m_direct[id] : 0;
        const auto it = m_far.find(id);
        return it == m_far.end() ? 0 : it->second;
    }

    uint32_t addSlot(uint32_t id)
    {
        const uint32_t slot = m_ids++;
        if (slot % kChunk == 0)
            m_chunks.emplace_back(new Entry[kChunk]);
        entry(slot).first = id;
        m_frameOf.push_back(0);
        if (id < kDirectIds) {
            if (id >= m_direct.size())
                m_direct.resize(size_t(id) + 1, 0);
            m_direct[id] = slot + 1;
        } else {
            m_far[id] = slot + 1;
        }
        return slot + 1;
    }

    void sortCurrent() const
    {
        if (m_sorted)
            return;
        std::sort(m_current.begin(), m_current.end(),
                  [this](uint32_t a, uint32_t b) { return entry(a).first < entry(b).first; });
        m_sorted = true;
    }

    std::vector<std::unique_ptr<Entry[]>> m_chunks;
    uint32_t m_ids = 0;
    // By slot: the frame in which the entry is current, 0 when it holds none.
    std::vector<uint32_t> m_frameOf;
    std::vector<uint32_t> m_direct;
    std::unordered_map<uint32_t, uint32_t> m_far;
    // The current entries' slots, in the order taken until sorted.
    mutable std::vector<uint32_t> m_current;
    mutable bool m_sorted = true;
    uint32_t m_frame = 1;
};
