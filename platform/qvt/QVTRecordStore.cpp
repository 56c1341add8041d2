// Record storage: a record, its cells and packed texts in one allocation.
#include "QVTData_p.h"

#include <cstdlib>
#include <new>

namespace qvtd {

namespace {

// Size of the block behind the next record, set around allocate_shared
// so that the allocator stays stateless (no room taken in each record).
struct TailRequest {
    size_t extra = 0;
    void *tail = nullptr;
};
thread_local TailRequest tailRequest;

// Allocator for allocate_shared that adds room for the record's cells
// behind the shared block.
template <class T>
struct TailAllocator {
    using value_type = T;
    TailAllocator() = default;
    template <class U>
    TailAllocator(const TailAllocator<U> &) {}
    T *allocate(size_t n)
    {
        const size_t head = (sizeof(T) * n + alignof(quint64) - 1) / alignof(quint64) * alignof(quint64);
        void *p = std::calloc(1, head + tailRequest.extra);
        if (!p)
            throw std::bad_alloc();
        tailRequest.tail = static_cast<char *>(p) + head;
        return static_cast<T *>(p);
    }
    void deallocate(T *p, size_t) { std::free(p); }
    template <class U>
    bool operator==(const TailAllocator<U> &) const { return true; }
    template <class U>
    bool operator!=(const TailAllocator<U> &) const { return false; }
};

} // namespace

std::shared_ptr<RecordData> makeRecord(const std::shared_ptr<TableSchemaData> &schema, size_t extra, char **room)
{
    const int n = schema->nextSlot;
    const size_t cells = CellStore::bytesFor(n);
    tailRequest.extra = cells + extra;
    auto r = std::allocate_shared<RecordData>(TailAllocator<RecordData>());
    char *tail = static_cast<char *>(tailRequest.tail);
    r->schema = schema;
    if (n > 0)
        r->values.adopt(tail, n);
    if (room)
        *room = tail + cells;
    return r;
}

} // namespace qvtd
