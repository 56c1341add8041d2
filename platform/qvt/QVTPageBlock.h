#pragma once
// Large blocks of engine memory taken from the system as whole pages:
// zeroed, and with their pages present from the start, so that filling a
// block takes no page fault per page. (Huge pages were tried: on a machine
// whose free memory goes back to its host, a fresh huge page cost about
// four times the small pages it replaced.)
#include <cstddef>

namespace qvtd {

// Blocks of this size are mapped ahead, a few at a time, by a thread of
// their own once startPageThread has been called: asked for one after
// another (as a growing table's record chunks are), they come without
// waiting for their pages. Without the thread each is mapped when asked
// for.
constexpr size_t kStockedPageBlock = 256 * 1024;

// Starts the thread that maps blocks ahead (see qvtStartPageThread in
// QVTEngine.h); true when it runs.
bool startPageThread();

// Bytes a block asked for as bytes holds: bytes rounded up to whole pages.
size_t pageBlockBytes(size_t bytes);

// A zeroed block of pageBlockBytes(bytes) bytes; throws std::bad_alloc.
void *mapPageBlock(size_t bytes);
// Gives back a block of mapPageBlock, with the bytes it was asked for.
void unmapPageBlock(void *p, size_t bytes);

// A block of mapPageBlock owned: given back when it goes.
class PageBlock
{
public:
    PageBlock() = default;
    explicit PageBlock(size_t bytes) : m_data(mapPageBlock(bytes)), m_bytes(pageBlockBytes(bytes)) {}
    ~PageBlock() { reset(); }
    PageBlock(PageBlock &&o) noexcept : m_data(o.m_data), m_bytes(o.m_bytes)
    {
        o.m_data = nullptr;
        o.m_bytes = 0;
    }
    PageBlock &operator=(PageBlock &&o) noexcept
    {
        if (this != &o) {
            reset();
            m_data = o.m_data;
            m_bytes = o.m_bytes;
            o.m_data = nullptr;
            o.m_bytes = 0;
        }
        return *this;
    }
    PageBlock(const PageBlock &) = delete;
    PageBlock &operator=(const PageBlock &) = delete;

    void *data() const { return m_data; }
    size_t size() const { return m_bytes; }
    void reset()
    {
        if (m_data)
            unmapPageBlock(m_data, m_bytes);
        m_data = nullptr;
        m_bytes = 0;
    }

private:
    void *m_data = nullptr;
    size_t m_bytes = 0;
};

} // namespace qvtd
