/*
 * Stores numbers as little-endian bytes in a memory stream. The typed calls all pass through
 * WriteRaw or ReadRaw, and an archive works in one direction only, fixed by its loading flag. A
 * failed transfer clears m_good, after which reads no longer touch the stream and give zeros.
 */
#include "vgx/XDbArchive.h"

#include "vgx/XMemStream.h"

#include <cstring>

namespace vgx {

template <typename U>
void XDbArchive::writeLe(U v)
{
    uint8_t b[sizeof(U)];
    // Shifting the value makes the byte order independent of the machine: 0x01020304 is stored as
    // 04 03 02 01.
    for (size_t i = 0; i < sizeof(U); ++i) b[i] = uint8_t(v >> (8 * i));
    WriteRaw(b, sizeof(U));
}

template <typename T, typename U>
T XDbArchive::readLe()
{
    uint8_t b[sizeof(U)];
    if (!ReadRaw(b, sizeof(U))) return T{};
    U v = 0;
    for (size_t i = 0; i < sizeof(U); ++i) v |= U(b[i]) << (8 * i);
    T out;
    static_assert(sizeof(T) == sizeof(U), "size");
    // Copies the bits instead of converting the value: 0x3F800000 must become the float 1.0, not
    // 1065353216.0.
    std::memcpy(&out, &v, sizeof(T));
    return out;
}

void XDbArchive::WriteInt32(int32_t v) { writeLe(uint32_t(v)); }
void XDbArchive::WriteUInt32(uint32_t v) { writeLe(v); }
void XDbArchive::WriteUInt16(uint16_t v) { writeLe(v); }
void XDbArchive::WriteByte(uint8_t v) { WriteRaw(&v, 1); }
void XDbArchive::WriteInt64(int64_t v) { writeLe(uint64_t(v)); }
void XDbArchive::WriteFloat(float v)
{
    uint32_t u;
    std::memcpy(&u, &v, 4);
    writeLe(u);
}
void XDbArchive::WriteDouble(double v)
{
    uint64_t u;
    std::memcpy(&u, &v, 8);
    writeLe(u);
}

int32_t XDbArchive::ReadInt32() { return readLe<int32_t, uint32_t>(); }
uint32_t XDbArchive::ReadUInt32() { return readLe<uint32_t, uint32_t>(); }
uint16_t XDbArchive::ReadUInt16() { return readLe<uint16_t, uint16_t>(); }
uint8_t XDbArchive::ReadByte() { return readLe<uint8_t, uint8_t>(); }
float XDbArchive::ReadFloat() { return readLe<float, uint32_t>(); }
double XDbArchive::ReadDouble() { return readLe<double, uint64_t>(); }
int64_t XDbArchive::ReadInt64() { return readLe<int64_t, uint64_t>(); }

XDbArchiveImpl::XDbArchiveImpl(XMemStream *stream, bool loading) : m_stream(stream), m_loading(loading)
{
    if (!m_stream) m_good = false;
}

void XDbArchiveImpl::WriteRaw(const void *data, int64_t n)
{
    if (!m_stream || m_loading) {
        m_good = false;
        return;
    }
    m_stream->Write(data, n);
}

bool XDbArchiveImpl::ReadRaw(void *data, int64_t n)
{
    if (!m_stream || !m_loading || !m_good) {
        m_good = false;
        if (n > 0) std::memset(data, 0, size_t(n));
        return false;
    }
    const int64_t k = m_stream->Read(data, n);
    if (k < n) {
        m_good = false;
        // The stream has already moved past the k bytes it had. With 3 of 4 bytes left, a raw
        // caller sees those three and a zero, while readLe drops them and returns zero.
        std::memset(static_cast<uint8_t *>(data) + k, 0, size_t(n - k));
        return false;
    }
    return true;
}

int64_t XDbArchiveImpl::Tell() const
{
    return m_stream ? m_stream->Tell() : 0;
}

bool XDbArchiveImpl::Seek(int64_t pos)
{
    // A refused seek is reported only by the result; m_good stays as it was.
    return m_stream && m_stream->Seek(pos);
}

} // namespace vgx
