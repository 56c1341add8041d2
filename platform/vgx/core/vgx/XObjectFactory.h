#pragma once
#include "vgx/IBase.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vgx {

// Orders wide strings by their UTF-16 code units (what the names are
// compared by), whatever the width of wchar_t.
struct XUtf16Less {
    static void Units(wchar_t c, uint32_t out[2], int &n) {
        const uint32_t v = uint32_t(c);
        if (v >= 0x10000u) {
            out[0] = 0xD800u + ((v - 0x10000u) >> 10);
            out[1] = 0xDC00u + ((v - 0x10000u) & 0x3FFu);
            n = 2;
        } else {
            out[0] = v;
            n = 1;
        }
    }
    bool operator()(const std::wstring &a, const std::wstring &b) const {
        size_t i = 0, j = 0;
        uint32_t ua[2], ub[2];
        int na = 0, nb = 0, ia = 0, ib = 0;
        for (;;) {
            if (ia == na) { if (i == a.size()) break; Units(a[i++], ua, na); ia = 0; }
            if (ib == nb) { if (j == b.size()) return false; Units(b[j++], ub, nb); ib = 0; }
            if (ua[ia] != ub[ib]) return ua[ia] < ub[ib];
            ++ia;
            ++ib;
        }
        return ib < nb || j < b.size();
    }
};

template <typename Key>
struct XKeyLess : std::less<Key> {};
template <>
struct XKeyLess<std::wstring> : XUtf16Less {};

// Registration key: a name and the registration kind (stored only).
template <typename Key>
struct XRegKey {
    Key name;
    int64_t kind = 0;
};

// What the factory keeps per name.
template <typename Key>
struct XCreatorRecord {
    using Creator = std::function<IBase *()>;
    Creator creator;
    Key name;
    int64_t kind = 0;
    int64_t reserved = 0;
};

// Process-wide map from name to creator. Registrations run before main
// (from static initialisers) and are never removed; a later registration
// under a name replaces the earlier one.
template <typename Key>
class XObjectFactory {
public:
    using Record = XCreatorRecord<Key>;
    using Creator = typename Record::Creator;

    // False when the record holds no creator (nothing is removed then).
    bool Register(const Key &name, const Record &record) {
        if (!record.creator) return false;
        m_records.erase(name);
        m_records.emplace(name, record);
        return true;
    }
    bool IsRegistered(const Key &name) const { return m_records.count(name) != 0; }
    const Record *Find(const Key &name) const {
        auto it = m_records.find(name);
        return it == m_records.end() ? nullptr : &it->second;
    }
    // A new object owned by the caller, or null for an unknown name.
    IBase *CreateObject(const Key &name) const {
        const Record *r = Find(name);
        return r ? r->creator() : nullptr;
    }
    // CreateObject cast to T; an object of another type is deleted.
    template <typename T>
    T *Create(const Key &name) const {
        IBase *o = CreateObject(name);
        T *t = dynamic_cast<T *>(o);
        if (o && !t) delete o;
        return t;
    }
    std::vector<Key> Names() const {
        std::vector<Key> out;
        for (const auto &kv : m_records) out.push_back(kv.first);
        return out;
    }
    size_t Count() const { return m_records.size(); }

private:
    std::map<Key, Record, XKeyLess<Key>> m_records;
};

} // namespace vgx
