// Record storage: a record, its cells and packed texts in one block of its
// schema's record pool.
#include "QVTData_p.h"
#include "QVTPageBlock.h"
#include "QVTRecordPool_p.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <mutex>
#include <new>
#include <thread>

#include <sys/mman.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define QVT_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QVT_ASAN 1
#endif
#endif

#ifdef QVT_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
#define QVT_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define QVT_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define QVT_POISON(p, n) ((void)(p), (void)(n))
#define QVT_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace qvtd {

namespace {

// The head of a block; the record follows it.
struct Block {
    quint32 bytes;       // the whole block: head, record and red zone
    quint32 chunkOffset; // from its chunk's start; 0: a block of its own
};
static_assert(sizeof(Block) == 8, "as small as a malloc head");

// Where a free block's record was: its free list links.
struct Links {
    Block *prev;
    Block *next;
};

struct Chunk {
    RecordPool *pool;
    size_t size; // bytes in all
    size_t used; // bytes handed out from the start, this head included
    size_t live; // blocks not in a free list
    size_t zeroFrom; // bytes from here on were never handed out since mapped
    bool mapped;
    Chunk *nextSpare; // while empty and kept
};

// Blocks are whole granules behind the chunk's own head: each record
// starts 8-aligned, as its members need.
constexpr size_t kGranule = 8;
constexpr size_t kChunkHead = (sizeof(Chunk) + kGranule - 1) / kGranule * kGranule;
constexpr size_t kLargestBlock = 2048; // larger records get a block of their own
constexpr size_t kClasses = kLargestBlock / kGranule + 1;
constexpr size_t kFirstChunk = 2048;
constexpr size_t kLargestChunk = kStockedPageBlock;
// Chunks this large are page blocks: their pages come at once, cheaper
// than a fault per page, and their memory starts zeroed.
constexpr size_t kMappedChunk = 64 * 1024;
#ifdef QVT_ASAN
// (chunks stay on the heap, where leak checks look for pointers, unless a
// test asks for the mapped ones: see setMappedChunks)
std::atomic<bool> g_mapChunks{false};
bool mapsChunks() { return g_mapChunks.load(std::memory_order_relaxed); }
#else
constexpr bool mapsChunks() { return true; }
#endif
std::atomic<size_t> g_mappedChunks{0};
#ifdef QVT_ASAN
// Poisoned bytes behind each record, and freed blocks held back from reuse
// so that a late use of a freed record still meets poison.
constexpr size_t kRedZone = 16;
constexpr size_t kQuarantine = 256;
#else
constexpr size_t kRedZone = 0;
#endif

size_t roundUp(size_t n) { return (n + kGranule - 1) / kGranule * kGranule; }
char *bytesOf(void *p) { return static_cast<char *>(p); }
Links &linksOf(Block *b) { return *reinterpret_cast<Links *>(b + 1); }
// The pool's own fields of a block (head and links), readable while in use.
void openBlock(Block *b) { QVT_UNPOISON(b, sizeof(Block) + sizeof(Links)); }
void sealBlock(Block *b) { QVT_POISON(b, b->bytes); }
Chunk *chunkOf(Block *b) { return reinterpret_cast<Chunk *>(bytesOf(b) - b->chunkOffset); }

// Held for a few list steps only: spun for, without a call into the system.
class PoolLock
{
public:
    void lock()
    {
        while (m_held.test_and_set(std::memory_order_acquire))
            std::this_thread::yield();
    }
    void unlock() { m_held.clear(std::memory_order_release); }

private:
    std::atomic_flag m_held = ATOMIC_FLAG_INIT;
};

} // namespace

class RecordPool
{
public:
    // Called with the lock held; *zeroed tells whether the block is zeroed.
    Block *take(size_t bytes, bool *zeroed)
    {
        Block *b = m_free[bytes / kGranule];
        *zeroed = false;
        if (b) {
            openBlock(b);
            unlink(b);
        } else {
            b = carve(bytes, zeroed);
        }
        ++chunkOf(b)->live;
        return b;
    }
    // b's record is gone; true when the pool is to be deleted.
    bool give(Block *b)
    {
        sealBlock(b);
#ifdef QVT_ASAN
        if (m_held) {
            Block *&slot = m_quarantine[m_quarantined++ % kQuarantine];
            std::swap(slot, b);
            if (!b)
                return false;
        }
#endif
        recycle(b);
        return !m_held && m_chunks == 0;
    }
    // The holder lets go; true when the pool is to be deleted.
    bool letGo()
    {
        m_held = false;
#ifdef QVT_ASAN
        for (Block *&b : m_quarantine) {
            if (b)
                recycle(b);
            b = nullptr;
        }
#endif
        if (m_current && m_current->live == 0)
            release(m_current);
        while (Chunk *c = m_spares) {
            m_spares = c->nextSpare;
            freeChunk(c);
        }
        m_spareBytes = 0;
        return m_chunks == 0;
    }

    PoolLock lock;

private:
    // b is open; it is sealed after.
    void link(Block *b)
    {
        Block *&head = m_free[b->bytes / kGranule];
        linksOf(b) = {nullptr, head};
        if (head) {
            openBlock(head);
            linksOf(head).prev = b;
            sealBlock(head);
        }
        head = b;
        sealBlock(b);
    }
    // b is open; it stays open.
    void unlink(Block *b)
    {
        const Links l = linksOf(b);
        if (l.prev) {
            openBlock(l.prev);
            linksOf(l.prev).next = l.next;
            sealBlock(l.prev);
        } else {
            m_free[b->bytes / kGranule] = l.next;
        }
        if (l.next) {
            openBlock(l.next);
            linksOf(l.next).prev = l.prev;
            sealBlock(l.next);
        }
    }
    void recycle(Block *b)
    {
        openBlock(b);
        Chunk *c = chunkOf(b);
        link(b);
        if (--c->live == 0 && (c != m_current || !m_held))
            release(c);
    }
    Block *carve(size_t bytes, bool *zeroed)
    {
        Chunk *c = m_current;
        if (!c || c->used + bytes > c->size) {
            c = newChunk(bytes);
            if (m_current && m_current->live == 0)
                release(m_current);
            m_current = c;
        }
        Block *b = reinterpret_cast<Block *>(bytesOf(c) + c->used);
        *zeroed = c->used >= c->zeroFrom;
        openBlock(b);
        b->bytes = quint32(bytes);
        b->chunkOffset = quint32(c->used);
        c->used += bytes;
        return b;
    }
    Chunk *newChunk(size_t bytes)
    {
        const size_t size = std::max(m_nextChunk, kChunkHead + bytes);
        m_nextChunk = std::min(m_nextChunk * 2, kLargestChunk);
        for (Chunk **at = &m_spares; *at; at = &(*at)->nextSpare) {
            Chunk *c = *at;
            if (c->size < size)
                continue;
            *at = c->nextSpare;
            m_spareBytes -= c->size;
            m_usedBytes += c->size;
            c->zeroFrom = c->size;
            return reset(c);
        }
        Chunk *c;
        if (size >= kMappedChunk && mapsChunks()) {
            c = static_cast<Chunk *>(mapPageBlock(size));
#ifdef QVT_ASAN
            __lsan_register_root_region(c, size);
#endif
            g_mappedChunks.fetch_add(1, std::memory_order_relaxed);
            c->mapped = true;
            c->zeroFrom = kChunkHead;
        } else {
            c = static_cast<Chunk *>(std::malloc(size));
            if (!c)
                throw std::bad_alloc();
            c->mapped = false;
            c->zeroFrom = size;
        }
        c->pool = this;
        c->size = size;
        ++m_chunks;
        m_usedBytes += size;
        m_peakBytes = std::max(m_peakBytes, m_usedBytes);
        return reset(c);
    }
    Chunk *reset(Chunk *c)
    {
        c->used = kChunkHead;
        c->live = 0;
        QVT_POISON(bytesOf(c) + kChunkHead, c->size - kChunkHead);
        return c;
    }
    // Every block of c is free: c leaves the free lists.
    void release(Chunk *c)
    {
        QVT_UNPOISON(bytesOf(c) + kChunkHead, c->size - kChunkHead);
        for (size_t at = kChunkHead; at < c->used;) {
            Block *b = reinterpret_cast<Block *>(bytesOf(c) + at);
            openBlock(b); // a neighbour's unlink may have sealed it
            unlink(b);
            at += b->bytes;
        }
        if (c == m_current)
            m_current = nullptr;
        m_usedBytes -= c->size;
        // Emptied chunks are kept for the next records, up to as many bytes
        // as the pool held at most (records freed and made again in rounds,
        // a table cleared and filled again). Past the bytes it still uses,
        // their pages may go back to the system meanwhile.
        if (m_held && m_spareBytes + c->size <= std::max(kLargestChunk, m_peakBytes)) {
            if (c->mapped && m_spareBytes + c->size > std::max(kLargestChunk, m_usedBytes))
                lendPages(c);
            c->nextSpare = m_spares;
            m_spares = c;
            m_spareBytes += c->size;
            QVT_POISON(bytesOf(c) + kChunkHead, c->size - kChunkHead);
        } else {
            freeChunk(c);
        }
    }
    // The pages of a kept chunk behind its head: the system may take them
    // back until they are written again (a block is zeroed when handed out).
    static void lendPages(Chunk *c)
    {
#ifdef MADV_FREE
        static const size_t page = size_t(sysconf(_SC_PAGESIZE));
        const size_t from = (kChunkHead + page - 1) / page * page;
        if (c->size > from)
            madvise(bytesOf(c) + from, c->size - from, MADV_FREE);
#else
        (void)c;
#endif
    }
    void freeChunk(Chunk *c)
    {
        QVT_UNPOISON(bytesOf(c) + kChunkHead, c->size - kChunkHead);
        if (c->mapped) {
#ifdef QVT_ASAN
            __lsan_unregister_root_region(c, c->size);
#endif
            g_mappedChunks.fetch_sub(1, std::memory_order_relaxed);
            unmapPageBlock(c, c->size);
        } else
            std::free(c);
        --m_chunks;
    }

    Block *m_free[kClasses] = {};
    Chunk *m_current = nullptr;
    Chunk *m_spares = nullptr; // emptied chunks kept, by nextSpare
    size_t m_spareBytes = 0;
    size_t m_usedBytes = 0; // of the chunks not kept empty
    size_t m_peakBytes = 0; // the most m_usedBytes was
    size_t m_nextChunk = kFirstChunk;
    size_t m_chunks = 0;
    bool m_held = true;
#ifdef QVT_ASAN
    Block *m_quarantine[kQuarantine] = {};
    size_t m_quarantined = 0;
#endif
};

RecordPoolRef::~RecordPoolRef()
{
    if (!m_pool)
        return;
    bool dead;
    {
        std::lock_guard<PoolLock> hold(m_pool->lock);
        dead = m_pool->letGo();
    }
    if (dead)
        delete m_pool;
}

void *RecordPoolRef::allocate(size_t bytes)
{
    const size_t need = roundUp(sizeof(Block) + bytes + kRedZone);
    Block *b;
    bool zeroed = false;
    if (need > kLargestBlock) {
        b = static_cast<Block *>(std::malloc(sizeof(Block) + bytes));
        if (!b)
            throw std::bad_alloc();
        b->bytes = 0;
        b->chunkOffset = 0;
    } else {
        if (!m_pool)
            m_pool = new RecordPool;
        std::lock_guard<PoolLock> hold(m_pool->lock);
        b = m_pool->take(need, &zeroed);
    }
    void *p = b + 1;
    QVT_POISON(b, sizeof(Block));
    QVT_UNPOISON(p, bytes);
    if (!zeroed)
        std::memset(p, 0, bytes);
    return p;
}

bool setMappedChunks(bool on)
{
#ifdef QVT_ASAN
    return g_mapChunks.exchange(on);
#else
    (void)on;
    return true;
#endif
}

size_t mappedChunkCount() { return g_mappedChunks.load(std::memory_order_relaxed); }

void freeRecordBlock(void *p)
{
    Block *b = static_cast<Block *>(p) - 1;
    openBlock(b);
    if (b->chunkOffset == 0) {
        std::free(b);
        return;
    }
    RecordPool *pool = chunkOf(b)->pool;
    bool dead;
    {
        std::lock_guard<PoolLock> hold(pool->lock);
        dead = pool->give(b);
    }
    if (dead)
        delete pool;
}

namespace {

// Size of the block behind the next record and the pool it comes from,
// set around allocate_shared so that the allocator stays stateless (no
// room taken in each record).
struct TailRequest {
    size_t extra = 0;
    RecordPoolRef *pool = nullptr;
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
        void *p = tailRequest.pool->allocate(head + tailRequest.extra);
        tailRequest.tail = static_cast<char *>(p) + head;
        return static_cast<T *>(p);
    }
    void deallocate(T *p, size_t) { freeRecordBlock(p); }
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
    tailRequest.pool = &schema->records;
    auto r = std::allocate_shared<RecordData>(TailAllocator<RecordData>(), schema);
    char *tail = static_cast<char *>(tailRequest.tail);
    if (n > 0)
        r->values.adopt(tail, n);
    if (room)
        *room = tail + cells;
    return r;
}

} // namespace qvtd
