// Page blocks: anonymous private mappings, populated when made.
#include "QVTPageBlock.h"

#include <new>

#include <sys/mman.h>
#include <unistd.h>

namespace qvtd {

namespace {

size_t pageSize()
{
    static const size_t page = size_t(sysconf(_SC_PAGESIZE));
    return page;
}

void *mapAnonymous(size_t bytes, int flags)
{
    void *p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | flags, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

#ifndef MAP_POPULATE
void touchPages(void *p, size_t bytes)
{
    volatile char *c = static_cast<volatile char *>(p);
    for (size_t at = 0; at < bytes; at += pageSize())
        c[at] = 0;
}
#endif

} // namespace

size_t pageBlockBytes(size_t bytes)
{
    const size_t page = pageSize();
    return (bytes ? bytes + page - 1 : page) / page * page;
}

void *mapPageBlock(size_t bytes)
{
    const size_t size = pageBlockBytes(bytes);
#ifdef MAP_POPULATE
    // (a mapping that could not be populated gets its pages on first use)
    void *p = mapAnonymous(size, MAP_POPULATE);
#else
    void *p = mapAnonymous(size, 0);
    if (p)
        touchPages(p, size);
#endif
    if (!p)
        throw std::bad_alloc();
    return p;
}

void unmapPageBlock(void *p, size_t bytes)
{
    if (p)
        munmap(p, pageBlockBytes(bytes));
}

} // namespace qvtd
