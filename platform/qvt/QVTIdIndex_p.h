#pragma once
// Hash of record keys to the first record of each key's chain: open
// addressing with linear probing in one flat array of 8-byte slots, at
// most three quarters full. A slot holds the record's address and, in the
// bits an address leaves unused, 16 bits of the key's hash, so that a
// probe reads the record (whose idKey is the key it is filed under) only
// when those bits match. Internal.
#include <QtGlobal>
#include <algorithm>
#include <vector>

namespace qvtd {

// R has a member idKey: the key the record is filed under.
template <class R>
class IdIndexOf
{
public:
    void clear()
    {
        std::vector<quint64>().swap(m_slots);
        m_count = 0;
        m_tagged = true;
    }
    // No key left, the room kept for a table filled again.
    void dropKeys()
    {
        std::fill(m_slots.begin(), m_slots.end(), 0);
        m_count = 0;
        m_tagged = true;
    }
    void reserve(size_t n)
    {
        const size_t cap = capacityFor(n);
        if (cap > m_slots.size())
            rehash(cap);
    }

    R *value(quint64 key) const
    {
        const size_t i = slotOf(key);
        return i != kNone ? record(m_slots[i]) : nullptr;
    }
    // Files rec, already filed under its idKey key, as that key's record.
    void replace(quint64 key, R *rec)
    {
        const size_t i = slotOf(key);
        if (i != kNone)
            m_slots[i] = pack(hash(key), rec);
    }
    // Room for n keys in all, growing as inserts one by one would.
    void growFor(size_t n)
    {
        if (n * 4 > m_slots.size() * 3)
            rehash(std::max(capacityFor(n), m_slots.size() * 2));
    }
    // For a key not in the index; rec->idKey is key.
    void insert(quint64 key, R *rec)
    {
        if ((m_count + 1) * 4 > m_slots.size() * 3)
            rehash(std::max(capacityFor(m_count + 1), m_slots.size() * 2));
        place(hash(key), rec);
        ++m_count;
    }
    // Files rec (rec->idKey is key) as the key's record in one probe; gives
    // the record filed under the key before, or null for a new key.
    R *file(quint64 key, R *rec)
    {
        if ((m_count + 1) * 4 > m_slots.size() * 3)
            rehash(std::max(capacityFor(m_count + 1), m_slots.size() * 2));
        widenFor(rec);
        return fileHashed(hash(key), key, rec);
    }
    // Files n records (recs[i]->idKey is keys[i]) as file() one after
    // another would, in the order of their home slots, so that the slots
    // of a large index are visited front to back rather than at random;
    // equal keys keep their order. replaced(rec, old) is called for each
    // record that becomes its key's record in place of old.
    template <class P, class F>
    void fileInSlotOrder(const P *recs, const quint64 *keys, size_t n, F replaced)
    {
        if ((m_count + n) * 4 > m_slots.size() * 3)
            rehash(std::max(capacityFor(m_count + n), m_slots.size() * 2));
        constexpr int kBits = 12; // ranges of the hash, in slot order
        std::vector<quint32> at((size_t(1) << kBits) + 1, 0);
        for (size_t i = 0; i < n; ++i)
            ++at[(hash(keys[i]) >> (64 - kBits)) + 1];
        for (size_t b = 1; b < at.size(); ++b)
            at[b] += at[b - 1];
        std::vector<std::pair<quint64, R *>> byHome(n);
        for (size_t i = 0; i < n; ++i) {
            R *rec = &*recs[i];
            widenFor(rec);
            byHome[at[hash(keys[i]) >> (64 - kBits)]++] = {keys[i], rec};
        }
        // (in a range the order is the given one: its slots fetched ahead)
        constexpr size_t kAhead = 16;
        for (size_t j = 0; j < n; ++j) {
            if (j + kAhead < n)
                prefetch(byHome[j + kAhead].first);
            const auto &[key, rec] = byHome[j];
            if (R *old = fileHashed(hash(key), key, rec))
                replaced(rec, old);
        }
    }
    void erase(quint64 key)
    {
        size_t i = slotOf(key);
        if (i == kNone)
            return;
        // shift later entries of the run back so that no probe breaks
        for (size_t j = next(i); m_slots[j]; j = next(j)) {
            const size_t h = home(hash(record(m_slots[j])->idKey));
            const bool movable = i <= j ? (h <= i || h > j) : (h <= i && h > j);
            if (movable) {
                m_slots[i] = m_slots[j];
                i = j;
            }
        }
        m_slots[i] = 0;
        --m_count;
    }
    // Fetches the key's home slot ahead of a lookup or insert, for bulk work.
    void prefetch(quint64 key) const
    {
        if (!m_slots.empty())
            __builtin_prefetch(&m_slots[home(hash(key))]);
    }

private:
    static constexpr int kTagShift = 48;
    static constexpr quint64 kAddressMask = (quint64(1) << kTagShift) - 1;

    static size_t capacityFor(size_t n) { return std::max<size_t>(16, n / 3 * 4 + 4); }
    // The hash's high bits choose the slot, its low bits tag it.
    size_t home(quint64 h) const { return size_t((unsigned __int128)h * m_slots.size() >> 64); }
    size_t next(size_t i) const { return i + 1 == m_slots.size() ? 0 : i + 1; }
    static quint64 hash(quint64 k)
    {
        k ^= k >> 33;
        k *= 0xff51afd7ed558ccdULL;
        k ^= k >> 33;
        k *= 0xc4ceb9fe1a85ec53ULL;
        k ^= k >> 33;
        return k;
    }
    static constexpr size_t kNone = ~size_t(0);

    R *record(quint64 slot) const { return reinterpret_cast<R *>(quintptr(m_tagged ? slot & kAddressMask : slot)); }
    quint64 pack(quint64 h, R *rec) const
    {
        const quint64 address = quint64(reinterpret_cast<quintptr>(rec));
        return m_tagged ? address | (h << kTagShift) : address;
    }
    bool tagMatches(quint64 slot, quint64 h) const { return !m_tagged || (slot >> kTagShift) == (h & 0xFFFF); }

    size_t slotOf(quint64 key) const
    {
        if (m_slots.empty())
            return kNone;
        const quint64 h = hash(key);
        for (size_t i = home(h);; i = next(i)) {
            const quint64 s = m_slots[i];
            if (!s)
                return kNone;
            if (tagMatches(s, h) && record(s)->idKey == key)
                return i;
        }
    }
    void widenFor(R *rec)
    {
        if (m_tagged && (quint64(reinterpret_cast<quintptr>(rec)) & ~kAddressMask)) {
            // an address wider than 48 bits: keys are compared on every probe
            m_tagged = false;
            for (quint64 &s : m_slots)
                s &= kAddressMask;
        }
    }
    // file() for a key of hash h, with room made and rec's address allowed for.
    R *fileHashed(quint64 h, quint64 key, R *rec)
    {
        for (size_t i = home(h);; i = next(i)) {
            const quint64 s = m_slots[i];
            if (!s) {
                m_slots[i] = pack(h, rec);
                ++m_count;
                return nullptr;
            }
            if (tagMatches(s, h) && record(s)->idKey == key) {
                m_slots[i] = pack(h, rec);
                return record(s);
            }
        }
    }
    void place(quint64 h, R *rec)
    {
        widenFor(rec);
        size_t i = home(h);
        while (m_slots[i])
            i = next(i);
        m_slots[i] = pack(h, rec);
    }
    void rehash(size_t cap)
    {
        std::vector<R *> recs;
        recs.reserve(m_count);
        for (quint64 s : m_slots)
            if (s)
                recs.push_back(record(s));
        std::vector<quint64>(cap, 0).swap(m_slots);
        // the keys first, reads of many records in flight at once
        std::vector<quint64> hashes(recs.size());
        for (size_t k = 0; k < recs.size(); ++k) {
            if (k + 16 < recs.size())
                __builtin_prefetch(&recs[k + 16]->idKey);
            hashes[k] = hash(recs[k]->idKey);
        }
        for (size_t k = 0; k < recs.size(); ++k) {
            if (k + 8 < recs.size())
                __builtin_prefetch(&m_slots[home(hashes[k + 8])]);
            place(hashes[k], recs[k]);
        }
    }

    std::vector<quint64> m_slots;
    size_t m_count = 0;
    bool m_tagged = true;
};

} // namespace qvtd
