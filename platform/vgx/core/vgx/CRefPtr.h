/*
 * Keeps an object alive by owning one counted reference for as long as the pointer holds it.
 * Taking a raw pointer or copying adds a reference, and destruction or replacement drops one.
 * Moves, adopt and release hand a reference over without touching the count.
 */
#pragma once
#include <cstddef>
#include <utility>

namespace vgx {

// Intrusive pointer to a CReferenced object: Ref on taking, Unref on release.
template <typename T>
class CRefPtr {
public:
    CRefPtr() = default;
    CRefPtr(std::nullptr_t) {}
    // A new CReferenced object starts at 0, so its first holder brings it to 1 and that holder's
    // end deletes it.
    CRefPtr(T *p) : m_p(p) { if (m_p) m_p->Ref(); }
    CRefPtr(const CRefPtr &o) : CRefPtr(o.m_p) {}
    CRefPtr(CRefPtr &&o) noexcept : m_p(o.m_p) { o.m_p = nullptr; }
    template <typename U>
    CRefPtr(const CRefPtr<U> &o) : CRefPtr(o.get()) {}
    ~CRefPtr() { if (m_p) m_p->Unref(); }

    CRefPtr &operator=(const CRefPtr &o) { reset(o.m_p); return *this; }
    CRefPtr &operator=(CRefPtr &&o) noexcept {
        // Without this test a self-move would null m_p and then drop the reference it held.
        if (this != &o) {
            T *old = m_p;
            m_p = o.m_p;
            o.m_p = nullptr;
            if (old) old->Unref();
        }
        return *this;
    }
    CRefPtr &operator=(T *p) { reset(p); return *this; }

    // Takes over a reference the caller already holds (no extra Ref).
    static CRefPtr adopt(T *p) {
        // Sets m_p directly to bypass the constructor's Ref; an object still at count 0 has no
        // reference to adopt.
        CRefPtr r;
        r.m_p = p;
        return r;
    }
    // Gives up the pointer without Unref; the caller owns that reference.
    T *release() {
        T *p = m_p;
        m_p = nullptr;
        return p;
    }
    void reset(T *p = nullptr) {
        // Ref comes before Unref so that resetting to the same pointer goes 1, 2, 1 instead of
        // reaching 0 and deleting the object.
        if (p) p->Ref();
        T *old = m_p;
        m_p = p;
        if (old) old->Unref();
    }

    T *get() const { return m_p; }
    T *operator->() const { return m_p; }
    T &operator*() const { return *m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    bool valid() const { return m_p != nullptr; }

    friend bool operator==(const CRefPtr &a, const CRefPtr &b) { return a.m_p == b.m_p; }
    friend bool operator!=(const CRefPtr &a, const CRefPtr &b) { return a.m_p != b.m_p; }
    friend bool operator==(const CRefPtr &a, const T *b) { return a.m_p == b; }
    friend bool operator!=(const CRefPtr &a, const T *b) { return a.m_p != b; }
    friend bool operator==(const CRefPtr &a, std::nullptr_t) { return !a.m_p; }
    friend bool operator!=(const CRefPtr &a, std::nullptr_t) { return a.m_p != nullptr; }
    friend bool operator<(const CRefPtr &a, const CRefPtr &b) { return a.m_p < b.m_p; }

private:
    T *m_p = nullptr;
};

} // namespace vgx
