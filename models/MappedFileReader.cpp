/*
 * Reads a file through memory maps where it can and through pread where it cannot. The size picks
 * the mode once, in init; after that read, seek and the two skips share m_position, and in
 * windowed mode place moves a slot over it before bytes are copied. The two string readers are
 * built on read, so they follow the same mode.
 */
#include "MappedFileReader.h"

#include <algorithm>
#include <cstring>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

MappedFileReader::MappedFileReader(int fd, bool useMapping)
    : MappedFileReader(fd, useMapping, kGranularity, kGranularity * 4096)
{
}

// mmap accepts only page-aligned offsets, so the granularity is raised to at least one page. The
// window is rounded up to whole granules, so the window right behind a full one starts aligned
// too: with 65536, a window of 100000 becomes 131072.
MappedFileReader::MappedFileReader(int fd, bool useMapping, uint64_t granularity, uint64_t window)
    : m_fd(fd), m_granularity(std::max<uint64_t>(granularity, uint64_t(sysconf(_SC_PAGESIZE)))),
      m_window((std::max(window, m_granularity) + m_granularity - 1) / m_granularity * m_granularity)
{
    init(useMapping);
}

MappedFileReader::~MappedFileReader() { close(); }

void MappedFileReader::init(bool useMapping)
{
    struct stat st {};
    if (m_fd < 0 || fstat(m_fd, &st) != 0) return;
    m_size = uint64_t(st.st_size);
    if (!useMapping || m_size == 0) return;
    // With 256 MiB windows a 511 MiB file is mapped whole and a 512 MiB one is windowed. If the
    // map fails, m_mode stays 0 and reads use pread.
    if (m_size < 2 * m_window) {
        if (map(m_slots[0], 0, m_size)) m_mode = 1;
    } else if (map(m_slots[0], 0, m_window)) {
        m_mode = 2;
    }
}

bool MappedFileReader::map(Slot &s, uint64_t start, uint64_t length)
{
    unmap(s);
    if (length == 0) return false;
    void *p = mmap(nullptr, length, PROT_READ, MAP_SHARED, m_fd, off_t(start));
    if (p == MAP_FAILED) return false;
    s.view = static_cast<const char *>(p);
    s.start = start;
    s.length = length;
    ++m_maps;
    return true;
}

void MappedFileReader::unmap(Slot &s)
{
    if (s.view) munmap(const_cast<char *>(s.view), s.length);
    // The cleared slot makes a second unmap harmless, so the destructor may follow an explicit
    // close.
    s = Slot();
}

void MappedFileReader::close()
{
    unmap(m_slots[0]);
    unmap(m_slots[1]);
    m_mode = 0;
}

bool MappedFileReader::place()
{
    const uint64_t p = m_position;
    if (p >= m_size) return false;
    Slot &cur = m_slots[m_current];
    if (cur.view && p >= cur.start && p < cur.start + cur.length) return true;
    Slot &other = m_slots[1 - m_current];
    if (other.view && p >= other.start && p < other.start + other.length) {
        m_current = 1 - m_current;
        return true;
    }
    // Reads run forward: the next window of the current slot when the
    // position is right behind it; otherwise the slot not in use is moved.
    if (cur.view && p == cur.start + cur.length) {
        const uint64_t start = p;
        return map(cur, start, std::min(m_window, m_size - start));
    }
    const int slot = 1 - m_current;
    // Rounds down to an aligned start: position 200000 with granularity 65536 maps from 196608.
    // The slot in use so far stays mapped for a later return.
    const uint64_t start = p / m_granularity * m_granularity;
    if (!map(m_slots[slot], start, std::min(m_window, m_size - start))) return false;
    m_current = slot;
    return true;
}

size_t MappedFileReader::read(void *destination, size_t n)
{
    char *out = static_cast<char *>(destination);
    if (m_mode == 0) {
        const ssize_t got = pread(m_fd, out, n, off_t(m_position));
        if (got <= 0) return 0;
        m_position += uint64_t(got);
        return size_t(got);
    }
    size_t done = 0;
    // A read that crosses a window's edge takes one turn for each window.
    while (done < n && m_position < m_size) {
        if (m_mode == 2 && !place()) break;
        const Slot &s = m_slots[m_mode == 1 ? 0 : m_current];
        const uint64_t offset = m_position - s.start;
        const size_t chunk = size_t(std::min<uint64_t>(n - done, s.length - offset));
        std::memcpy(out + done, s.view + offset, chunk);
        done += chunk;
        m_position += chunk;
    }
    return done;
}

void MappedFileReader::seek(uint64_t offset)
{
    m_position = std::min(offset, m_size);
    if (m_mode == 2) place();
}

// Limiting n before the addition keeps a huge n from wrapping the sum.
void MappedFileReader::skip(uint64_t n) { seek(m_position + std::min(n, m_size - m_position)); }

void MappedFileReader::skipBack(uint64_t n) { seek(m_position - std::min(n, m_position)); }

std::string MappedFileReader::readString(size_t n)
{
    std::string s(n, '\0');
    s.resize(read(&s[0], n));
    // The position moves past all the bytes read, even when the text ends earlier.
    return s.substr(0, std::min(s.size(), std::strlen(s.c_str())));
}

std::u16string MappedFileReader::readWString(size_t n)
{
    std::u16string s(n, u'\0');
    const size_t got = read(&s[0], n * 2) / 2;
    s.resize(got);
    const size_t zero = s.find(u'\0');
    return zero == std::u16string::npos ? s : s.substr(0, zero);
}
