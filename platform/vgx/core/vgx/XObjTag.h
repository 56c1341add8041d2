#pragma once
#include <cstdint>

namespace vgx {

// Tag carried by every scene node: the element's object id (64 bits; the
// animation document numbers elements from 0, so 0 is a valid id there)
// and an integer-sized user value.
class XObjTag {
public:
    uint64_t GetObjID() const { return m_objId; }
    void SetObjID(uint64_t id) { m_objId = id; }
    intptr_t GetPointer() const { return m_pointer; }
    void SetPointer(intptr_t value) { m_pointer = value; }

private:
    uint64_t m_objId = 0;
    intptr_t m_pointer = 0;
};

} // namespace vgx
