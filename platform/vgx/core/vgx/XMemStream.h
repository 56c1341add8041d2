#pragma once
#include <cstdint>
#include <vector>

namespace vgx {

// Growable byte stream in memory with a read/write position.
class XMemStream {
public:
    XMemStream() = default;
    // A stream over a copy of the bytes. length -1 takes all of them; a
    // larger length than the bytes hold is cut to what is there, so reads
    // never leave the buffer.
    XMemStream(const void *data, int64_t size, int64_t length = -1);
    explicit XMemStream(std::vector<uint8_t> bytes);

    // Reads up to n bytes; returns the number read (short at the end).
    int64_t Read(void *out, int64_t n);
    void Write(const void *in, int64_t n);

    int64_t Tell() const { return m_pos; }
    // False (position unchanged) outside 0..Size().
    bool Seek(int64_t pos);
    int64_t Size() const { return int64_t(m_bytes.size()); }
    bool AtEnd() const { return m_pos >= Size(); }
    const std::vector<uint8_t> &Bytes() const { return m_bytes; }
    std::vector<uint8_t> TakeBytes();

private:
    std::vector<uint8_t> m_bytes;
    int64_t m_pos = 0;
};

} // namespace vgx
