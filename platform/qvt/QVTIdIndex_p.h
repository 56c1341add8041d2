#pragma once
// Hash of record keys to the first record of each key's chain: open
// addressing with linear probing in one flat array, so that a lookup
// touches one slot. Internal.
#include <QtGlobal>
#include <vector>

namespace qvtd {

struct RecordData;

class IdIndex
{
public:
    void clear()
    {
        std::vector<Slot>().swap(m_slots);
        m_count = 0;
    }
    void reserve(size_t n)
    {
        size_t cap = 16;
        while (cap < n * 2)
            cap *= 2;
        if (cap > m_slots.size())
            rehash(cap);
    }

    RecordData *value(quint64 key) const
    {
        if (m_slots.empty())
            return nullptr;
        const size_t mask = m_slots.size() - 1;
        for (size_t i = home(key, mask);; i = (i + 1) & mask) {
            const Slot &s = m_slots[i];
            if (!s.rec || s.key == key)
                return s.rec;
        }
    }
    // The slot's record for the key, or null when the key is absent.
    RecordData **find(quint64 key)
    {
        if (m_slots.empty())
            return nullptr;
        const size_t mask = m_slots.size() - 1;
        for (size_t i = home(key, mask);; i = (i + 1) & mask) {
            Slot &s = m_slots[i];
            if (!s.rec)
                return nullptr;
            if (s.key == key)
                return &s.rec;
        }
    }
    // For a key not in the index.
    void insert(quint64 key, RecordData *rec)
    {
        if ((m_count + 1) * 2 > m_slots.size())
            rehash(m_slots.empty() ? 16 : m_slots.size() * 2);
        place(key, rec);
        ++m_count;
    }
    void erase(quint64 key)
    {
        if (m_slots.empty())
            return;
        const size_t mask = m_slots.size() - 1;
        size_t i = home(key, mask);
        while (m_slots[i].rec && m_slots[i].key != key)
            i = (i + 1) & mask;
        if (!m_slots[i].rec)
            return;
        // shift later entries of the run back so that no probe breaks
        for (size_t j = (i + 1) & mask; m_slots[j].rec; j = (j + 1) & mask) {
            const size_t h = home(m_slots[j].key, mask);
            const bool movable = i <= j ? (h <= i || h > j) : (h <= i && h > j);
            if (movable) {
                m_slots[i] = m_slots[j];
                i = j;
            }
        }
        m_slots[i] = Slot();
        --m_count;
    }

private:
    struct Slot {
        quint64 key = 0;
        RecordData *rec = nullptr; // null: empty slot
    };
    static size_t home(quint64 k, size_t mask)
    {
        k ^= k >> 33;
        k *= 0xff51afd7ed558ccdULL;
        k ^= k >> 33;
        return size_t(k) & mask;
    }
    void place(quint64 key, RecordData *rec)
    {
        const size_t mask = m_slots.size() - 1;
        size_t i = home(key, mask);
        while (m_slots[i].rec)
            i = (i + 1) & mask;
        m_slots[i] = Slot{key, rec};
    }
    void rehash(size_t cap)
    {
        std::vector<Slot> old;
        old.swap(m_slots);
        m_slots.resize(cap);
        for (const Slot &s : old)
            if (s.rec)
                place(s.key, s.rec);
    }

    std::vector<Slot> m_slots;
    size_t m_count = 0;
};

} // namespace qvtd
