#pragma once

namespace vgx {

// Intrusively counted object. A new object has a count of 0; every holder
// takes its own reference and the last Unref deletes it. GUI thread only.
class CReferenced {
public:
    CReferenced() = default;
    // A copy is a new object with its own count.
    CReferenced(const CReferenced &) {}
    CReferenced &operator=(const CReferenced &) { return *this; }

    void Ref() const { ++m_refCount; }
    // Drops one reference; deletes the object when none is left.
    void Unref() const {
        if (--m_refCount <= 0) delete this;
    }
    // Drops one reference without ever deleting.
    void UnrefNoDelete() const { --m_refCount; }
    int RefCount() const { return m_refCount; }

protected:
    virtual ~CReferenced() = default;

private:
    mutable int m_refCount = 0;
};

} // namespace vgx
