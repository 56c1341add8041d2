#pragma once
// Blocks for the records of one table schema: records made one after
// another lie one after another in a few large chunks, and a freed block
// is kept for the next record of its size. A chunk goes back to the
// system when its last record is freed. Internal.
#include <cstddef>

namespace qvtd {

class RecordPool;

// A schema's pool, made with its first record. A copy starts a pool of its
// own; the pool lives on after its holder while records of it remain.
class RecordPoolRef
{
public:
    RecordPoolRef() = default;
    RecordPoolRef(const RecordPoolRef &) {}
    RecordPoolRef &operator=(const RecordPoolRef &) { return *this; }
    ~RecordPoolRef();

    // Zeroed memory of at least bytes bytes, aligned to 8.
    void *allocate(size_t bytes);

private:
    RecordPool *m_pool = nullptr;
};

// Frees a block allocate gave, whichever pool it came from.
void freeRecordBlock(void *p);

} // namespace qvtd
