#pragma once
// Hash of record keys to the first record of each key's chain: open
// addressing with linear probing in one flat array of 8-byte slots, at
// most three quarters full. A slot holds the record's address and, in the
// 20 bits an address leaves unused (the top 17 of a user-space address and
// the low 3 of an 8-aligned one), where its key's hash falls: the low 9
// bits of its home slot and the next 11 bits of the hash's scaled position.
// A probe reads the record (whose idKey is the key it is filed under) only
// when those bits match, and growing, erasing or rehashing into a doubled
// table finds each slot's home from its bits without reading the record.
// Internal.
#include <QtGlobal>
#include <algorithm>
#include <memory>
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
        setTagged(true, 0);
    }
    // No key left, the room kept for a table filled again.
    void dropKeys()
    {
        std::fill(m_slots.begin(), m_slots.end(), 0);
        m_count = 0;
        setTagged(true, 0);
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
        if (i != kNone) {
            widenFor(rec);
            m_slots[i] = pack(placeOf(hash(key)).tag, rec);
        }
    }
    // Room for n keys in all, growing as inserts one by one would.
    void growFor(size_t n)
    {
        if (n * 4 > m_slots.size() * 3)
            rehash(grownFor(n));
    }
    // For a key not in the index; rec->idKey is key.
    void insert(quint64 key, R *rec)
    {
        growFor(m_count + 1);
        widenFor(rec);
        const Place at = placeOf(hash(key));
        put(at.home, at.tag, rec);
        ++m_count;
    }
    // Files rec (rec->idKey is key) as the key's record in one probe; gives
    // the record filed under the key before, or null for a new key.
    R *file(quint64 key, R *rec)
    {
        growFor(m_count + 1);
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
        growFor(m_count + n);
        // In the order of their homes: sorted by the hash's top byte, then
        // each byte's run (small enough to stay in cache) by the next byte,
        // each pass keeping the order it was given, as equal keys keep theirs.
        struct Keyed
        {
            quint64 key;
            R *rec;
        };
        const auto byte = [](quint64 key, int shift) { return size_t(hash(key) >> shift) & 0xFF; };
        const std::unique_ptr<Keyed[]> byHome(new Keyed[n]);
        size_t ends[257] = {};
        for (size_t i = 0; i < n; ++i)
            ++ends[byte(keys[i], 56) + 1];
        for (int b = 1; b < 257; ++b)
            ends[b] += ends[b - 1];
        size_t starts[256];
        std::copy(ends, ends + 256, starts);
        for (size_t i = 0; i < n; ++i) {
            R *rec = &*recs[i];
            widenFor(rec);
            byHome[ends[byte(keys[i], 56)]++] = {keys[i], rec};
        }
        std::vector<Keyed> run;
        for (int b = 0; b < 256; ++b) {
            Keyed *from = byHome.get() + starts[b];
            const size_t m = ends[b] - starts[b];
            if (m < 2)
                continue;
            size_t at[257] = {};
            for (size_t i = 0; i < m; ++i)
                ++at[byte(from[i].key, 48) + 1];
            for (int d = 1; d < 257; ++d)
                at[d] += at[d - 1];
            run.resize(std::max(run.size(), m));
            for (size_t i = 0; i < m; ++i)
                run[at[byte(from[i].key, 48)]++] = from[i];
            std::copy(run.begin(), run.begin() + long(m), from);
        }
        constexpr size_t kAhead = 16;
        for (size_t j = 0; j < n; ++j) {
            if (j + kAhead < n)
                prefetch(byHome[j + kAhead].key);
            const Keyed &e = byHome[j];
            if (R *old = fileHashed(hash(e.key), e.key, e.rec))
                replaced(e.rec, old);
        }
    }
    void erase(quint64 key)
    {
        size_t i = slotOf(key);
        if (i == kNone)
            return;
        // shift later entries of the run back so that no probe breaks
        for (size_t j = next(i); m_slots[j]; j = next(j)) {
            const size_t h = homeOf(j);
            const bool movable = i <= j ? (h <= i || h > j) : (h <= i && h > j);
            if (movable) {
                m_slots[i] = m_slots[j];
                i = j;
            }
        }
        m_slots[i] = 0;
        --m_count;
    }
    // The hash of a key; its share of 2^64 is its home's share of the slots.
    static quint64 hash(quint64 k)
    {
        k ^= k >> 33;
        k *= 0xff51afd7ed558ccdULL;
        k ^= k >> 33;
        k *= 0xc4ceb9fe1a85ec53ULL;
        k ^= k >> 33;
        return k;
    }
    // Fetches the key's home slot ahead of a lookup or insert, for bulk work.
    void prefetch(quint64 key) const
    {
        if (!m_slots.empty())
            __builtin_prefetch(&m_slots[placeOf(hash(key)).home]);
    }

private:
    // A tagged slot: the address shifted down by kAlignBits, the tag above.
    static constexpr int kAlignBits = 3;
    static constexpr int kAddressBits = 47;
    static constexpr int kTagShift = kAddressBits - kAlignBits;
    static constexpr int kTagBits = 64 - kTagShift;
    static constexpr quint64 kAddressMask = (quint64(1) << kTagShift) - 1;
    static constexpr quint32 kTagMask = (quint32(1) << kTagBits) - 1;
    // A tag: the home's low kHomeBits bits, then kFractionBits more of the
    // scaled hash. A tagged slot lies fewer than kSpan slots past its home,
    // and a table of more than kSpan slots has a multiple of kSpan, so that
    // the home is found from the slot's place and those low bits.
    static constexpr int kHomeBits = 9;
    static constexpr int kFractionBits = kTagBits - kHomeBits;
    static constexpr size_t kSpan = size_t(1) << kHomeBits;
    // Doubling takes the top fraction bits into the home; below this many
    // known ones left, the keys are read again instead.
    static constexpr int kFewestKnown = 7;

    struct Place
    {
        size_t home;
        quint32 tag;
    };

    static size_t fitted(size_t cap) { return cap <= kSpan ? cap : (cap + kSpan - 1) & ~(kSpan - 1); }
    static size_t capacityFor(size_t n) { return fitted(std::max<size_t>(16, n / 3 * 4 + 4)); }
    size_t grownFor(size_t n) const { return fitted(std::max(capacityFor(n), m_slots.size() * 2)); }
    size_t next(size_t i) const { return i + 1 == m_slots.size() ? 0 : i + 1; }
    // The hash scaled to the table: its whole part is the home slot.
    static Place placeOf(quint64 h, size_t size)
    {
        const unsigned __int128 scaled = (unsigned __int128)h * size;
        const size_t home = size_t(scaled >> 64);
        const quint64 fraction = quint64(scaled) >> (64 - kFractionBits);
        return {home, quint32(((home & (kSpan - 1)) << kFractionBits) | fraction)};
    }
    Place placeOf(quint64 h) const { return placeOf(h, m_slots.size()); }
    // The home of the tagged slot s at place i of a table of the size.
    static size_t homeAt(size_t i, quint64 s, size_t size)
    {
        const size_t low = size_t(s >> kTagShift) >> kFractionBits;
        if (size <= kSpan)
            return low;
        const size_t d = (i - low) & (kSpan - 1);
        return i >= d ? i - d : i + size - d;
    }
    size_t homeOf(size_t i) const
    {
        return m_tagged ? homeAt(i, m_slots[i], m_slots.size()) : placeOf(hash(record(m_slots[i])->idKey)).home;
    }
    static constexpr size_t kNone = ~size_t(0);

    static R *tagged(quint64 slot) { return reinterpret_cast<R *>(quintptr((slot & kAddressMask) << kAlignBits)); }
    R *record(quint64 slot) const { return m_tagged ? tagged(slot) : reinterpret_cast<R *>(quintptr(slot)); }
    quint64 pack(quint32 tag, R *rec) const
    {
        const quint64 address = quint64(reinterpret_cast<quintptr>(rec));
        return m_tagged ? (address >> kAlignBits) | (quint64(tag) << kTagShift) : address;
    }
    bool tagMatches(quint64 slot, quint32 tag) const { return ((quint32(slot >> kTagShift) ^ tag) & m_tagMask) == 0; }
    // unknown is how many of the fraction's low bits slots may have wrong
    void setTagged(bool tagged, int unknown)
    {
        m_tagged = tagged;
        m_unknown = unknown;
        m_tagMask = tagged ? (kTagMask << unknown) & kTagMask : 0;
    }

    size_t slotOf(quint64 key) const
    {
        if (m_slots.empty())
            return kNone;
        const Place at = placeOf(hash(key));
        for (size_t i = at.home;; i = next(i)) {
            const quint64 s = m_slots[i];
            if (!s)
                return kNone;
            if (tagMatches(s, at.tag) && record(s)->idKey == key)
                return i;
        }
    }
    // Keys compared on every probe from here on: slots hold addresses only.
    void untag()
    {
        for (quint64 &s : m_slots)
            if (s)
                s = quint64(reinterpret_cast<quintptr>(tagged(s)));
        setTagged(false, 0);
    }
    void widenFor(R *rec)
    {
        // an address past user space, or not 8-aligned, leaves no room for the tag
        const quint64 address = quint64(reinterpret_cast<quintptr>(rec));
        if (m_tagged && ((address >> kAddressBits) || (address & ((1u << kAlignBits) - 1))))
            untag();
    }
    // Slot i, free, takes rec of that home; a slot too far from its home
    // for the tag to find the home again ends the tags.
    void settle(size_t i, size_t home, quint32 tag, R *rec)
    {
        if (m_tagged && (i >= home ? i - home : i + m_slots.size() - home) >= kSpan)
            untag();
        m_slots[i] = pack(tag, rec);
    }
    // The first free slot from home on takes rec (room made, its address
    // allowed for).
    void put(size_t home, quint32 tag, R *rec)
    {
        size_t i = home;
        while (m_slots[i])
            i = next(i);
        settle(i, home, tag, rec);
    }
    // file() for a key of hash h, with room made and rec's address allowed for.
    R *fileHashed(quint64 h, quint64 key, R *rec)
    {
        const Place at = placeOf(h);
        for (size_t i = at.home;; i = next(i)) {
            const quint64 s = m_slots[i];
            if (!s) {
                settle(i, at.home, at.tag, rec);
                ++m_count;
                return nullptr;
            }
            if (tagMatches(s, at.tag) && record(s)->idKey == key) {
                m_slots[i] = pack(at.tag, rec);
                return record(s);
            }
        }
    }
    void rehash(size_t cap)
    {
        const size_t size = m_slots.size();
        int doublings = 0;
        while (size && (size << doublings) < cap)
            ++doublings;
        if (m_tagged && size && (size << doublings) == cap && doublings <= kFractionBits - m_unknown - kFewestKnown)
            doubleFromTags(doublings);
        else
            rehashFromKeys(cap);
    }
    // Into a table 2^doublings times the size, in slot order: each slot's
    // new home is its home followed by the top fraction bits of its tag.
    void doubleFromTags(int doublings)
    {
        const size_t size = m_slots.size();
        std::vector<quint64> old(size << doublings, 0);
        old.swap(m_slots);
        constexpr quint32 kFraction = (1u << kFractionBits) - 1;
        for (size_t i = 0; i < size; ++i) {
            const quint64 s = old[i];
            if (!s)
                continue;
            const quint32 fraction = quint32(s >> kTagShift) & kFraction;
            const size_t home = (homeAt(i, s, size) << doublings) | (fraction >> (kFractionBits - doublings));
            const quint32 tag = quint32(((home & (kSpan - 1)) << kFractionBits) | ((fraction << doublings) & kFraction));
            put(home, tag, tagged(s));
        }
        if (m_tagged)
            setTagged(true, m_unknown + doublings);
    }
    void rehashFromKeys(size_t cap)
    {
        std::vector<R *> recs;
        recs.reserve(m_count);
        for (quint64 s : m_slots)
            if (s)
                recs.push_back(record(s));
        std::vector<quint64>(cap, 0).swap(m_slots);
        if (m_tagged)
            setTagged(true, 0);
        // the keys first, reads of many records in flight at once
        std::vector<Place> places(recs.size());
        for (size_t k = 0; k < recs.size(); ++k) {
            if (k + 16 < recs.size())
                __builtin_prefetch(&recs[k + 16]->idKey);
            places[k] = placeOf(hash(recs[k]->idKey));
        }
        for (size_t k = 0; k < recs.size(); ++k) {
            if (k + 8 < recs.size())
                __builtin_prefetch(&m_slots[places[k + 8].home]);
            put(places[k].home, places[k].tag, recs[k]);
        }
    }

    std::vector<quint64> m_slots;
    size_t m_count = 0;
    bool m_tagged = true;
    int m_unknown = 0;
    quint32 m_tagMask = kTagMask;
};

} // namespace qvtd
