// The id index on its own: keys filed one by one and in bulk, erased,
// filed again under other records, through many growths of the index,
// for keys spread over the hash, keys whose runs wrap past the last slot,
// keys crowded onto a few homes and records at addresses not 8-aligned.
#include "QVTIdIndex_p.h"

#include <functional>
#include <memory>
#include <new>
#include <random>
#include <unordered_map>
#include <vector>
#include <gtest/gtest.h>

namespace {

// A key in two halves, so that a record may lie at any 4-aligned address.
struct Key {
    quint32 low, high;
    operator quint64() const { return quint64(high) << 32 | low; }
    bool operator==(quint64 k) const { return quint64(*this) == k; }
};

struct Rec {
    Key idKey;
};

using Index = qvtd::IdIndexOf<Rec>;

// Keys whose hash lies in [from, from + width) of the 2^64 range.
std::vector<quint64> keysHashedInto(quint64 from, quint64 width, size_t n, quint64 start)
{
    std::vector<quint64> keys;
    for (quint64 k = start; keys.size() < n; ++k)
        if (Index::hash(k) - from < width)
            keys.push_back(k);
    return keys;
}

struct Checked {
    static constexpr size_t kRoom = 1 << 20;
    Index index;
    std::unique_ptr<quint32[]> room{new quint32[2 * kRoom + 1]};
    size_t made = 0;
    int misaligned; // 1: each record 4 bytes past an 8-aligned address
    std::unordered_map<quint64, Rec *> filed;
    std::vector<quint64> gone;

    explicit Checked(int misaligned) : misaligned(misaligned) {}
    Rec *make(quint64 key)
    {
        if (made == kRoom)
            throw std::bad_alloc();
        return new (&room[2 * made++ + size_t(misaligned)]) Rec{{quint32(key), quint32(key >> 32)}};
    }
    void expectAll(const char *when) const
    {
        SCOPED_TRACE(when);
        for (const auto &[key, rec] : filed)
            ASSERT_EQ(index.value(key), rec) << key;
        for (quint64 key : gone) {
            if (!filed.count(key)) {
                ASSERT_EQ(index.value(key), nullptr) << key;
            }
        }
    }
};

} // namespace

TEST(QVTIdIndex, KeysAreFoundThroughGrowthErasesAndRefiling)
{
    std::mt19937_64 random(11);
    const quint64 top = ~quint64(0);
    struct Case {
        const char *name;
        std::function<std::vector<quint64>()> keys;
        int misaligned = 0;
    };
    const Case cases[] = {
        {"random keys", [&] {
             std::vector<quint64> k(30000);
             for (quint64 &x : k)
                 x = random() | 1;
             return k;
         }},
        {"keys counted up from 1", [] {
             std::vector<quint64> k(30000);
             for (size_t i = 0; i < k.size(); ++i)
                 k[i] = i + 1;
             return k;
         }},
        {"keys at the end of the hash, their runs wrapping, among others", [&] {
             std::vector<quint64> k = keysHashedInto(top - (top >> 9), top >> 9, 400, 1);
             for (int i = 0; i < 3000; ++i)
                 k.push_back(random() | 1);
             return k;
         }},
        {"keys crowded onto a few homes", [] { return keysHashedInto(0, top >> 9, 900, 1); }},
        {"records not 8-aligned", [&] {
             std::vector<quint64> k(5000);
             for (quint64 &x : k)
                 x = random() | 1;
             return k;
         }, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<quint64> keys = c.keys();
        const size_t half = keys.size() / 2;
        Checked m(c.misaligned);
        // one by one: the index grows from its smallest size
        for (size_t i = 0; i < half; ++i) {
            Rec *r = m.make(keys[i]);
            ASSERT_EQ(m.index.file(keys[i], r), nullptr);
            m.filed[keys[i]] = r;
        }
        m.expectAll("filed one by one");
        for (size_t i = 0; i < half; i += 3) {
            m.index.erase(keys[i]);
            m.filed.erase(keys[i]);
            m.gone.push_back(keys[i]);
        }
        m.expectAll("after erases");
        for (size_t i = 1; i < half; i += 5) {
            Rec *r = m.make(keys[i]);
            Rec *old = m.filed.count(keys[i]) ? m.filed[keys[i]] : nullptr;
            ASSERT_EQ(m.index.file(keys[i], r), old);
            m.filed[keys[i]] = r;
        }
        m.expectAll("filed again under other records");
        // in bulk: the rest, with a run of keys already filed or erased
        std::vector<Rec *> bulk;
        std::vector<quint64> bulkKeys;
        for (size_t i = half; i < keys.size(); ++i)
            bulkKeys.push_back(keys[i]);
        for (size_t i = 0; i < half; i += 7)
            bulkKeys.push_back(keys[i]);
        for (quint64 key : bulkKeys)
            bulk.push_back(m.make(key));
        std::unordered_map<quint64, Rec *> replaced;
        m.index.fileInSlotOrder(bulk.data(), bulkKeys.data(), bulk.size(), [&](Rec *r, Rec *old) { replaced[quint64(r->idKey)] = old; });
        for (Rec *r : bulk) {
            auto was = m.filed.find(r->idKey);
            if (was != m.filed.end())
                EXPECT_EQ(replaced[r->idKey], was->second) << r->idKey;
            else
                EXPECT_EQ(replaced.count(r->idKey), 0u) << r->idKey;
            m.filed[r->idKey] = r;
        }
        m.expectAll("filed in bulk");
        m.index.reserve(m.filed.size() * 16);
        m.expectAll("after a reserve of many times the keys");
        for (size_t i = 0; i < keys.size(); i += 2) {
            m.index.erase(keys[i]);
            m.filed.erase(keys[i]);
            m.gone.push_back(keys[i]);
        }
        m.expectAll("after more erases");
        m.index.dropKeys();
        m.filed.clear();
        m.gone.assign(keys.begin(), keys.end());
        m.expectAll("after the keys were dropped");
        for (size_t i = 0; i < keys.size(); i += 4) {
            Rec *r = m.make(keys[i]);
            m.index.insert(keys[i], r);
            m.filed[keys[i]] = r;
        }
        m.expectAll("inserted after the drop");
    }
}
