#pragma once
// A map from non-zero 64-bit ids to pairs of ints, and rows of a table
// grouped by a key, for the engine's runs.
#include "EngineProgress.h"

#include <QVTFieldSchemas.h>
#include <QVTTable.h>
#include <QVTTableSchema.h>
#include <QtGlobal>

#include <cstddef>
#include <vector>

// Non-zero 64-bit id -> pair of ints, open addressing in one flat array
// (an id beside its value, so a probe reads one place): one allocation to
// build and to free, however many ids.
class FlatIdMap
{
public:
    struct Range
    {
        int first = 0;
        int second = 0;
    };
    explicit FlatIdMap(size_t expected)
    {
        size_t capacity = 16;
        while (capacity < expected * 2 && capacity < (size_t(1) << 16))
            capacity *= 2;
        resize(capacity);
    }
    // The value of the id, inserted as (0, 0) when new; null for id 0, and
    // for an id that is missing when insert is false.
    Range *find(quint64 id, bool insert)
    {
        if (id == 0)
            return nullptr;
        size_t i = slot(id);
        if (m_slots[i].key == 0) {
            if (!insert)
                return nullptr;
            if ((m_count + 1) * 2 > m_slots.size()) {
                grow();
                i = slot(id);
            }
            m_slots[i].key = id;
            ++m_count;
        }
        return &m_slots[i].value;
    }
    const Range *find(quint64 id) const
    {
        if (id == 0)
            return nullptr;
        const size_t i = slot(id);
        return m_slots[i].key == 0 ? nullptr : &m_slots[i].value;
    }
    // Room for that many ids without growing while they go in: one
    // allocation now instead of several rehashes on the way.
    void reserve(size_t ids)
    {
        size_t capacity = m_slots.size();
        while (capacity < ids * 2)
            capacity *= 2;
        if (capacity > m_slots.size())
            rehash(capacity);
    }
    template <class F>
    void forEach(F f)
    {
        for (Slot &s : m_slots)
            if (s.key != 0)
                f(s.value);
    }

private:
    struct Slot
    {
        quint64 key = 0;
        Range value;
    };
    size_t slot(quint64 id) const
    {
        size_t i = size_t((id * 0x9E3779B97F4A7C15ull) >> 20) & m_mask;
        while (m_slots[i].key != 0 && m_slots[i].key != id)
            i = (i + 1) & m_mask;
        return i;
    }
    void resize(size_t capacity)
    {
        m_slots.assign(capacity, Slot());
        m_mask = capacity - 1;
    }
    void grow() { rehash(m_slots.size() * 2); }
    void rehash(size_t capacity)
    {
        std::vector<Slot> before;
        before.swap(m_slots);
        resize(capacity);
        for (const Slot &s : before)
            if (s.key != 0)
                m_slots[slot(s.key)] = s;
    }

    std::vector<Slot> m_slots;
    size_t m_mask = 0;
    size_t m_count = 0;
};

// Rows of a table grouped by a key column: each key's run of positions, in
// table order, in one array, with a value read from each row kept beside
// its position (so a walk need not read the rows again).
class RowGroups
{
public:
    // keyOf(i, &value) gives row i's key, 0 to leave the row out, and sets
    // the value kept with it.
    template <class KeyOf>
    void build(int rowCount, KeyOf keyOf, EngineProgress *progress)
    {
        runs = FlatIdMap(size_t(rowCount));
        // each key is probed once: new keys get a number (first) in the
        // order they appear, and rows are placed by that number
        struct Keyed
        {
            quint64 value;
            int position;
            int group;
        };
        std::vector<Keyed> keyed;
        keyed.reserve(size_t(rowCount));
        std::vector<int> starts;
        for (int i = 0; i < rowCount; ++i) {
            if (progress && (i & 4095) == 0)
                progress->pulse();
            quint64 value = 0;
            const quint64 key = keyOf(i, &value);
            if (FlatIdMap::Range *run = runs.find(key, true)) {
                if (run->second++ == 0) {
                    run->first = int(starts.size());
                    starts.push_back(0);
                }
                ++starts[size_t(run->first)];
                keyed.push_back({value, i, run->first});
            }
        }
        int offset = 0;
        for (int &start : starts) {
            const int count = start;
            start = offset;
            offset += count;
        }
        runs.forEach([&](FlatIdMap::Range &run) {
            run.first = starts[size_t(run.first)];
            run.second += run.first;
        });
        positions.resize(keyed.size());
        values.resize(keyed.size());
        for (size_t k = 0; k < keyed.size(); ++k) {
            if (progress && (k & 4095) == 0)
                progress->pulse();
            const size_t at = size_t(starts[size_t(keyed[k].group)]++);
            positions[at] = keyed[k].position;
            values[at] = keyed[k].value;
        }
    }
    // The table's rows by the field's value, each with the value of
    // valueField (0 when null or when no field is named); false when the
    // table lacks either field.
    bool build(const QVTTable &table, const QString &keyField, EngineProgress *progress,
               const QString &valueField = QString())
    {
        const QVTFieldSchemas fields = table.isNull() ? QVTFieldSchemas() : table.tableSchema().fieldSchemas();
        const int column = table.isNull() ? -1 : fields.indexOf(keyField);
        const int valueColumn = column < 0 || valueField.isEmpty() ? -1 : fields.indexOf(valueField);
        if (column < 0 || (!valueField.isEmpty() && valueColumn < 0))
            return false;
        build(
            table.recordCount(),
            [&](int i, quint64 *value) {
                const QVTRecordRef r = table.recordRef(i);
                if (valueColumn >= 0 && !r.dataIsNull(valueColumn))
                    *value = r.asUInt64(valueColumn);
                return r.asUInt64(column);
            },
            progress);
        return true;
    }
    // f(position) for the key's rows in table order.
    template <class F>
    void each(quint64 key, F f) const
    {
        if (const FlatIdMap::Range *run = runs.find(key))
            for (int k = run->first; k < run->second; ++k)
                f(positions[size_t(k)]);
    }
    // f(position, value) likewise.
    template <class F>
    void eachValue(quint64 key, F f) const
    {
        if (const FlatIdMap::Range *run = runs.find(key))
            for (int k = run->first; k < run->second; ++k)
                f(positions[size_t(k)], values[size_t(k)]);
    }
    // The key's places [first, second) among placeCount(), in the order the
    // walks above take; null when the key has no rows.
    const FlatIdMap::Range *places(quint64 key) const { return runs.find(key); }
    int placeCount() const { return int(positions.size()); }
    int positionAt(int place) const { return positions[size_t(place)]; }
    quint64 valueAt(int place) const { return values[size_t(place)]; }

private:
    FlatIdMap runs{0};
    std::vector<int> positions;
    std::vector<quint64> values;
};
