#pragma once
// Blocks for the records of one table schema: records made one after
// another lie one after another in a few large chunks, and a freed block
// is kept for the next record of its size. A chunk whose last record is
// freed is kept for the next records, up to as many bytes as the pool held
// at most (the pages of a kept mapped chunk may go back to the system
// meanwhile); the others, and all once the holder lets go, are given back.
// Internal.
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

// Whether the larger chunks are page blocks (QVTPageBlock.h) rather than
// heap memory. Every build maps them but one with AddressSanitizer, whose
// leak check looks for pointers in heap memory only: there a test of the
// mapped chunks turns them on, and each mapped chunk is then given to the
// leak check as a place to look. Elsewhere it changes nothing. Gives the
// setting before.
bool setMappedChunks(bool on);
// Chunks mapped and not yet given back, of every pool: for tests.
size_t mappedChunkCount();

} // namespace qvtd
