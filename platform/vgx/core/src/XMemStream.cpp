/*
 * A growing byte buffer with a single position that reads and writes share and both move forward;
 * reads are cut off at the end, while writes extend it.
 */
#include "vgx/XMemStream.h"

#include <algorithm>
#include <cstring>

namespace vgx {

XMemStream::XMemStream(const void *data, int64_t size, int64_t length)
{
    int64_t n = size < 0 ? 0 : size;
    if (length >= 0) n = std::min(n, length);
    if (data && n > 0) {
        const auto *p = static_cast<const uint8_t *>(data);
        m_bytes.assign(p, p + n);
    }
}

XMemStream::XMemStream(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}

int64_t XMemStream::Read(void *out, int64_t n)
{
    if (n <= 0) return 0;
    const int64_t avail = std::max<int64_t>(0, Size() - m_pos);
    const int64_t k = std::min(n, avail);
    if (k > 0) std::memcpy(out, m_bytes.data() + m_pos, size_t(k));
    m_pos += k;
    return k;
}

void XMemStream::Write(const void *in, int64_t n)
{
    if (n <= 0) return;
    // Only the part past the end grows the buffer: 4 bytes written at position 6 of 8 overwrite
    // two and leave 10.
    if (m_pos + n > Size()) m_bytes.resize(size_t(m_pos + n));
    std::memcpy(m_bytes.data() + m_pos, in, size_t(n));
    m_pos += n;
}

bool XMemStream::Seek(int64_t pos)
{
    // The end itself is allowed, so that a write there appends.
    if (pos < 0 || pos > Size()) return false;
    m_pos = pos;
    return true;
}

std::vector<uint8_t> XMemStream::TakeBytes()
{
    m_pos = 0;
    return std::move(m_bytes);
}

} // namespace vgx
